#pragma once

#include <array>
#include <cstdint>

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// Turns the step at which a point escaped into a colour. Four candidate
// bytes are derived from the step and the iteration limit; the scheme's
// three indices pick which candidate feeds red, green and blue.
class ColourScheme {
public:
    // Indices are the low bytes of the colour fields' values. An index
    // beyond the four candidates selects candidate 0 (black channel).
    ColourScheme(std::uint8_t indexR, std::uint8_t indexG, std::uint8_t indexB);

    // Throws DivisionByZeroError when maxIter is 0 or a multiple of 255 above 255.
    static std::int32_t colourStep(std::int32_t maxIter);

    // The four candidate bytes for escape step i; channel 0 is always 0.
    static std::array<std::uint8_t, 4> channels(std::int32_t i, std::int32_t maxIter);

    Rgb colourOf(std::int32_t i, std::int32_t maxIter) const;

private:
    std::uint8_t m_index[3];
};
