// The coordinate-text reader against a second reading of its grammar:
//   spaces, [sign], digits, [separator digits], [(E|e) [sign] digits], spaces
// with a digit or the separator after the sign. The value must be what the
// C library reads from the same digits, correctly rounded to extended.
#include "FuzzCheck.h"
#include "text/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

namespace {
const std::string_view kSeparators[] = {",", ".", "\xD9\xAB"}; // the last is the Arabic one

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view takeDigits(std::string_view &text)
{
    std::size_t n = 0;
    while (n < text.size() && isDigit(text[n]))
        ++n;
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

// The same number in the C library's own notation, or nothing when the
// text breaks the grammar.
std::optional<std::string> inCNotation(std::string_view text, std::string_view separator)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string c;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        c += text.front();
        text.remove_prefix(1);
    }
    const std::string_view whole = takeDigits(text);
    const bool separated = text.starts_with(separator);
    if (whole.empty() && !separated)
        return std::nullopt;
    // "," alone is zero too: a leading 0 changes no value, and the C
    // library wants a digit.
    c.append(whole.empty() ? std::string_view("0") : whole);
    if (separated) {
        text.remove_prefix(separator.size());
        c += '.';
        c.append(takeDigits(text));
    }
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        c += 'e';
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            c += text.front();
            text.remove_prefix(1);
        }
        const std::string_view exponent = takeDigits(text);
        if (exponent.empty())
            return std::nullopt;
        c.append(exponent);
    }
    if (!text.empty())
        return std::nullopt;
    return c;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view separator = kSeparators[data[0] % 3];
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);

    const std::optional<long double> read = NumberText::parse(text, separator);
    const std::optional<std::string> c = inCNotation(text, separator);
    if (!c) {
        FUZZ_CHECK(!read);
        return 0;
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char *end = nullptr;
    const long double value = strtold_l(c->c_str(), &end, cLocale);
    FUZZ_CHECK(end == c->c_str() + c->size());
    if (std::isinf(value)) {
        FUZZ_CHECK(!read); // out of the extended range
        return 0;
    }
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(*read == value && std::signbit(*read) == std::signbit(value));
    return 0;
}
