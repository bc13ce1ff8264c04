#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Qt's PDF writer dates a document by the clock, so two prints of one manual differ. These
// set the document's dates to one given time instead, in place: each date keeps its length,
// so the offsets of the file's cross-reference table stay right.

// Writes date, in UTC, into every /CreationDate and /ModDate of the document information.
// False, with pdf unchanged, when it holds no creation date in the form "(D:YYYYMMDDHHmmSS",
// optionally followed by a zone, that Qt writes.
bool SetPdfDates(QByteArray& pdf, const QDateTime& date);

// The time named by SOURCE_DATE_EPOCH (seconds since 1970, as Debian's reproducible builds set
// it): none when it is unset; error tells why when it is set but not such a number.
std::optional<QDateTime> SourceDateEpoch(QString& error);
