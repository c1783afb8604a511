#include "NumberText.h"

#include "DecimalSeparator.h"
#include "Errors.h"
#include "Extended.h"

#include <algorithm>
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

// Beyond this many powers of ten every significand overflows or vanishes, so
// larger exponents are clamped here and the arithmetic below cannot overflow.
constexpr std::int64_t kExponentClamp = 1'000'000'000'000'000;
// A value whose leading digit sits further out than this is certainly out of
// range (above ~1.19e4932) or certainly rounds to zero (below ~1.8e-4951).
constexpr std::int64_t kLeadingExponentLimit = 5000;

} // namespace

namespace NumberText {

std::optional<long double> parse(std::string_view text, std::string_view separator)
{
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size && text[pos] == ' ')
        ++pos;

    bool negative = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    const std::size_t integerBegin = pos;
    while (pos < size && isDigit(text[pos]))
        ++pos;
    const std::string_view integerDigits = text.substr(integerBegin, pos - integerBegin);

    std::string_view fractionDigits;
    bool hasSeparator = false;
    if (!separator.empty() && text.substr(pos, separator.size()) == separator) {
        hasSeparator = true;
        pos += separator.size();
        const std::size_t fractionBegin = pos;
        while (pos < size && isDigit(text[pos]))
            ++pos;
        fractionDigits = text.substr(fractionBegin, pos - fractionBegin);
    }
    if (integerDigits.empty() && !hasSeparator)
        return std::nullopt;

    std::int64_t exponent = 0;
    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        const std::size_t exponentBegin = pos;
        while (pos < size && isDigit(text[pos])) {
            if (exponent < kExponentClamp)
                exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
        if (pos == exponentBegin)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }

    while (pos < size && text[pos] == ' ')
        ++pos;
    if (pos != size)
        return std::nullopt;

    // The value is significand x 10^(exponent - fraction length); strip the
    // zeros at both ends so the range checks see the true leading digit.
    std::string significand;
    significand.reserve(integerDigits.size() + fractionDigits.size());
    significand.append(integerDigits);
    significand.append(fractionDigits);
    const std::size_t first = significand.find_first_not_of('0');
    const long double zero = negative ? -0.0L : 0.0L;
    if (first == std::string::npos)
        return zero;
    const std::size_t last = significand.find_last_not_of('0');
    const std::size_t trailingZeros = significand.size() - 1 - last;
    significand = significand.substr(first, last + 1 - first);

    // Text lengths are far below 2^62, so these sums stay within 64 bits.
    const std::int64_t scale = exponent - static_cast<std::int64_t>(fractionDigits.size()) +
                               static_cast<std::int64_t>(trailingZeros);
    const std::int64_t leadingExponent = scale + static_cast<std::int64_t>(significand.size()) - 1;
    if (leadingExponent > kLeadingExponentLimit)
        return std::nullopt;
    if (leadingExponent < -kLeadingExponentLimit)
        return zero;

    std::string plain;
    plain.reserve(significand.size() + 24);
    if (negative)
        plain += '-';
    plain += significand;
    plain += 'e';
    plain += std::to_string(scale);

    // glibc reports ERANGE for underflow too; only an infinity is out of range.
    const long double value = strtold_l(plain.c_str(), nullptr, cLocale());
    if (std::isinf(value))
        return std::nullopt;
    return value;
}

long double toExtended(std::string_view text)
{
    if (const std::optional<long double> value = parse(text, decimalSeparator()))
        return *value;
    throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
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

    std::string result = negative ? "-" : "";
    const int digitCount = static_cast<int>(digits.size());
    if (exponent >= -3 && exponent <= 15) {
        if (exponent > 0) {
            const int integerCount = std::min(exponent, digitCount);
            result.append(digits, 0, integerCount);
            result.append(exponent - integerCount, '0');
            if (digitCount > exponent) {
                result += separator;
                result.append(digits, exponent);
            }
        } else {
            result += '0';
            result += separator;
            result.append(-exponent, '0');
            result += digits;
        }
    } else {
        result += digits.front();
        if (digitCount > 1) {
            result += separator;
            result.append(digits, 1);
        }
        result += 'E';
        result += std::to_string(exponent - 1);
    }
    return result;
}

std::string toText(long double value)
{
    return format(value, decimalSeparator());
}

} // namespace NumberText
