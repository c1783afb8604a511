#include "numeric/X87Mode.h"

namespace X87Mode {

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))

std::uint16_t controlWord()
{
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setControlWord(std::uint16_t word)
{
    asm volatile("fldcw %0" : : "m"(word));
}

#else

// long double is the x87 format only on x86 (Extended.h): there is no
// control word to look after elsewhere.
std::uint16_t controlWord()
{
    return kExtendedPrecision | kRoundToNearest;
}

void setControlWord(std::uint16_t) {}

#endif

bool isExtendedRoundToNearest()
{
    const std::uint16_t word = controlWord();
    return (word & kPrecisionMask) == kExtendedPrecision && (word & kRoundingMask) == kRoundToNearest;
}

void setExtendedRoundToNearest()
{
    const std::uint16_t word = controlWord();
    setControlWord(static_cast<std::uint16_t>((word & ~(kPrecisionMask | kRoundingMask)) |
                                              kExtendedPrecision | kRoundToNearest));
}

} // namespace X87Mode
