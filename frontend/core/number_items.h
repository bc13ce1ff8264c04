#pragma once

#include <QString>
#include <optional>

// Conversion of the number items of the data files. Both take the item with blanks around it
// allowed and read a full stop as the decimal point whatever the locale.

// A decimal number: an optional sign, digits with at most one full stop (at least one digit),
// and an optional exponent ("e" or "E", an optional sign, digits). A value too small for a
// double reads as zero or the nearest denormal. Anything else is no number, and so are values
// beyond the double range and texts such as "INF" or "NAN": the evaluator has no use for
// values that are not finite.
std::optional<double> ParseNumberItem(const QString& item);

// A decimal integer with an optional sign that fits an int.
std::optional<int> ParseIntegerItem(const QString& item);
