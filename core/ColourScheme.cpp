#include "ColourScheme.h"

#include "Errors.h"

namespace {
std::uint8_t usableIndex(std::uint8_t index)
{
    return index <= 3 ? index : 0;
}
} // namespace

ColourScheme::ColourScheme(std::uint8_t indexR, std::uint8_t indexG, std::uint8_t indexB)
    : m_index{usableIndex(indexR), usableIndex(indexG), usableIndex(indexB)}
{
}

std::int32_t ColourScheme::colourStep(std::int32_t maxIter)
{
    // C++ division truncates towards zero and % takes the dividend's sign,
    // exactly the integer semantics the colours are defined with.
    const std::int32_t divisor = maxIter <= 255 ? maxIter : maxIter % 255;
    if (divisor == 0)
        throw DivisionByZeroError();
    return 255 / divisor;
}

std::array<std::uint8_t, 4> ColourScheme::channels(std::int32_t i, std::int32_t maxIter)
{
    // The products wrap around in 32 bits; that is done in unsigned
    // arithmetic so that it is defined.
    const std::uint32_t k = static_cast<std::uint32_t>(colourStep(maxIter));
    const std::uint32_t step = static_cast<std::uint32_t>(i);
    const std::uint32_t ramp = k * step;
    const std::uint32_t twice = 2u * k * step - 255u;
    const std::int32_t signedTwice = static_cast<std::int32_t>(twice);
    // |INT32_MIN| is INT32_MIN again in 32 bits; its low byte is 0 either way.
    const std::uint32_t absolute = signedTwice < 0 ? 0u - twice : twice;
    const std::uint8_t c1 = static_cast<std::uint8_t>(ramp);
    return {0, c1, static_cast<std::uint8_t>(absolute), static_cast<std::uint8_t>(255u - c1)};
}

Rgb ColourScheme::colourOf(std::int32_t i, std::int32_t maxIter) const
{
    const auto c = channels(i, maxIter);
    return {c[m_index[0]], c[m_index[1]], c[m_index[2]]};
}
