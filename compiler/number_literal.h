#pragma once

#include <QString>
#include <stdexcept>

// A number literal that the lexer accepted but that is no decimal floating-point number
// (‘1.2.’, ‘2E+’) or that lies beyond the double range (‘1E400’). It ends the whole
// compilation; the caller shows the message in an error box.
class RNumberConversionError : public std::runtime_error {
public:
    explicit RNumberConversionError(const QString& literal);

    const QString& Literal() const noexcept { return LiteralText; }

private:
    QString LiteralText;
};

// Converts a number token: "D" and "d" read as "E", any Unicode decimal digit by its value,
// "." as the decimal point whatever the locale. Accepts digits with at most one "." among
// them, then optionally "E", an optional sign and at least one digit. A value too small for a
// double becomes 0 or a denormal. Throws RNumberConversionError otherwise.
double ConvertNumberLiteral(const QString& literal);
