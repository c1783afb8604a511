#include "colour/ColourScheme.h"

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

std::int32_t ColourScheme::colourStep(std::int32_t limit)
{
    // C++ division truncates towards zero and % takes the dividend's sign,
    // exactly the integer semantics the colours are defined with.
    const std::int32_t divisor = limit <= 255 ? limit : limit % 255;
    return divisor == 0 ? 1 : 255 / divisor;
}

std::array<std::uint8_t, 4> ColourScheme::channels(std::int32_t i, std::int32_t limit)
{
    return channelsFor(static_cast<std::uint32_t>(colourStep(limit)), i);
}
