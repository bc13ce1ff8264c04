#include "engine/c_format.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

namespace {

// The "C" locale object lives for the whole process; uselocale switches only the calling
// thread, so a formatting call never disturbs another thread.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

class ScopedCLocale {
public:
    ScopedCLocale() : Previous(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
    ~ScopedCLocale() {
        if (Previous)
            uselocale(Previous);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t Previous;
};

bool IsFlag(QChar c) {
    return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}

bool IsDoubleConversion(QChar c) {
    return c == u'e' || c == u'E' || c == u'f' || c == u'g' || c == u'G';
}

// Reads decimal digits at text[i...]; false when the number exceeds MaxUserFormatField.
bool ReadField(const QString& text, qsizetype& i) {
    int value = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > MaxUserFormatField)
            return false;
    }
    return true;
}

} // namespace

double CStringToDouble(const char* text) {
    return strtod_l(text, nullptr, CLocale());
}

QString CFormatV(const char* format, va_list args) {
    const ScopedCLocale cLocale;
    char small[256];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return {};
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        va_end(again);
        return QString::fromUtf8(small, length);
    }
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    return QString::fromUtf8(large.data(), length);
}

QString CFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    QString text = CFormatV(format, args);
    va_end(args);
    return text;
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
        if (converted || i >= userFormat.size() || !IsDoubleConversion(userFormat[i]))
            return std::nullopt;
        ++i;
        converted = true;
        const QByteArray conversion = userFormat.mid(start, i - start).toLatin1();
        result += CFormat(conversion.constData(), value);
    }
    return result;
}
