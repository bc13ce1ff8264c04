#include "frontend/core/macro_export.h"

#include "frontend/core/display_text.h"
#include "frontend/core/macro_import.h"
#include "frontend/core/text_file.h"

namespace {

const QString EndLine = QStringLiteral("\\END");

QString ExportedLine(const QString& line) {
    return RDisplayText::ToDisplayText(line) == EndLine ? u' ' + line : line;
}

} // namespace

QStringList MacroExportLines(const RMacroList& macros) {
    QStringList lines;
    for (const RMacro& macro : macros) {
        lines.append(u'\\' + macro.Name);
        for (const QString& line : macro.Lines) {
            lines.append(ExportedLine(line));
        }
        lines.append(EndLine);
    }
    return lines;
}

QByteArray MacroExportFileBytes(const RMacroList& macros) {
    return EncodeDataLines(MacroExportLines(macros));
}

QByteArray MacroExportPlainText(const RMacroList& macros) {
    // The file's encoding mends the characters that would break a line; the lines themselves
    // then hold no CR, so every CR LF is a line's end.
    QByteArray bytes = MacroExportFileBytes(macros);
    bytes.remove(0, 3); // the byte order mark
    bytes.replace("\r\n", "\n");
    return bytes;
}

void WriteMacroExportFile(const QString& path, const RMacroList& macros) {
    WriteTextFile(path, MacroExportLines(macros));
}

QStringList MacrosChangedByReadBack(const RMacroList& macros) {
    QStringList changed;
    for (const RMacro& macro : macros) {
        // A line written with a blank in front reads back so: it means what it meant, as it
        // does in MACRO.DAT.
        RMacro written{macro.Name, {}};
        for (const QString& line : macro.Lines) {
            written.Lines.append(ExportedLine(line));
        }
        RMacroList readBack;
        QString problem;
        const bool read = ParseMacroImportText(MacroExportFileBytes({macro}), readBack, problem);
        if (!read || readBack != RMacroList{written}) {
            changed.append(macro.Name);
        }
    }
    return changed;
}
