#pragma once

#include <QString>

// File names in the data folder.
inline const QString SnapshotFileName = QStringLiteral("SNAPSHOT.DAT");
inline const QString MacroFileName = QStringLiteral("MACRO.DAT");
inline const QString ConfigFileName = QStringLiteral("CONFIG.DAT");
inline const QString LogFileName = QStringLiteral("ZT.LOG");
// The lines typed at zt9-calc's prompt.
inline const QString HistoryFileName = QStringLiteral("CALC_HISTORY.TXT");

// The user's documents folder followed by "NUMERANT/", ending with a slash; empty when the
// system names no documents folder. The folder may not exist yet.
QString DefaultDataFolder();

// folder with a slash at its end, so that file names can be appended.
QString WithTrailingSlash(const QString& folder);
