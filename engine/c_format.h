#pragma once

// printf-style formatting that always writes a full stop as the decimal point, whatever
// LC_NUMERIC says. std::snprintf alone follows the process locale, which a Qt application
// takes from the environment.

#include <QString>
#include <cstdarg>
#include <optional>

// C printf conventions, formatted in the "C" locale.
QString CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
QString CFormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Formats one double with a user-chosen format: text, "%%" and at most one conversion made of
// optional flags ("-", "+", blank, "#", "0"), an optional width, an optional "." and
// precision, and one of e, E, f, g, G. Returns nothing for any other format, or for a width
// or precision above MaxUserFormatField.
std::optional<QString> FormatDouble(const QString& userFormat, double value);

inline constexpr int MaxUserFormatField = 9999;

// strtod in the "C" locale: a full stop as the decimal point whatever LC_NUMERIC says, and,
// unlike std::from_chars, an underflowing value rounded to zero or a denormal rather than
// refused. The text must be NUL-terminated.
double CStringToDouble(const char* text);
