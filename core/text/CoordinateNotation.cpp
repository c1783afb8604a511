/*
 * Splits coordinate text into a sign, decimal digits and a power of ten, and lays digits out as
 * text again, with no binary floating point on either path. The scanner moves one position forward
 * through the parts in order, then normalises the digits it found. The two directions count
 * exponents differently: scanning ties the scale to the last digit, layout puts the point before
 * the first, so 1.5 is 15 with scale -1 in one and 15 with exponent 1 in the other.
 */
#include "text/CoordinateNotation.h"

#include <algorithm>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

namespace CoordinateNotation {

std::optional<Decimal> scan(std::string_view text, std::string_view separator)
{
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size && text[pos] == ' ')
        ++pos;

    Decimal decimal;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        decimal.negative = text[pos] == '-';
        ++pos;
    }

    const std::size_t integerBegin = pos;
    while (pos < size && isDigit(text[pos]))
        ++pos;
    const std::string_view integerDigits = text.substr(integerBegin, pos - integerBegin);

    std::string_view fractionDigits;
    bool hasSeparator = false;
    // An empty separator would match at any position, so it is ruled out first and the text is
    // then read as having no fraction.
    if (!separator.empty() && text.substr(pos, separator.size()) == separator) {
        hasSeparator = true;
        pos += separator.size();
        const std::size_t fractionBegin = pos;
        while (pos < size && isDigit(text[pos]))
            ++pos;
        fractionDigits = text.substr(fractionBegin, pos - fractionBegin);
    }
    // A separator without digits passes and reads as zero.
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
            // Digits past the clamp are consumed but not added, so the exponent stays below 10^16
            // however long the text is.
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

    // Strip the zeros at both ends so that the leading digit is the true one.
    decimal.significand.reserve(integerDigits.size() + fractionDigits.size());
    decimal.significand.append(integerDigits);
    decimal.significand.append(fractionDigits);
    const std::size_t first = decimal.significand.find_first_not_of('0');
    // Zero keeps its sign but drops its exponent: the scale stays 0.
    if (first == std::string::npos) {
        decimal.significand.clear();
        return decimal;
    }
    // With separator "," the text "1,500" gives 1500, two trailing zeros and scale 0 - 3 + 2 = -1,
    // so 15 x 10^-1. The tail is erased before the front because both indexes refer to the
    // unshortened string.
    const std::size_t last = decimal.significand.find_last_not_of('0');
    const std::size_t trailingZeros = decimal.significand.size() - 1 - last;
    decimal.significand.erase(last + 1);
    decimal.significand.erase(0, first);
    // Text lengths are far below 2^62, so these sums stay within 64 bits.
    decimal.scale = exponent - static_cast<std::int64_t>(fractionDigits.size()) +
                    static_cast<std::int64_t>(trailingZeros);
    return decimal;
}

std::string layOut(bool negative, std::string_view digits, std::int64_t exponent, std::string_view separator)
{
    std::string result = negative ? "-" : "";
    const auto digitCount = static_cast<std::int64_t>(digits.size());
    // Digits 15 give "150" for exponent 3, "1,5" for 1, "0,0015" for -2 and "1,5E15" for 16, with
    // "," as separator.
    if (exponent >= -3 && exponent <= 15) {
        if (exponent > 0) {
            const std::int64_t integerCount = std::min(exponent, digitCount);
            result.append(digits.substr(0, integerCount));
            result.append(exponent - integerCount, '0');
            if (digitCount > exponent) {
                result += separator;
                result.append(digits.substr(exponent));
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
            result.append(digits.substr(1));
        }
        result += 'E';
        result += std::to_string(exponent - 1);
    }
    return result;
}

} // namespace CoordinateNotation
