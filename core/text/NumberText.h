#pragma once

#include "base/Errors.h"

#include <optional>
#include <string>
#include <string_view>

// Coordinate texts: how the four view fields are read and written.
namespace NumberText {

// Reads a coordinate text: leading spaces, optional sign, digits, optional
// separator and digits, optional exponent, trailing spaces. At least a digit
// or the separator must follow the sign. The value is correctly rounded to
// extended. Empty when the text breaks the rules or overflows extended.
std::optional<long double> parse(std::string_view text, std::string_view separator);

// As parse(); throws notANumber(text) on a bad text.
long double toExtended(std::string_view text, std::string_view separator);
// As parse(), with the current decimal separator; throws notANumber(text).
long double toExtended(std::string_view text);

// The error of a text that is not a number: "'<text>' is not a valid
// floating point value".
ConvertError notANumber(std::string_view text);

// Writes a value with 15 significant digits, correctly rounded, trailing
// zeros dropped; fixed notation for decimal exponents -3..15 (value written
// as 0.d1d2... x 10^E), otherwise "<d>[<sep><digits>]E[-]<n>".
std::string format(long double value, std::string_view separator);

// As format(), with the current decimal separator.
std::string toText(long double value);

} // namespace NumberText
