// Feeds arbitrary bytes to the readers of SNAPSHOT.DAT, MACRO.DAT and CONFIG.DAT, and arbitrary
// text as a user answer format; the bytes of MACRO.DAT also go to the import of macro files. The
// first byte picks the reader. Beyond not crashing, each
// reader must give results that keep their own invariants, or an error that names the file and
// a line; and what a reader accepts must come back the same through its writer and reader.

#include "engine/equation_eval.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/comma_split.h"
#include "frontend/core/config_file.h"
#include "frontend/core/display_text.h"
#include "frontend/core/macro_export.h"
#include "frontend/core/macro_import.h"
#include "frontend/core/macro_store.h"
#include "frontend/core/snapshot_file.h"
#include "frontend/core/text_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The lines of a file's bytes, or none when the bytes are not UTF-8.
std::optional<QStringList> DecodedLines(const QString& path, const QByteArray& bytes) {
    try {
        return DecodeDataLines(path, bytes);
    } catch (const RDataFileError& error) {
        Require(error.Message().startsWith(path + QStringLiteral(" line ")));
        return std::nullopt;
    }
}

// lines as the file on disk would give them back.
QStringList WrittenAndRead(const QStringList& lines) {
    return DecodeDataLines(QStringLiteral("written"), EncodeDataLines(lines));
}

// The lines SaveSnapshot writes after loading snapshot.
QStringList SavedLines(const RSnapshot& snapshot) {
    REquationEval evaluator(1);
    int index = 0;
    for (const RSnapshot::Variable& variable : snapshot.Variables) {
        evaluator.DefineVariable(variable.Name, variable.Value, index);
    }
    for (const RSnapshot::Array& array : snapshot.Arrays) {
        evaluator.DefineArray(array.Name, array.Size, array.Values.data());
    }
    return SnapshotLines(evaluator, snapshot.OtherSections);
}

void FuzzSnapshot(const QByteArray& bytes) {
    const QString path = QStringLiteral("SNAPSHOT.DAT");
    const std::optional<QStringList> lines = DecodedLines(path, bytes);
    if (!lines) {
        return;
    }
    RSnapshot snapshot;
    try {
        snapshot = ParseSnapshotLines(path, *lines);
    } catch (const RDataFileError& error) {
        Require(error.Message().startsWith(path + QStringLiteral(" line ")));
        Require(error.Message().size() < 400);
        return;
    }
    for (const RSnapshot::Variable& variable : snapshot.Variables) {
        Require(std::isfinite(variable.Value));
    }
    for (const RSnapshot::Array& array : snapshot.Arrays) {
        Require(array.Size >= 1);
        Require(array.Values.size() == static_cast<std::size_t>(array.Size));
    }
    // Saved, read and saved again, the file reads the same, and the lines of other sections
    // come back as they were read.
    const QStringList saved = SavedLines(snapshot);
    const RSnapshot back = ParseSnapshotLines(path, WrittenAndRead(saved));
    Require(back.OtherSections == snapshot.OtherSections);
    Require(SavedLines(back) == saved);
}

// What the import reads is display text in blocks named "$..."; its export reads back the same,
// so no macro an import gave is reported as changed by the round trip.
void FuzzImport(const QByteArray& bytes) {
    RMacroList blocks;
    QString problem;
    if (!ParseMacroImportText(bytes, blocks, problem)) {
        Require(bytes.contains('\0') && blocks.isEmpty() && !problem.isEmpty());
        return;
    }
    for (const RMacro& block : blocks) {
        Require(block.Name.startsWith(u'$'));
        Require(RDisplayText::ToDisplayText(block.Name) == block.Name);
        for (const QString& line : block.Lines) {
            Require(RDisplayText::ToDisplayText(line) == line);
            Require(line != QStringLiteral("\\END"));
        }
    }
    RMacroList back;
    Require(ParseMacroImportText(MacroExportFileBytes(blocks), back, problem));
    Require(back == blocks);
    Require(MacrosChangedByReadBack(blocks).isEmpty());
}

void FuzzMacros(const QByteArray& bytes) {
    FuzzImport(bytes);
    const QString path = QStringLiteral("MACRO.DAT");
    const std::optional<QStringList> lines = DecodedLines(path, bytes);
    if (!lines) {
        return;
    }
    RMacroList macros;
    try {
        macros = ParseMacroLines(path, *lines);
    } catch (const RDataFileError& error) {
        Require(error.Message().startsWith(path + QStringLiteral(" line ")));
        Require(error.Message().size() < 400);
        return;
    }
    qsizetype used = 0;
    for (const RMacro& macro : macros) {
        used += 1 + macro.Lines.size();
    }
    Require(used <= lines->size());
    Require(ParseMacroLines(path, WrittenAndRead(MacroFileLines(macros))) == macros);
}

void FuzzConfig(const QByteArray& bytes) {
    const QString path = QStringLiteral("CONFIG.DAT");
    const std::optional<QStringList> lines = DecodedLines(path, bytes);
    if (!lines) {
        return;
    }
    RConfig config;
    try {
        ParseConfigLines(path, *lines, config);
    } catch (const RDataFileError& error) {
        Require(error.Message().startsWith(path + QStringLiteral(" line ")));
        Require(error.Message().size() < 400);
        return;
    }
    RConfig back;
    ParseConfigLines(path, WrittenAndRead(ConfigLines(config)), back);
    Require(back.SavedLeft == config.SavedLeft && back.SavedTop == config.SavedTop &&
            back.FormatString == config.FormatString &&
            back.DeleteLogAtStart == config.DeleteLogAtStart);
}

void FuzzAnswerFormat(const QByteArray& bytes) {
    const QString format = QString::fromUtf8(bytes);
    const QString text = AnswerText(-1234.5678e-3, format);
    if (!IsValidFormatString(format)) {
        Require(text == GeneralFormat(-1234.5678e-3));
    }
    // What CONFIG.DAT writes for a format reads back whole; a line break would end the line.
    if (!format.contains(u'\n') && !format.contains(u'\r')) {
        const QStringList items = SplitCommaText(QStringLiteral("FORMAT,") + CommaItem(format));
        Require(items.size() >= 2 && items.at(1) == format);
        // Earlier versions write the format as it stands: it reads back whole unless blanks
        // stand at its ends or it begins with a quote.
        if (!format.isEmpty() && !IsBlankChar(format.front()) && !IsBlankChar(format.back()) &&
            !format.startsWith(u'"')) {
            RConfig config;
            ParseConfigLines(QStringLiteral("CONFIG.DAT"), {QStringLiteral("FORMAT,") + format},
                             config);
            Require(config.FormatString == format);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    switch (data[0] % 4) {
    case 0:
        FuzzSnapshot(bytes);
        break;
    case 1:
        FuzzMacros(bytes);
        break;
    case 2:
        FuzzConfig(bytes);
        break;
    default:
        FuzzAnswerFormat(bytes);
        break;
    }
    return 0;
}
