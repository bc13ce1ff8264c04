#pragma once

#include <QString>
#include <QStringList>

// The four settings kept in CONFIG.DAT, with the values that hold when the file or a key is
// missing.
struct RConfig {
    int SavedLeft = 0;
    int SavedTop = 0;
    QString FormatString;
    int DeleteLogAtStart = 1;
};

// Sets the settings named in the file; the others keep their values, and a missing file changes
// nothing. Keys are found in any letter case and order; the last occurrence wins. Blank lines
// and keys other than X, Y, FORMAT and LOG are passed over. A format is its line's second item,
// or, when more items follow it, the whole rest of the line: earlier versions write it
// unquoted. Raises RDataFileError, leaving config unchanged, for a known key without a value,
// or an X, Y or LOG value that is not exactly one integer.
void LoadConfig(const QString& path, RConfig& config);

// LoadConfig over lines already read; path only names the file in an error.
void ParseConfigLines(const QString& path, const QStringList& lines, RConfig& config);

// The four lines X, Y, FORMAT and LOG; a format that the reader would cut (a blank, a comma, a
// leading quote) is quoted.
QStringList ConfigLines(const RConfig& config);

// Writes ConfigLines, replacing the file as a whole. Raises RDataFileError when the file cannot
// be written.
void SaveConfig(const QString& path, const RConfig& config);
