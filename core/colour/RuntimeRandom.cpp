/*
 * Draws pseudo-random integers from one shared seed.
 */
#include "colour/RuntimeRandom.h"

RuntimeRandom &RuntimeRandom::instance()
{
    static RuntimeRandom generator;
    return generator;
}

std::int32_t RuntimeRandom::next(std::uint32_t range)
{
    m_seed = m_seed * 134775813u + 1u;
    // A range of 0 yields 0, yet the seed has advanced.
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(m_seed) * range) >> 32);
}
