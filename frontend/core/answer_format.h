#pragma once

#include <QString>
#include <optional>

// The general format: at most 15 significant digits, trailing zeros dropped, a full stop as
// the decimal point. Plain notation for zero and for magnitudes from 0.0001 up to below 1E15,
// else exponent notation such as 1E15, 1.2E-5 or -2.5E300. Infinities and not-a-number give
// "INF", "-INF" and "NAN".
QString GeneralFormat(double value);

// Whether a user format may be applied to an answer: text, "%%" and at most one conversion
// made of optional flags ("-", "+", blank, "#", "0"), an optional width, an optional "." and
// precision, and one of e, E, f, g, G. Widths and precisions are limited (MaxUserFormatField)
// so that no format can ask for a text of gigabytes.
bool IsValidFormatString(const QString& text);

// Formats one double with a user-chosen format: text, "%%" and at most one conversion made of
// optional flags ("-", "+", blank, "#", "0"), an optional width, an optional "." and
// precision, and one of e, E, f, g, G. Returns nothing for any other format, or for a width
// or precision above MaxUserFormatField.
std::optional<QString> FormatDouble(const QString& userFormat, double value);

inline constexpr int MaxUserFormatField = 9999;

// The text of an answer: the general format when formatString is empty, else formatString
// applied to the value with printf conventions and a full stop. A format that
// IsValidFormatString refuses is never applied: the general format is shown instead. Values
// that are not finite always show the general format's texts, so the sign of a not-a-number
// never shows and every format gives the same "INF", "-INF" or "NAN".
QString AnswerText(double value, const QString& formatString);

// What the display shows of an answer: the ASCII letters a to z made capitals, every other
// character unchanged.
QString DisplayAnswer(const QString& text);

// The answer text of value (AnswerText's) as a display of cells characters can show it
// whole: the text itself when it fits; else the text without the blanks of its field width
// when they are all that does not fit; else the general format of value, which always fits
// (a fixed format makes 1E100 a text of over a hundred digits). So no answer loses its
// leading digits to the display's size; the log and zt9-calc keep the text as it is.
QString FittedAnswer(double value, const QString& answerText, int cells);
