/*
 * Reads a whole text as a 32-bit integer in one pass: spaces, sign and base prefix first, then
 * digits gathered as an unsigned magnitude, with the sign applied last. A character that is no
 * digit of the chosen base maps to -1, which ends the parse without a result.
 */
#include "text/IntegerText.h"

namespace IntegerText {

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<std::int32_t> parse(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    bool hex = false;
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        hex = true;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        hex = true;
        pos += 2;
    }
    // A sign or prefix alone, such as "-" or "0x", is not a number.
    if (pos == text.size())
        return std::nullopt;

    // Accumulate the magnitude in 64 bits, stopping as soon as it cannot fit.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit =
            hex ? hexDigit(text[pos]) : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps the magnitude below 2^32 before the next multiplication,
        // so 64 bits cannot overflow.
        if (magnitude > limit)
            return std::nullopt;
    }

    // Two's complement in unsigned arithmetic, then the bit pattern as signed.
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    // For -2147483648 the magnitude 2^31 negates to its own bit pattern; "-$FFFFFFFF" becomes 1.
    if (negative)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

} // namespace IntegerText
