#pragma once

#include "numeric/MpfrValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Coordinate texts read into and written from arbitrary precision, for views
// too deep for extended arithmetic: the grammar and notation of NumberText,
// with no rounding to any fixed binary format on the way.
namespace ExactText {

// What a text holds, for choosing a precision: its significant decimal
// digits (0 for zero) and the power of ten of the leading one (1.5 -> 0,
// 0.015 -> -2; 0 for zero). The last significant digit is at the power
// leadingExponent - significantDigits + 1. Empty for a text that is not a
// number (see parse()).
struct Shape {
    std::size_t significantDigits = 0;
    std::int64_t leadingExponent = 0;
};
std::optional<Shape> shape(std::string_view text, std::string_view separator);

// The precision, in bits, at which `digits` significant decimal digits are
// told apart: one unit of the last digit is at least one unit in the last
// place. Add guard bits for arithmetic on top.
mpfr_prec_t bitsForDigits(std::size_t digits);

// Reads a text correctly rounded (to nearest) at the given precision. It is
// a number exactly when NumberText::parse takes it: the same grammar, and a
// value that rounds beyond the extended range is not one. Below the range
// values stay exact down to 10^kZeroBelow; from there on, where MPFR's own
// range ends, they read as zero with their sign.
inline constexpr std::int64_t kZeroBelow = -300'000'000;
std::optional<MpfrValue> parse(std::string_view text, std::string_view separator, mpfr_prec_t precision);

// As parse(), with the current decimal separator; throws
// NumberText::notANumber(text) on a text that is not a number.
MpfrValue toMpfr(std::string_view text, mpfr_prec_t precision);

// Writes a value with `digits` (at least 1) significant digits, correctly
// rounded to nearest, trailing zeros dropped, in the notation of
// NumberText::format; for 15 digits and a value that is a long double, the
// same text as NumberText::format.
std::string format(mpfr_srcptr value, std::size_t digits, std::string_view separator);

// Whether the text reads (at the value's precision) within the bound of the
// value; false for a text that is not a number.
bool within(std::string_view text, mpfr_srcptr value, mpfr_srcptr bound, std::string_view separator);

// The value written with the fewest significant digits that keep it within
// the bound (a positive value) of it, in format()'s notation; "0" for zero.
std::string formatWithin(mpfr_srcptr value, mpfr_srcptr bound, std::string_view separator);

} // namespace ExactText
