#pragma once

#include "compiler/listing.h"

#include <QDateTime>
#include <QString>

// Fixed lines and prefixes of ZT.LOG. The compiler writes the header and the line naming a
// macro too, for each macro a program calls.
inline const QString LogImmediateLine = QStringLiteral("Immediate calculation");
inline const QString& LogListingHeader = ListingHeader;
inline const QString& LogCompilingPrefix = ListingCompilingPrefix;
inline const QString LogAnswerPrefix = QStringLiteral("Answer: ");

// Appends text and CR LF to the log, opening and closing the file for this one line so that the
// log on disk is complete after every line. A file that is absent or empty gets the UTF-8 byte
// order mark first. A log that cannot be opened, or that is no regular file (a pipe, a device),
// loses the line without any message and without waiting.
void AppendLogLine(const QString& path, const QString& text);

// Deletes the log; a missing file is no error.
void DeleteLogFile(const QString& path);

// The local date and time as the start and end lines show them: the user's short date format,
// a blank, the user's long time format.
QString LogDateTimeText(const QDateTime& time);
