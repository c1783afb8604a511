#pragma once

#include "DeepColumnEscaper.h"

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

} // namespace DeepEscapeLoops
