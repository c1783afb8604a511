#pragma once

#include "deep/DeepCertainty.h"
#include "deep/DeepPixel.h"
#include "deep/X87Bound.h"
#include "kernel/EscapeKernel.h"

#include <algorithm>
#include <cstdint>

// The inner loops behind DeepColumnEscaper: the pixel in flight, run as
// DeepEscape::escapeStep runs it (the same operations in the same order),
// for at most maxSteps steps or until it ends. They return the pixel's
// result (its escape step or Escape::kNoEscape), or kStillRunning, and
// leave its state for the next run.
namespace DeepEscapeLoops {

inline constexpr std::int32_t kStillRunning = -2;
// The pixel met a decision that its error bound leaves open
// (DeepCertainty.h): its result is for DeepRedo to find.
inline constexpr std::int32_t kUnsure = -3;

// What a jump along the orbit (SkipTable.h) counts in the step budget: about
// its time against a single step's (the coefficients' loads, the complex
// products, the error's terms), so that a slice stays as long with jumps in
// it.
inline constexpr std::int64_t kJumpCost = 4;

// Plain C++, carrying the error bound: every result it returns is certain,
// or it returns kUnsure. With feed.skips it jumps along the orbit where the
// table admits the pixel, and adds each jump's error to the bound; its
// results are those it gives without, wherever both are certain. maxSteps
// counts each jump as kJumpCost steps.
// With feed.interiorProof it also tries, from the pixel's proof's due step
// on, to prove that the pixel never escapes (DeepInteriorProof.h), and
// returns Escape::kNoEscape at once where it does; with endWithAttempt it
// returns (kStillRunning, unless the pixel ended) when the window of
// attempts closes, so that a faster loop can take the pixel on.
std::int32_t runPortable(DeepPixel &pixel, const DeepFeed &feed, std::uint64_t maxSteps,
                         bool endWithAttempt = false);

// Hand-scheduled x87 code, where the target has it (hasX87()); otherwise
// runPortable. It carries the bound in doubles beside its chain and leaves
// to runPortable the decisions that bound does not settle at once
// (DeepCertainty.h), so that its results are certain as runPortable's are
// (possibly kUnsure).
std::int32_t runX87(DeepPixel &pixel, const DeepFeed &feed, std::uint64_t maxSteps);

bool hasX87();

// Two pixels side by side in x87 code, where hasX87(), with runX87's
// bound, which the lanes hold (set up and loaded for the pixels, and left
// with their state after the run): at most maxRounds (>= 1) rounds of one
// step of each, pixel 0 first. Both pixels must have lanes that set up
// (X87Bound::setUp) and feed.twiceModuli. Stops where a pixel needs
// runPortable or ends and returns 1 + 2k when pixel k is for runPortable
// (its test pending, or its bound above the cap; the other pixel's test
// may be pending too), 2 + 2k when it reached the limit; 0 when the rounds
// ran out.
int runX87Pair(DeepPixel (&pixels)[2], X87Bound::Lane (&lanes)[2], const DeepFeed &feed,
               std::int32_t maxRounds);

// How many steps runPortable takes of a pixel that the x87 code handed to
// it: one, or more while its bound is near the cap, so that the pixel does
// not go back and forth at every step.
inline std::uint64_t portableSteps(const DeepPixel &pixel, std::int32_t stop)
{
    const std::uint64_t left = static_cast<std::uint64_t>(stop > pixel.i ? stop - pixel.i : 1);
    return pixel.error > DeepCertainty::kShadowCap / 2 ? std::min<std::uint64_t>(left, 64) : 1;
}

} // namespace DeepEscapeLoops
