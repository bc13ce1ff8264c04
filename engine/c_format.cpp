/*
 * Formats printf-style text and parses numbers under one "C" locale object, created on first use.
 * CFormat hands its arguments to CFormatV, which switches the thread's locale until it returns.
 * CStringToDouble passes the locale straight to strtod_l and switches nothing.
 */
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

class RScopedCLocale {
public:
    RScopedCLocale()
        : Previous(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
    ~RScopedCLocale() {
        // Null means the constructor switched nothing, so there is nothing to restore.
        if (Previous)
            uselocale(Previous);
    }
    RScopedCLocale(const RScopedCLocale&) = delete;
    RScopedCLocale& operator=(const RScopedCLocale&) = delete;

private:
    locale_t Previous;
};

} // namespace

double CStringToDouble(const char* text) {
    return strtod_l(text, nullptr, CLocale());
}

QString CFormatV(const char* format, va_list args) {
    const RScopedCLocale cLocale;
    char small[256];
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return {};
    }
    // length excludes the terminating NUL: 255 bytes still fit in small, 256 take the second pass.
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
