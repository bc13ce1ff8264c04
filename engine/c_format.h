#pragma once

// printf-style formatting that always writes a full stop as the decimal point, whatever
// LC_NUMERIC says. std::snprintf alone follows the process locale, which a Qt application
// takes from the environment.

#include <QString>
#include <cstdarg>

// C printf conventions, formatted in the "C" locale.
QString CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
QString CFormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// strtod in the "C" locale: a full stop as the decimal point whatever LC_NUMERIC says, and,
// unlike std::from_chars, an underflowing value rounded to zero or a denormal rather than
// refused. The text must be NUL-terminated.
double CStringToDouble(const char* text);
