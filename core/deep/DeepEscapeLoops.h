#pragma once

#include "deep/DeepColumnEscaper.h"

#include <cstdint>

// The inner loops behind DeepColumnEscaper: the pixel in flight, run as
// DeepEscape::escapeStep runs it (the same operations in the same order),
// for at most maxSteps steps or until it ends. They return the pixel's
// result (its escape step or Escape::kNoEscape), or kStillRunning, and
// leave its state for the next run.
namespace DeepEscapeLoops {

inline constexpr std::int32_t kStillRunning = -2;

// Plain C++.
std::int32_t runPortable(DeepColumnEscaper::Pixel &pixel, const DeepColumnEscaper::Feed &feed,
                         std::uint64_t maxSteps);

// Hand-scheduled x87 code, where the target has it (hasX87()); otherwise
// runPortable.
std::int32_t runX87(DeepColumnEscaper::Pixel &pixel, const DeepColumnEscaper::Feed &feed,
                    std::uint64_t maxSteps);

bool hasX87();

// Two pixels side by side in x87 code, where hasX87(): at most maxRounds
// (>= 1) rounds of one step of each, pixel 0 first. Stops at the first pixel
// that ends and returns 1 + 2k when pixel k escaped (its escape step is its
// i, and the step that escaped is not counted in it), 2 + 2k when it
// reached the limit; 0 when the rounds ran out.
int runX87Pair(DeepColumnEscaper::Pixel (&pixels)[2], const DeepColumnEscaper::Feed &feed,
               std::int32_t maxRounds);

} // namespace DeepEscapeLoops
