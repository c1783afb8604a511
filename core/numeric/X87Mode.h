#pragma once

#include <cstdint>

// The x87 unit's control word decides the precision and rounding of every
// long double operation. The image is defined in extended precision with
// round to nearest, the process default; a thread inherits the word of the
// thread that started it, so every thread that computes pixels sets it
// itself rather than trusting whoever started it.
namespace X87Mode {

// Precision control (bits 8-9) and rounding control (bits 10-11).
inline constexpr std::uint16_t kPrecisionMask = 0x0300;
inline constexpr std::uint16_t kRoundingMask = 0x0C00;
inline constexpr std::uint16_t kExtendedPrecision = 0x0300;
inline constexpr std::uint16_t kRoundToNearest = 0x0000;

std::uint16_t controlWord();
void setControlWord(std::uint16_t word);

// True when this thread computes in extended precision, rounding to nearest.
bool isExtendedRoundToNearest();

// Sets extended precision and round to nearest on this thread, leaving the
// exception masks as they are.
void setExtendedRoundToNearest();

} // namespace X87Mode
