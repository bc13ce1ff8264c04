// Feeds arbitrary bytes to the readers of SNAPSHOT.DAT, MACRO.DAT and CONFIG.DAT, and arbitrary
// text as a user answer format. The first byte picks the reader. Beyond not crashing, each
// reader must give results that keep their own invariants.

#include "frontend/core/answer_format.h"
#include "frontend/core/comma_split.h"
#include "frontend/core/config_file.h"
#include "frontend/core/macro_store.h"
#include "frontend/core/snapshot_file.h"
#include "frontend/core/text_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void FuzzSnapshot(const QStringList& lines) {
    try {
        const RSnapshot snapshot = ParseSnapshotLines(QStringLiteral("SNAPSHOT.DAT"), lines);
        for (const RSnapshot::Variable& variable : snapshot.Variables) {
            Require(std::isfinite(variable.Value));
        }
        for (const RSnapshot::Array& array : snapshot.Arrays) {
            Require(array.Values.size() == static_cast<std::size_t>(std::max(array.Size, 0)));
        }
    } catch (const RDataFileError& error) {
        Require(error.Message().startsWith(QStringLiteral("SNAPSHOT.DAT line ")));
    }
}

void FuzzMacros(const QStringList& lines) {
    const RMacroList macros = ParseMacroLines(lines);
    qsizetype used = 0;
    for (const RMacro& macro : macros) {
        used += 1 + macro.Lines.size();
    }
    Require(used <= lines.size());
}

void FuzzConfig(const QStringList& lines) {
    RConfig config;
    try {
        ParseConfigLines(QStringLiteral("CONFIG.DAT"), lines, config);
    } catch (const RDataFileError& error) {
        Require(error.Message().startsWith(QStringLiteral("CONFIG.DAT line ")));
    }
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
        FuzzSnapshot(SplitTextLines(bytes));
        break;
    case 1:
        FuzzMacros(SplitTextLines(bytes));
        break;
    case 2:
        FuzzConfig(SplitTextLines(bytes));
        break;
    default:
        FuzzAnswerFormat(bytes);
        break;
    }
    return 0;
}
