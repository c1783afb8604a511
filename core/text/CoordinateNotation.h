#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How a coordinate text is spelt, apart from any binary format: the one
// grammar that both the extended reader (NumberText) and the exact reader
// (ExactText) scan, and the one layout both writers use.
namespace CoordinateNotation {

// A text's number as decimal digits: (-1)^negative x significand x 10^scale,
// the significand without leading or trailing zeros (empty for zero).
struct Decimal {
    bool negative = false;
    std::string significand;
    std::int64_t scale = 0;

    // The power of ten of the leading digit (1.5 -> 0, 0.015 -> -2); only
    // meaningful when the significand is not empty.
    std::int64_t leadingExponent() const { return scale + static_cast<std::int64_t>(significand.size()) - 1; }
};

// Beyond this many powers of ten every value overflows or vanishes in any
// format the program uses, so longer exponents are clamped here (and the
// scale arithmetic cannot overflow).
inline constexpr std::int64_t kExponentClamp = 1'000'000'000'000'000;

// Scans leading spaces, an optional sign, digits, an optional separator and
// digits, an optional exponent (E or e, optional sign, digits) and trailing
// spaces; a digit or the separator must follow the sign. Empty when the text
// breaks these rules.
std::optional<Decimal> scan(std::string_view text, std::string_view separator);

// Lays out the value (-1)^negative x 0.d1d2... x 10^exponent, digits being
// d1d2... without trailing zeros (not empty): fixed notation for exponents
// -3..15, otherwise "<d>[<sep><digits>]E[-]<n>".
std::string layOut(bool negative, std::string_view digits, std::int64_t exponent, std::string_view separator);

} // namespace CoordinateNotation
