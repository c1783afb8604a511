// The exact coordinate-text reader against the extended one: both take the
// same texts, and read at 64 bits the exact value is the extended one
// wherever extended has its full 64 bits (normal numbers). What it reads is
// written back with enough digits to read again as the same value.
#include "FuzzCheck.h"
#include "text/ExactText.h"
#include "text/NumberText.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {
const std::string_view kSeparators[] = {",", ".", "\xD9\xAB"}; // the last is the Arabic one
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view separator = kSeparators[data[0] % 3];
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);

    const std::optional<long double> extended = NumberText::parse(text, separator);
    const std::optional<MpfrValue> exact = ExactText::parse(text, separator, 64);
    FUZZ_CHECK(extended.has_value() == exact.has_value());
    FUZZ_CHECK(ExactText::shape(text, separator).has_value() == exact.has_value());
    if (!exact)
        return 0;
    FUZZ_CHECK(mpfr_signbit(exact->get()) == std::signbit(*extended));
    // Extended keeps 64 bits down to its smallest normal number.
    if (mpfr_zero_p(exact->get()) || mpfr_get_exp(exact->get()) > LDBL_MIN_EXP)
        FUZZ_CHECK(mpfr_get_ld(exact->get(), MPFR_RNDN) == *extended);

    // 21 digits tell 64-bit values apart.
    const std::string written = ExactText::format(exact->get(), 21, separator);
    const std::optional<MpfrValue> again = ExactText::parse(written, separator, 64);
    FUZZ_CHECK(again.has_value() && mpfr_equal_p(again->get(), exact->get()));
    return 0;
}
