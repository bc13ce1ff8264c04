/*
 * Turns a double into an answer's text, either in a general notation or through a user's
 * printf-style format. AnswerText chooses between the two: FormatDouble scans the user format and
 * yields nothing when it breaks the rules, and GeneralFormat then takes its place. The same scan
 * serves as the validity check, so a format counts as valid exactly when it can be applied.
 * FittedAnswer returns to GeneralFormat when a text stays too long for the display.
 */
#include "frontend/core/answer_format.h"

#include "engine/c_format.h"
#include "frontend/core/text_file.h"

#include <cmath>
#include <optional>

namespace {

constexpr int SignificantDigits = 15;

bool IsFlag(QChar c) {
    return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}

bool IsDoubleConversion(QChar c) {
    return c == u'e' || c == u'E' || c == u'f' || c == u'g' || c == u'G';
}

// Reads decimal digits at text[i...]; false when the number exceeds MaxUserFormatField.
bool ReadField(const QString& text, qsizetype& i) {
    // A missing number reads as 0 and succeeds, so "%f" and "%.f" both pass.
    int value = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // value.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Checked after each digit, so value never exceeds 99999 and cannot overflow, however long
        // the number is.
        if (value > MaxUserFormatField)
            return false;
    }
    return true;
}

} // namespace

QString GeneralFormat(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    }
    if (value == 0.0) {
        return QStringLiteral("0");
    }
    // "%.14e" rounds to 15 significant digits: "-d.ddddddddddddddde+XX". The exponent is
    // that of the rounded value, so 999999999999999.5 becomes 1E15, not a 16-digit number.
    const QString scientific = CFormat("%.*e", SignificantDigits - 1, std::fabs(value));
    const qsizetype ePos = scientific.indexOf(u'e');
    const int exponent = scientific.sliced(ePos + 1).toInt();
    QString digits = scientific.first(ePos);
    digits.remove(1, 1); // the decimal point
    while (digits.size() > 1 && digits.endsWith(u'0')) {
        digits.chop(1);
    }

    QString text;
    if (exponent >= -4 && exponent < SignificantDigits) {
        if (exponent < 0) {
            // 0.00012 has digits "12" and exponent -4: three zeros follow the point, giving
            // "0.00012".
            text = QStringLiteral("0.") + QString(-exponent - 1, u'0') + digits;
        } else if (digits.size() <= exponent + 1) {
            // 1200 has digits "12" and exponent 3, so two of the dropped zeros come back.
            text = digits + QString(exponent + 1 - digits.size(), u'0');
        } else {
            // 12.5 has digits "125" and exponent 1: two digits stand before the point.
            text = digits.first(exponent + 1) + u'.' + digits.sliced(exponent + 1);
        }
    } else {
        text = digits.first(1);
        if (digits.size() > 1) {
            text += u'.' + digits.sliced(1);
        }
        text += u'E' + QString::number(exponent);
    }
    return value < 0 ? u'-' + text : text;
}

bool IsValidFormatString(const QString& text) {
    // Acceptance depends on the format alone, so any value serves for the trial.
    return FormatDouble(text, 0.0).has_value();
}

QString AnswerText(double value, const QString& formatString) {
    if (formatString.isEmpty() || !std::isfinite(value)) {
        return GeneralFormat(value);
    }
    const std::optional<QString> text = FormatDouble(formatString, value);
    return text ? *text : GeneralFormat(value);
}

QString DisplayAnswer(const QString& text) {
    QString shown = text;
    for (QChar& c : shown) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - (u'a' - u'A'));
        }
    }
    return shown;
}

std::optional<QString> FormatDouble(const QString& userFormat, double value) {
    // Literal text is copied here as it stands; only the conversion itself goes to printf,
    // so neither the text's encoding nor a stray character can reach the formatter.
    QString result;
    bool converted = false;
    for (qsizetype i = 0; i < userFormat.size();) {
        if (userFormat[i] != u'%') {
            result += userFormat[i++];
            continue;
        }
        // Only an immediate second percent sign is literal; "%5%" goes on to the conversion check
        // and is refused.
        if (i + 1 < userFormat.size() && userFormat[i + 1] == u'%') {
            result += u'%';
            i += 2;
            continue;
        }
        const qsizetype start = i++;
        while (i < userFormat.size() && IsFlag(userFormat[i]))
            ++i;
        if (!ReadField(userFormat, i))
            return std::nullopt;
        if (i < userFormat.size() && userFormat[i] == u'.') {
            ++i;
            if (!ReadField(userFormat, i))
                return std::nullopt;
        }
        // Refuses a second conversion, which would have no argument of its own, and a format that
        // ends inside a conversion.
        if (converted || i >= userFormat.size() || !IsDoubleConversion(userFormat[i]))
            return std::nullopt;
        ++i;
        converted = true;
        // The scan let only ASCII characters into this slice, so Latin-1 loses nothing.
        const QByteArray conversion = userFormat.mid(start, i - start).toLatin1();
        result += CFormat(conversion.constData(), value);
    }
    return result;
}

QString FittedAnswer(double value, const QString& answerText, int cells) {
    if (answerText.size() <= cells)
        return answerText;
    const QString trimmed = TrimBlanks(answerText);
    return trimmed.size() <= cells ? trimmed : GeneralFormat(value);
}
