#pragma once

#include "base/ImageGeometry.h"
#include "numeric/Extended.h"

#include <cstdint>

// The inner loops behind ColumnEscaper: three pixels ("lanes") of one column
// iterated side by side with the per-step arithmetic of EscapeKernel.h.
// Independent pixels give the floating-point unit independent work while one
// pixel's step waits for the result of the previous one. A lane whose pixel
// ends stores the result and takes the next row of the column at once.
namespace EscapeLanes {

inline constexpr int kLanes = 3;
inline constexpr std::int32_t kNoEscape = -1;

// Rounds between two looks for a repeated state.
inline constexpr std::int32_t kCheckInterval = 32;
// Looks a pixel lets pass before its first snapshot: most pixels that end
// early escape, and saving their state would only cost time.
inline constexpr std::int32_t kQuietLooks = 1;

// The column being computed and the rows still to come.
struct ColumnFeed {
    long double cr = 0; // fx * dx
    double left = 0;
    double top = 0;
    const long double *ci = nullptr; // (y/height)*dy for every row y
    std::int32_t *steps = nullptr;   // each finished row's escape step
    int nextRow = 0;                 // the next row to give to a lane
    int rows = 0;                    // of the column, ci's and steps' length
    std::int32_t limit = 1;          // steps per pixel at most, >= 1
    std::int32_t firstDueLeft = -1;  // a refilled lane's dueLeft
};

// The pixels in flight. Between two steps a pixel is held as the two sums
// its next step completes: that step computes
//   zr = (cr + t1) + left;  zi = v + top,
// where t1 = zr*zr - zi*zi and v = ci + (zi*2)*zr of the previous iterate.
// This is the same arithmetic as keeping zr and zi, cut at another place.
//
// The next (t1, v) depends on nothing else than (t1, v) and the pixel's
// constants, so a pixel whose (t1, v) equals an earlier one repeats the
// steps in between for ever and never escapes. Equal here means equal in
// value (0 == -0): sums and products of equal values are equal in value,
// so the escape tests come out the same. Every kCheckInterval rounds each
// lane compares its state with a snapshot taken at an earlier look; the
// snapshot moves to the current state after 1, 2, 4, 8, ... looks (counted
// from the first after kQuietLooks), so that once the orbit has become
// periodic the snapshot lies on the cycle and the distance to it soon is a
// multiple of the period (Brent's scheme).
struct Lanes {
    long double t1[kLanes] = {};
    long double v[kLanes] = {};
    long double ci[kLanes] = {};
    long double seenT1[kLanes] = {}; // the snapshot of (t1, v)
    long double seenV[kLanes] = {};
    int row[kLanes] = {-1, -1, -1};      // -1: the lane is idle
    std::int32_t stepsLeft[kLanes] = {}; // steps to go before the limit
    std::int32_t looks[kLanes] = {};     // from -kQuietLooks at the row's start; snapshot from 1 on
    // The run stops at a look when stepsLeft <= dueLeft: the pixel is due
    // for a proof attempt (InteriorProof.h). -1: never. The caller sets it
    // between runs; a refill sets it to ColumnFeed::firstDueLeft.
    std::int32_t dueLeft[kLanes] = {-1, -1, -1};
};

// Gives lane k the column's next row, z = 0, or makes it idle when every
// row has been handed out.
void refill(Lanes &lanes, int k, ColumnFeed &column);

int busyLanes(const Lanes &lanes);

// Runs rounds of one step for every busy lane, at most maxRounds of them,
// and stops early once every lane is idle. A lane whose pixel escapes or
// reaches the limit or repeats a state writes its row's result and is
// refilled. At the looks for a repeated state (every kCheckInterval rounds)
// the run also stops when a lane's pixel is due (Lanes::dueLeft). Returns
// the number of steps run.
std::uint64_t runPortable(Lanes &lanes, ColumnFeed &column, std::int32_t maxRounds);

// As runPortable, in hand-scheduled x87 code, for when every lane is busy.
// It stops at the end of the round in which a lane becomes idle.
// Available when hasX87Lanes(); otherwise it is runPortable.
std::uint64_t runX87(Lanes &lanes, ColumnFeed &column, std::int32_t maxRounds);

bool hasX87Lanes();

} // namespace EscapeLanes
