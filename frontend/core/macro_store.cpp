#include "frontend/core/macro_store.h"

#include "compiler/lexer.h"
#include "frontend/core/text_file.h"

#include <algorithm>

namespace {

const QString EndLine = QStringLiteral("\\END");

bool OnlyBlankLinesFrom(const QStringList& lines, qsizetype first) {
    return std::all_of(lines.cbegin() + first, lines.cend(),
                       [](const QString& line) { return TrimBlanks(line).isEmpty(); });
}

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
    if (end != compactLine.size() || kind != TokenName) {
        return QString();
    }
    return u'$' + token;
}

RMacroList ParseMacroLines(const QStringList& lines) {
    RMacroList macros;
    qsizetype i = 0;
    while (i < lines.size()) {
        if (OnlyBlankLinesFrom(lines, i)) {
            break;
        }
        RMacro macro;
        macro.Name = lines.at(i).mid(1);
        ++i;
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
    macros = ParseMacroLines(lines);
}

void SaveMacroFile(const QString& path, const RMacroList& macros) {
    QStringList lines;
    for (const RMacro& macro : macros) {
        lines.append(u'\\' + macro.Name);
        lines.append(macro.Lines);
        lines.append(EndLine);
    }
    WriteTextFile(path, lines);
}
