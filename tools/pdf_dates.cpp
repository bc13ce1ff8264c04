#include "tools/pdf_dates.h"

#include <QRegularExpression>
#include <QTimeZone>

bool SetPdfDates(QByteArray& pdf, const QDateTime& date) {
    // The zone is written "Z" or as an offset "+HH'mm'"; an offset becomes +00'00', which
    // keeps its length.
    static const QRegularExpression entry(
        QStringLiteral("/(CreationDate|ModDate) *\\(D:([0-9]{14})(Z|[+-][0-9]{2}'[0-9]{2}'?)?\\)"));
    const QByteArray stamp = date.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (stamp.size() != 14)
        return false;
    // The file is bytes, not text: Latin-1 maps each byte to one character and back.
    const QString text = QString::fromLatin1(pdf);
    QByteArray stamped = pdf;
    bool created = false;
    for (auto match = entry.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        created = created || found.captured(1) == QLatin1String("CreationDate");
        stamped.replace(found.capturedStart(2), stamp.size(), stamp);
        QByteArray zone = found.captured(3).toLatin1();
        if (zone.isEmpty() || zone == "Z")
            continue;
        zone[0] = '+';
        for (char& c : zone) {
            if (c >= '0' && c <= '9')
                c = '0';
        }
        stamped.replace(found.capturedStart(3), zone.size(), zone);
    }
    if (!created)
        return false;
    pdf = stamped;
    return true;
}

std::optional<QDateTime> SourceDateEpoch(QString& error) {
    error.clear();
    if (!qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH"))
        return std::nullopt;
    const QString value = qEnvironmentVariable("SOURCE_DATE_EPOCH");
    static const QRegularExpression seconds(QStringLiteral("^[0-9]{1,12}$"));
    if (seconds.match(value).hasMatch()) {
        const QDateTime date = QDateTime::fromSecsSinceEpoch(value.toLongLong(), QTimeZone::utc());
        // Four-digit years only: the PDF's dates have no room for more.
        if (date.date().year() <= 9999)
            return date;
    }
    error = QStringLiteral("SOURCE_DATE_EPOCH is not a number of seconds since 1970: \"%1\"")
                .arg(value);
    return std::nullopt;
}
