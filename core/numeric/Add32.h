#pragma once

#include <cstdint>

// 32-bit integer sums wrap around, as the program's integers always have; done
// in unsigned arithmetic to stay defined.
inline std::int32_t add32(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
