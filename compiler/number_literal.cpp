#include "compiler/number_literal.h"

#include <QLocale>
#include <cmath>

RNumberConversionError::RNumberConversionError(const QString& literal)
    : std::runtime_error(QStringLiteral("'%1' is not a valid number").arg(literal).toStdString()),
      LiteralText(literal) {}

namespace {

// The literal in ASCII with its exponent letter as "E", or an empty string when its shape is
// not digits [ "." digits ] [ "E" [sign] digits ] with at least one mantissa digit.
QByteArray NormalisedLiteral(const QString& literal) {
    QByteArray ascii;
    ascii.reserve(literal.size());
    int position = 0;
    const int length = static_cast<int>(literal.size());
    int mantissaDigits = 0;

    auto takeDigits = [&]() {
        int count = 0;
        while (position < length) {
            const int digit = literal.at(position).digitValue();
            if (digit < 0 || literal.at(position).category() != QChar::Number_DecimalDigit) {
                break;
            }
            ascii.append(static_cast<char>('0' + digit));
            ++position;
            ++count;
        }
        return count;
    };

    mantissaDigits += takeDigits();
    if (position < length && literal.at(position) == u'.') {
        ascii.append('.');
        ++position;
        mantissaDigits += takeDigits();
    }
    if (mantissaDigits == 0) {
        return {};
    }
    if (position < length) {
        const char16_t letter = literal.at(position).unicode();
        if (letter != u'E' && letter != u'e' && letter != u'D' && letter != u'd') {
            return {};
        }
        ascii.append('E');
        ++position;
        if (position < length && (literal.at(position) == u'+' || literal.at(position) == u'-')) {
            ascii.append(static_cast<char>(literal.at(position).unicode()));
            ++position;
        }
        if (takeDigits() == 0) {
            return {};
        }
    }
    if (position != length) {
        return {};
    }
    return ascii;
}

} // namespace

double ConvertNumberLiteral(const QString& literal) {
    const QByteArray ascii = NormalisedLiteral(literal);
    if (ascii.isEmpty()) {
        throw RNumberConversionError(literal);
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(QLatin1String(ascii), &ok);
    // The C locale refuses underflow as well as overflow; only a result outside the double
    // range is a failure, a tiny one is the 0 or denormal the conversion gave.
    if (!std::isfinite(value)) {
        throw RNumberConversionError(literal);
    }
    return value;
}
