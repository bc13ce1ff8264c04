#include "frontend/core/macro_export.h"

#include "frontend/core/display_text.h"
#include "frontend/core/macro_import.h"
#include "frontend/core/text_file.h"

namespace {

const QString EndLine = QStringLiteral("\\END");

// The macro as its block is exported: a line that the import would read as the end line gets
// a blank in front. A line given the blank reads back so, and means what it meant, as it does
// in MACRO.DAT.
RMacro ExportedMacro(const RMacro& macro) {
    RMacro exported{macro.Name, {}};
    for (const QString& line : macro.Lines) {
        exported.Lines.append(RDisplayText::ToDisplayText(line) == EndLine ? u' ' + line : line);
    }
    return exported;
}

} // namespace

QStringList MacroExportLines(const RMacroList& macros) {
    // The blocks are MACRO.DAT's; its writer finds no line left that reads as the end line.
    RMacroList exported;
    for (const RMacro& macro : macros) {
        exported.append(ExportedMacro(macro));
    }
    return MacroFileLines(exported);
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
        RMacroList readBack;
        QString problem;
        const bool read = ParseMacroImportText(MacroExportFileBytes({macro}), readBack, problem);
        if (!read || readBack != RMacroList{ExportedMacro(macro)}) {
            changed.append(macro.Name);
        }
    }
    return changed;
}
