#include "text/ExactText.h"

#include "text/CoordinateNotation.h"
#include "text/DecimalSeparator.h"
#include "text/NumberText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Above this power of ten of the leading digit every value is beyond the
// extended range; from kMaybeBeyondExtended on it may be.
constexpr std::int64_t kBeyondExtended = 5000;
constexpr std::int64_t kMaybeBeyondExtended = 4932;

// The decimal as a text MPFR reads in base 10, "[-]<significand>e<scale>".
std::string inMpfrNotation(const CoordinateNotation::Decimal &decimal)
{
    std::string plain;
    plain.reserve(decimal.significand.size() + 24);
    if (decimal.negative)
        plain += '-';
    plain += decimal.significand;
    plain += 'e';
    plain += std::to_string(decimal.scale);
    return plain;
}

// Whether the magnitude rounds to infinity in extended: whether it is at
// least the largest extended value plus half its unit in the last place,
// (2^65 - 1) x 2^16319, where rounding to even goes up. That bound has 65
// bits, so reading rounded towards zero with 65 bits compares exactly.
bool beyondExtended(const std::string &plain)
{
    MpfrValue magnitude(65), bound(65);
    mpfr_strtofr(magnitude.get(), plain.c_str(), nullptr, 10, MPFR_RNDZ);
    mpfr_abs(magnitude.get(), magnitude.get(), MPFR_RNDN);
    mpfr_set_ui_2exp(bound.get(), 1, 65, MPFR_RNDN);
    mpfr_sub_ui(bound.get(), bound.get(), 1, MPFR_RNDN);
    mpfr_mul_2ui(bound.get(), bound.get(), 16319, MPFR_RNDN);
    return mpfr_cmp(magnitude.get(), bound.get()) >= 0;
}

// log10 |value| to about double accuracy, for a value that is not zero.
double log10Of(mpfr_srcptr value)
{
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, value, MPFR_RNDN);
    return std::log10(std::fabs(mantissa)) + static_cast<double>(exponent) * std::log10(2.0);
}

} // namespace

namespace ExactText {

std::optional<Shape> shape(std::string_view text, std::string_view separator)
{
    const std::optional<CoordinateNotation::Decimal> decimal = CoordinateNotation::scan(text, separator);
    if (!decimal)
        return std::nullopt;
    if (decimal->significand.empty())
        return Shape{};
    // The range check of parse() without reading the value.
    if (decimal->leadingExponent() > kBeyondExtended)
        return std::nullopt;
    if (decimal->leadingExponent() >= kMaybeBeyondExtended && beyondExtended(inMpfrNotation(*decimal)))
        return std::nullopt;
    return Shape{decimal->significand.size(), decimal->leadingExponent()};
}

mpfr_prec_t bitsForDigits(std::size_t digits)
{
    // log2(10) < 3.3220; one more bit for the rounding of the product.
    return static_cast<mpfr_prec_t>((digits * 3322 + 999) / 1000 + 1);
}

std::optional<MpfrValue> parse(std::string_view text, std::string_view separator, mpfr_prec_t precision)
{
    const std::optional<CoordinateNotation::Decimal> decimal = CoordinateNotation::scan(text, separator);
    if (!decimal)
        return std::nullopt;
    MpfrValue value(precision);
    if (decimal->significand.empty() || decimal->leadingExponent() < kZeroBelow) {
        mpfr_set_zero(value.get(), decimal->negative ? -1 : 1);
        return value;
    }
    if (decimal->leadingExponent() > kBeyondExtended)
        return std::nullopt;
    const std::string plain = inMpfrNotation(*decimal);
    if (decimal->leadingExponent() >= kMaybeBeyondExtended && beyondExtended(plain))
        return std::nullopt;
    mpfr_strtofr(value.get(), plain.c_str(), nullptr, 10, MPFR_RNDN);
    return value;
}

MpfrValue toMpfr(std::string_view text, mpfr_prec_t precision)
{
    if (std::optional<MpfrValue> value = parse(text, decimalSeparator(), precision))
        return std::move(*value);
    throw NumberText::notANumber(text);
}

std::string format(mpfr_srcptr value, std::size_t digits, std::string_view separator)
{
    if (mpfr_zero_p(value))
        return "0";
    if (mpfr_nan_p(value))
        return "NAN";
    if (mpfr_inf_p(value))
        return mpfr_signbit(value) ? "-INF" : "INF";

    // MPFR writes the digits d1d2... of 0.d1d2... x 10^exponent, correctly
    // rounded, carries included, with a '-' in front of a negative value.
    mpfr_exp_t exponent = 0;
    const std::unique_ptr<char, void (*)(char *)> printed(
        mpfr_get_str(nullptr, &exponent, 10, digits, value, MPFR_RNDN), mpfr_free_str);
    std::string_view significand(printed.get());
    const bool negative = significand.front() == '-';
    if (negative)
        significand.remove_prefix(1);
    significand.remove_suffix(significand.size() - 1 - significand.find_last_not_of('0'));
    return CoordinateNotation::layOut(negative, significand, exponent, separator);
}

bool within(std::string_view text, mpfr_srcptr value, mpfr_srcptr bound, std::string_view separator)
{
    const std::optional<MpfrValue> written = parse(text, separator, mpfr_get_prec(value));
    if (!written)
        return false;
    MpfrValue distance(mpfr_get_prec(value));
    mpfr_sub(distance.get(), written->get(), value, MPFR_RNDN);
    return mpfr_cmpabs(distance.get(), bound) <= 0;
}

std::string formatWithin(mpfr_srcptr value, mpfr_srcptr bound, std::string_view separator)
{
    if (mpfr_zero_p(value))
        return "0";
    // n digits are off by at most half a unit of the n-th, 10^(e - n) / 2
    // with 10^(e - 1) <= |value| < 10^e; two more digits cover the estimates.
    const double needed = std::floor(log10Of(value)) + 1 - std::floor(std::log10(2.0) + log10Of(bound));
    auto digits = static_cast<std::size_t>(std::max(1.0, needed + 2));
    std::string text = format(value, digits, separator);
    // Fewer digits may still do where the next ones round off little.
    while (digits > 1) {
        const std::string shorter = format(value, --digits, separator);
        if (!within(shorter, value, bound, separator))
            break;
        text = shorter;
    }
    return text;
}

} // namespace ExactText
