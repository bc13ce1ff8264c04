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
// nothing. Keys are found in any letter case and order; the last occurrence wins. Raises
// RDataFileError, leaving config unchanged, for an empty line, a key that is none of X, Y,
// FORMAT and LOG, a line that is not exactly a key and a value (a format with a blank or a
// comma must be quoted), or an X, Y or LOG value that is not an integer: whatever the reader
// passed over or cut would be lost at the next save.
void LoadConfig(const QString& path, RConfig& config);

// LoadConfig over lines already read; path only names the file in an error.
void ParseConfigLines(const QString& path, const QStringList& lines, RConfig& config);

// The four lines X, Y, FORMAT and LOG; a format that the reader would cut (a blank, a comma, a
// leading quote) is quoted.
QStringList ConfigLines(const RConfig& config);

// Writes ConfigLines, replacing the file as a whole. Raises RDataFileError when the file cannot
// be written.
void SaveConfig(const QString& path, const RConfig& config);
