#pragma once

#include <cstdint>

// The process-wide linear congruential generator of the runtime: the seed
// becomes seed * 134775813 + 1 (mod 2^32) on each draw, and a draw in
// 0..range-1 is the upper half of the 64-bit product of seed and range.
class RuntimeRandom {
public:
    static RuntimeRandom &instance();

    std::int32_t next(std::uint32_t range);
    void setSeed(std::uint32_t seed) { m_seed = seed; }

private:
    std::uint32_t m_seed = 0;
};
