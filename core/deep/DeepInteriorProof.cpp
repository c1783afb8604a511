#include "deep/DeepInteriorProof.h"

#include "deep/DeepCertainty.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace DeepInteriorProof {

void Attempt::openAt(std::int32_t steps)
{
    if (carriedTo != steps || lastRebase < 0) {
        startRadius = 0;
        rebased = false;
        lastRebase = steps;
    }
}

void Attempt::close(std::int32_t steps)
{
    due = steps > INT32_MAX / 2 ? INT32_MAX : 2 * std::max(steps, std::int32_t{1});
    startRadius = 0;
    lastRebase = -1;
    rebased = false;
    disksLeft = kDisksPerWindow;
}

bool staysInside(long double excess, long double spread, long double size, long double radius)
{
    return excess < -DeepCertainty::margin(size, radius, spread);
}

bool mayWait(const Attempt &attempt, std::int32_t steps)
{
    const std::int32_t wait = std::clamp(attempt.due / 8, kShortestWait, kLongestCycle);
    return steps - attempt.lastRebase <= wait;
}

Outcome atRebase(Attempt &attempt, long double dr, long double di, long double error, long double spread,
                 std::int32_t steps)
{
    // The next disk's radius, when there is one to start.
    long double nextRadius = 0;
    bool startsDisk = false;
    attempt.lastRebase = steps;
    if (attempt.rebased) {
        // |d' - d| from above (the header's "Closing").
        const long double gap =
            (std::fabs(dr - attempt.centreRe) + std::fabs(di - attempt.centreIm)) * (1 + 0x1p-62L);
        if (attempt.hasDisk()) {
            attempt.radius += spread;
            if ((gap + attempt.radius) * (1 + 0x1p-62L) <= attempt.startRadius) {
                attempt.proved = true;
                return Outcome::Proved;
            }
            ++attempt.turns;
            if (gap < attempt.bestGap) {
                attempt.bestGap = gap;
                attempt.bestShrink = attempt.radius / attempt.startRadius;
            }
            // The cycle may come back to the centre's side only after a
            // few passes near 0: the disk goes on while it stays small.
            if (attempt.turns < kMostTurns && attempt.radius < kLargestGrowth * attempt.startRadius)
                return Outcome::Going;
            if (attempt.bestShrink < 1) {
                nextRadius = 2 * attempt.bestGap / (1 - attempt.bestShrink);
                startsDisk = true;
            } else if (attempt.bestGap < attempt.startRadius / kFirstMultiple) {
                nextRadius = kFirstMultiple * attempt.bestGap;
                startsDisk = true;
            }
        } else {
            // (An orbit that repeats its state exactly gives no gap: the
            // bound alone then sizes the disk.)
            nextRadius = kFirstMultiple * gap;
            startsDisk = true;
        }
        // None to learn from, or the window's disks all tried.
        if (!startsDisk || attempt.disksLeft <= 0) {
            attempt.close(steps);
            return Outcome::Closed;
        }
        --attempt.disksLeft;
    }
    attempt.centreRe = dr;
    attempt.centreIm = di;
    attempt.rebased = true;
    // At least twice the bound, so that the exact point is inside.
    attempt.startRadius = startsDisk ? std::max(nextRadius, 2 * error) : 0;
    attempt.radius = attempt.startRadius;
    attempt.turns = 0;
    attempt.bestGap = INFINITY;
    attempt.bestShrink = INFINITY;
    return Outcome::Going;
}

} // namespace DeepInteriorProof
