#include "frontend/core/macro_store.h"

#include "compiler/lexer.h"
#include "frontend/core/text_file.h"

namespace {

const QString EndLine = QStringLiteral("\\END");

} // namespace

int FindMacro(const RMacroList& macros, const QString& name) {
    for (qsizetype i = 0; i < macros.size(); ++i) {
        if (macros.at(i).Name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString MacroNameOfLine(const QString& compactLine) {
    if (!compactLine.startsWith(u'$')) {
        return QString();
    }
    QString token;
    int kind = TokenOther;
    const int end = NextToken(compactLine, 1, token, kind);
    // The one token must reach the end of the line, so "$A+1" names no macro.
    if (end != compactLine.size() || kind != TokenName) {
        return QString();
    }
    return u'$' + token;
}

RMacroList ParseMacroLines(const QString& path, const QStringList& lines) {
    RMacroList macros;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString& nameLine = lines.at(i);
        ++i;
        if (IsBlankLine(nameLine)) {
            continue;
        }
        RMacro macro;
        if (nameLine.startsWith(u'\\')) {
            macro.Name = nameLine.mid(1);
        } else {
            // NUL bytes are what a crash leaves where the end of a file was.
            if (nameLine.contains(QChar(u'\0'))) {
                ThrowLineError(path, static_cast<int>(i),
                               QStringLiteral("the line holds NUL bytes: the file is damaged"));
            }
            // A name written without its backslash, or a line that followed an end line
            // typed into a macro's text by an earlier version: its first character dropped,
            // it would be lost at the next save.
            macro.Name = nameLine;
        }
        macro.Lines = ReadMacroBody(lines, i);
        macros.append(std::move(macro));
    }
    return macros;
}

QStringList ReadMacroBody(const QStringList& lines, qsizetype& at) {
    QStringList body;
    while (at < lines.size() && lines.at(at) != EndLine) {
        body.append(lines.at(at));
        ++at;
    }
    if (at < lines.size()) {
        ++at; // past "\END"
    }
    return body;
}

void LoadMacroFile(const QString& path, RMacroList& macros) {
    QStringList lines;
    ReadTextLines(path, lines);
    // The assignment comes after the parse, so an exception leaves the old list in place.
    macros = ParseMacroLines(path, lines);
}

QStringList MacroFileLines(const RMacroList& macros) {
    QStringList lines;
    for (const RMacro& macro : macros) {
        lines.append(u'\\' + macro.Name);
        lines.append(StorableMacroLines(macro.Lines));
        lines.append(EndLine);
    }
    return lines;
}

void SaveMacroFile(const QString& path, const RMacroList& macros) {
    WriteTextFile(path, MacroFileLines(macros));
}

QStringList StorableMacroLines(const QStringList& lines) {
    QStringList stored = lines;
    for (QString& line : stored) {
        if (line == EndLine) {
            // The changed line no longer equals EndLine, so further saves add no more blanks.
            line.prepend(u' ');
        }
    }
    return stored;
}
