#include "text/NumberText.h"

#include "base/Errors.h"
#include "numeric/Extended.h"
#include "text/CoordinateNotation.h"
#include "text/DecimalSeparator.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// The process locale belongs to the toolkit (it may well use a comma), so
// every conversion between text and binary goes through a private "C" locale.
locale_t cLocale()
{
    static const locale_t kCLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return kCLocale;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A value whose leading digit sits further out than this is certainly out of
// range (above ~1.19e4932) or certainly rounds to zero (below ~1.8e-4951).
constexpr std::int64_t kLeadingExponentLimit = 5000;

} // namespace

namespace NumberText {

std::optional<long double> parse(std::string_view text, std::string_view separator)
{
    const std::optional<CoordinateNotation::Decimal> decimal = CoordinateNotation::scan(text, separator);
    if (!decimal)
        return std::nullopt;
    const long double zero = decimal->negative ? -0.0L : 0.0L;
    if (decimal->significand.empty())
        return zero;
    const std::int64_t leadingExponent = decimal->leadingExponent();
    if (leadingExponent > kLeadingExponentLimit)
        return std::nullopt;
    if (leadingExponent < -kLeadingExponentLimit)
        return zero;

    std::string plain;
    plain.reserve(decimal->significand.size() + 24);
    if (decimal->negative)
        plain += '-';
    plain += decimal->significand;
    plain += 'e';
    plain += std::to_string(decimal->scale);

    // glibc reports ERANGE for underflow too; only an infinity is out of range.
    const long double value = strtold_l(plain.c_str(), nullptr, cLocale());
    if (std::isinf(value))
        return std::nullopt;
    return value;
}

long double toExtended(std::string_view text, std::string_view separator)
{
    if (const std::optional<long double> value = parse(text, separator))
        return *value;
    throw notANumber(text);
}

long double toExtended(std::string_view text)
{
    return toExtended(text, decimalSeparator());
}

ConvertError notANumber(std::string_view text)
{
    return ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

std::string format(long double value, std::string_view separator)
{
    if (value == 0.0L)
        return "0";
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    // printf rounds correctly and takes care of carries (9.99...95 -> 1e+01);
    // the result is "[-]d.dddddddddddddde<sign><digits>", at most 24 chars.
    char buffer[64];
    const locale_t previous = uselocale(cLocale());
    std::snprintf(buffer, sizeof buffer, "%.14Le", value);
    uselocale(previous);

    const std::string_view printed(buffer);
    const bool negative = printed.front() == '-';
    const std::size_t mantissaBegin = negative ? 1 : 0;
    const std::size_t exponentMark = printed.find('e');
    std::string digits;
    for (std::size_t i = mantissaBegin; i < exponentMark; ++i) {
        if (isDigit(printed[i]))
            digits += printed[i];
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    // printf writes d.ddd x 10^n; with the value as 0.dddd x 10^E, E = n + 1.
    const int exponent = std::atoi(buffer + exponentMark + 1) + 1;

    return CoordinateNotation::layOut(negative, digits, exponent, separator);
}

std::string toText(long double value)
{
    return format(value, decimalSeparator());
}

} // namespace NumberText
