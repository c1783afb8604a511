/*
 * Settles the thread count, 1 to kMost, from an environment text or else the hardware.
 */
#include "engine/ThreadCount.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace ThreadCount {

unsigned fromText(std::string_view text, unsigned fallback)
{
    if (text.empty())
        return fallback;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return fallback;
        // Capped each round so that a long digit string cannot overflow: 9999 runs 9, 99, 257,
        // 257.
        value = std::min(value * 10 + static_cast<unsigned>(c - '0'), kMost + 1);
    }
    return value == 0 ? fallback : std::min(value, kMost);
}

unsigned hardwareDefault()
{
    // hardware_concurrency() gives 0 when it cannot tell; that becomes 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMost);
}

unsigned configured()
{
    const char *text = std::getenv("QUELVORA_THREADS");
    return fromText(text ? text : "", hardwareDefault());
}

} // namespace ThreadCount
