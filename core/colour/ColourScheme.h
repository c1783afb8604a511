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

    // k = 255 div limit up to 255, 255 div (limit mod 255) above. A
    // remainder of 0 (limit 0, 510, 765, ...) takes k = 1, the step of
    // 255 div 255: those limits come up on every 25th zoom, and a deep
    // explorer at 1000 meets 1020 on the second click, so they draw like
    // their neighbours instead of stopping the render. At a limit of 0 only
    // step 0 escapes, where k does not change the colour.
    static std::int32_t colourStep(std::int32_t limit);

    // The four candidate bytes for escape step i; channel 0 is always 0.
    static std::array<std::uint8_t, 4> channels(std::int32_t i, std::int32_t limit);

    // The colour of a pixel that escaped at step i. The colour step only
    // depends on the limit, so it is kept until the limit changes.
    Rgb colourOf(std::int32_t i, std::int32_t limit)
    {
        prepare(limit);
        return preparedColourOf(i);
    }

    // Takes the colour step of limit for preparedColourOf.
    void prepare(std::int32_t limit)
    {
        if (!m_haveColourStep || limit != m_colourStepLimit) {
            m_colourStep = static_cast<std::uint32_t>(colourStep(limit));
            m_colourStepLimit = limit;
            m_haveColourStep = true;
        }
    }

    // colourOf for the limit last prepared.
    Rgb preparedColourOf(std::int32_t i) const
    {
        const auto c = channelsFor(m_colourStep, i);
        return {c[m_index[0]], c[m_index[1]], c[m_index[2]]};
    }

private:
    static std::array<std::uint8_t, 4> channelsFor(std::uint32_t k, std::int32_t i)
    {
        // The products wrap around in 32 bits; that is done in unsigned
        // arithmetic so that it is defined.
        const std::uint32_t step = static_cast<std::uint32_t>(i);
        const std::uint32_t ramp = k * step;
        const std::uint32_t twice = 2u * k * step - 255u;
        // |INT32_MIN| is INT32_MIN again in 32 bits; its low byte is 0 either way.
        const std::uint32_t absolute = static_cast<std::int32_t>(twice) < 0 ? 0u - twice : twice;
        const auto c1 = static_cast<std::uint8_t>(ramp);
        return {0, c1, static_cast<std::uint8_t>(absolute), static_cast<std::uint8_t>(255u - c1)};
    }

    std::uint8_t m_index[3];
    bool m_haveColourStep = false;
    std::int32_t m_colourStepLimit = 0;
    std::uint32_t m_colourStep = 0; // k of m_colourStepLimit
};
