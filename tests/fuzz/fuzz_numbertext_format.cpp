// The coordinate-text writer: 15 significant digits, correctly rounded
// (ties to even), trailing zeros dropped, fixed notation for decimal
// exponents -3..15 of the value written as 0.d1d2... x 10^E and
// "<d>[<sep><digits>]E[-]<n>" otherwise; reading the text back and writing
// it again gives the same text. The expected text is built here from the
// value's exact decimal expansion.
#include "FuzzCheck.h"
#include "text/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace {
const std::string_view kSeparators[] = {",", ".", "\xD9\xAB"};
constexpr int kDigits = 15;
// Enough for every digit of any extended value: the smallest has about
// 11,500 significant ones.
constexpr int kExactDigits = 12000;

std::string expectedText(long double value, std::string_view separator)
{
    if (value == 0)
        return "0";
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    static char buffer[kExactDigits + 64];
    const locale_t previous = uselocale(cLocale);
    std::snprintf(buffer, sizeof buffer, "%.*Le", kExactDigits, std::fabs(value));
    uselocale(previous);
    // "d.ddd...e<sign><exponent>": every digit exact, nothing rounded.
    const char *mark = std::strchr(buffer, 'e');
    int exponent = std::atoi(mark + 1);
    std::string all(1, buffer[0]);
    all.append(buffer + 2, static_cast<std::size_t>(mark - (buffer + 2)));

    std::string digits = all.substr(0, kDigits);
    const std::string_view rest = std::string_view(all).substr(kDigits);
    const std::size_t nonZero = rest.find_first_not_of('0', 1);
    const bool above = rest[0] > '5' || (rest[0] == '5' && nonZero != std::string_view::npos);
    const bool tie = rest[0] == '5' && nonZero == std::string_view::npos;
    if (above || (tie && (digits.back() - '0') % 2 == 1)) {
        int i = kDigits - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[i];
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);

    // As 0.d1d2... x 10^e.
    const int e = exponent + 1;
    const int n = static_cast<int>(digits.size());
    std::string text = value < 0 ? "-" : "";
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            text += "0";
            text += separator;
            text += std::string(-e, '0') + digits;
        } else if (n <= e) {
            text += digits + std::string(e - n, '0');
        } else {
            text += digits.substr(0, e);
            text += separator;
            text += digits.substr(e);
        }
    } else {
        text += digits[0];
        if (n > 1) {
            text += separator;
            text += digits.substr(1);
        }
        text += "E" + std::to_string(e - 1);
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A separator, a 64-bit significand, a binary exponent and a sign.
    if (size < 12)
        return 0;
    const std::string_view separator = kSeparators[data[0] % 3];
    std::uint64_t significand = 0;
    std::memcpy(&significand, data + 1, sizeof significand);
    std::int16_t binaryExponent = 0;
    std::memcpy(&binaryExponent, data + 9, sizeof binaryExponent);
    long double value = std::ldexp(static_cast<long double>(significand), binaryExponent % 16500 - 63);
    if (data[11] & 1)
        value = -value;
    if (!std::isfinite(value))
        return 0;

    const std::string text = NumberText::format(value, separator);
    FUZZ_CHECK(text == expectedText(value, separator));
    const std::optional<long double> read = NumberText::parse(text, separator);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(NumberText::format(*read, separator) == text);
    return 0;
}
