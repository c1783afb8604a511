#include "deep/DeepEscapeLoops.h"

#include "deep/DeepCertainty.h"
#include "deep/SkipTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

using DeepEscapeLoops::kJumpCost;
using DeepEscapeLoops::kStillRunning;
using DeepEscapeLoops::kUnsure;

// The jump for a pixel at orbit index n (n - 1 a multiple of the shortest
// jump's steps), whose exact offset is within rho of its own and whose
// bound is error: the longest that the table admits, that keeps to the
// table's error share and that ends by the limit, or null. An entry's radius is
// at most that of the shorter one from the same index, and its neglected
// terms grow with its length, so the first that fails ends the search.
const SkipTable::Jump *longestJump(const SkipTable &skips, std::int32_t n, long double rho, long double error,
                                   std::int64_t stepsLeft, std::int32_t &steps)
{
    const SkipTable::Jump *longest = nullptr;
    const std::int64_t from = n - 1;
    for (int k = 0; k < skips.levels(); ++k) {
        const int level = SkipTable::kFirstLevel + k;
        const std::int64_t length = std::int64_t{1} << level;
        if ((from & (length - 1)) != 0 || length > stepsLeft)
            break;
        const SkipTable::Jump *jump = skips.entry(k, from >> level);
        if (!jump || !(rho <= jump->radius) ||
            !(jump->neglectedBound(rho) <= jump->aUp * error * skips.errorShare()))
            break;
        longest = jump;
        steps = static_cast<std::int32_t>(length);
    }
    return longest;
}

// The jump (SkipTable.h). The pixel's offset d_n is within e_n of the exact
// one, delta_n, so |delta_n| <= rho = a_n (1 + 2^-62) + e_n (a_n = |Re d| +
// |Im d| rounds down by at most 2^-64 of itself); a jump whose radius
// admits rho has, for the pixel's exact orbit,
//   delta_{n+k} = Abar delta_n + Bbar dc + eps,  |eps| <= E(rho),
// and passes no escape and no rebase. The loop computes
//   d_{n+k} = A d_n + B dc' + r,
// dc' the offset as rounded, r the jump's extended roundings: in each part
// four products and three sums, at most 3 2^-64 of (|A|_1 a_n + |B|_1
// |dc'|_1), so |r| <= 2^-61 (|A|_1 a_n + |B|_1 |dc'|_1). Hence
//   |d_{n+k} - delta_{n+k}| <= |Abar| |d_n - delta_n| + |A - Abar| |d_n|
//       + |B| |dc' - dc| + |B - Bbar| |dc| + E(rho) + |r|
//     <= aUp e_n + aError a_n + (bError + 2^-64 |B|_1) |dc'|_1 + E(rho) + |r|
// (|dc' - dc| <= 2^-64 |dc'|_1 and |dc| <= |dc'|_1 (1 + 2^-63), which the
// factor 1 + 2^-60 on the whole covers with the sum's own roundings). The
// jump decides nothing: the bound on |zc_{n+k}| that the next step needs
// comes from the test at n + k as after a single step.
// The loop itself; kProving carries the disk of the pixel's proof beside
// its bound (DeepInteriorProof.h), without jumps, and returns when the
// window of attempts closes. Without it, the loop returns once the steps
// run reach pause (give or take a jump).
template <bool kProving>
std::int32_t runSteps(DeepPixel &pixel, const DeepFeed &feed, std::uint64_t maxSteps, std::int32_t pause)
{
    using Point = ReferenceOrbit::Point;
    const Point *orbit = feed.orbit;
    const std::int32_t last = feed.lastIndex;
    const long double dcr = feed.dcr, dci = feed.dci[pixel.row];
    long double dr = pixel.dr, di = pixel.di;
    long double error = pixel.error, size = pixel.size;
    const long double floor = DeepCertainty::offsetFloor(dcr, dci, feed.referenceUnit, feed.referenceSize);
    // The current point's 2 Z is carried from one step to the next rather
    // than loaded twice.
    long double wr = orbit[pixel.n].twiceRe, wi = orbit[pixel.n].twiceIm;
    std::int32_t n = pixel.n, i = pixel.i, skipped = pixel.skipped, jumps = pixel.jumps;
    // The budget's end, in steps run: a jump moves it on by the steps it
    // skips less its cost.
    std::int64_t budgetEnd =
        std::min<std::int64_t>(i + static_cast<std::int64_t>(std::min<std::uint64_t>(maxSteps, INT32_MAX)),
                               kProving ? INT64_MAX : pause);
    DeepInteriorProof::Attempt &attempt = pixel.proof;
    const SkipTable *skips = feed.skips;
    const long double dcSize = std::fabs(dcr) + std::fabs(dci);
    std::int32_t result = kStillRunning;
    // The test at the orbit's point n for the new offset (nr, ni): its
    // excess, and the bound on |zc_n| into size. Both helpers are inlined
    // by force: called from three places, GCC would call them, and the loop's
    // extended state they capture would go through memory at every step
    // (the loop ran at two thirds of its speed).
    long double d2 = 0, a = 0, b = 0;
    bool windowClosed = false;
    const auto test = [&](long double nr, long double ni) __attribute__((always_inline))
    {
        d2 = nr * nr + ni * ni;
        const long double zd2 = wr * nr + wi * ni;
        const long double excess = orbit[n].excess + (zd2 + d2);
        a = std::fabs(nr) + std::fabs(ni);
        b = std::fabs(wr) + std::fabs(wi);
        const long double spread = DeepCertainty::testSpread(excess, a, b, feed.referenceUnit);
        size = DeepCertainty::sizeBound(excess, spread);
        if (DeepCertainty::needsExplicitSize(excess))
            size = std::min(size, DeepCertainty::explicitSize(wr * 0.5L + nr, wi * 0.5L + ni, a, b));
        return std::pair(excess, spread);
    };
    // The decision at point n for the new offset, and the move to the next
    // step; false when the run ends (result says how).
    const auto decide = [&](long double excess, long double spread, long double nr, long double ni)
        __attribute__((always_inline))
    {
        if (!DeepCertainty::isClear(excess, DeepCertainty::margin(size, error, spread))) {
            result = kUnsure;
            return false;
        }
        if (!(excess <= 0)) {
            result = i;
            return false;
        }
        if constexpr (kProving) {
            if (attempt.hasDisk() ? !DeepInteriorProof::staysInside(excess, spread, size, attempt.radius)
                                  : !DeepInteriorProof::mayWait(attempt, i)) {
                attempt.close(i);
                windowClosed = true;
            }
        }
        bool rebase = n == last;
        if (!rebase && excess + DeepEscape::kRebaseFour < (kProving ? 4 * d2 : d2)) {
            const long double zr = wr * 0.5L + nr, zi = wi * 0.5L + ni;
            rebase = zr * zr + zi * zi < (kProving ? 4 * d2 : d2);
        }
        if (rebase) {
            error += DeepCertainty::rebaseSpread(a, b);
            size += DeepCertainty::rebaseSpread(a, b);
            dr = wr * 0.5L + nr;
            di = wi * 0.5L + ni;
            n = 0;
            wr = 0; // 2 Z_0
            wi = 0;
            if (kProving && !windowClosed) {
                const DeepInteriorProof::Outcome outcome =
                    DeepInteriorProof::atRebase(attempt, dr, di, error, DeepCertainty::rebaseSpread(a, b), i);
                if (outcome == DeepInteriorProof::Outcome::Proved) {
                    result = Escape::kNoEscape;
                    return false;
                }
                windowClosed |= outcome == DeepInteriorProof::Outcome::Closed;
            }
        } else {
            dr = nr;
            di = ni;
        }
        ++i;
        if (i >= feed.limit) {
            result = Escape::kNoEscape;
            return false;
        }
        return i < budgetEnd && !windowClosed;
    };
    // A test the x87 code left pending (DeepPixel::testPending) is taken
    // first, before any jump or step.
    bool testPending = pixel.testPending;
    for (;;) {
        if (testPending) {
            testPending = false;
            wr = orbit[n].twiceRe;
            wi = orbit[n].twiceIm;
            const long double nr = dr, ni = di;
            const auto [excess, spread] = test(nr, ni);
            if (!decide(excess, spread, nr, ni))
                break;
            continue;
        }
        if (!kProving && skips && n > 0 && ((n - 1) & ((1 << SkipTable::kFirstLevel) - 1)) == 0) {
            const long double ownSize = std::fabs(dr) + std::fabs(di);
            const long double rho = ownSize * (1 + 0x1p-62L) + error;
            std::int32_t steps = 0;
            if (const SkipTable::Jump *jump = longestJump(*skips, n, rho, error, feed.limit - i, steps)) {
                const long double nr = (jump->ar * dr - jump->ai * di) + (jump->br * dcr - jump->bi * dci);
                const long double ni = (jump->ar * di + jump->ai * dr) + (jump->br * dci + jump->bi * dcr);
                const long double aSize = std::fabs(jump->ar) + std::fabs(jump->ai);
                const long double bSize = std::fabs(jump->br) + std::fabs(jump->bi);
                error =
                    (jump->aUp * error + jump->aError * ownSize + (jump->bError + 0x1p-64L * bSize) * dcSize +
                     jump->neglectedBound(rho) + 0x1p-61L * (aSize * ownSize + bSize * dcSize)) *
                    (1 + 0x1p-60L);
                n += steps;
                i += steps;
                skipped += steps;
                ++jumps;
                budgetEnd += steps - kJumpCost;
                wr = orbit[n].twiceRe;
                wi = orbit[n].twiceIm;
                test(nr, ni);
                dr = nr;
                di = ni;
                if (i >= feed.limit) {
                    result = Escape::kNoEscape;
                    break;
                }
                if (i >= budgetEnd)
                    break;
                continue;
            }
        }
        if constexpr (kProving) {
            if (attempt.hasDisk())
                attempt.radius = DeepCertainty::nextError(attempt.radius, size, std::fabs(dr) + std::fabs(di),
                                                          std::fabs(wr) + std::fabs(wi), floor);
        }
        error = DeepCertainty::nextError(error, size, std::fabs(dr) + std::fabs(di),
                                         std::fabs(wr) + std::fabs(wi), floor);
        const long double tr = wr + dr, ti = wi + di;
        const long double nr = (tr * dr - ti * di) + dcr;
        const long double ni = (tr * di + ti * dr) + dci;
        ++n;
        wr = orbit[n].twiceRe;
        wi = orbit[n].twiceIm;
        const auto [excess, spread] = test(nr, ni);
        if (!decide(excess, spread, nr, ni))
            break;
    }
    pixel.dr = dr;
    pixel.di = di;
    pixel.error = error;
    pixel.size = size;
    pixel.n = n;
    pixel.testPending = false;
    pixel.skipped = skipped;
    pixel.jumps = jumps;
    // The steps run: i counts them, but for the escaping one.
    pixel.i = result < 0 ? i : i + 1;
    attempt.carriedTo = pixel.i;
    return result;
}

} // namespace

namespace DeepEscapeLoops {

std::int32_t runPortable(DeepPixel &pixel, const DeepFeed &feed, std::uint64_t maxSteps, bool endWithAttempt)
{
    if (!feed.interiorProof)
        return runSteps<false>(pixel, feed, maxSteps, INT32_MAX);
    DeepInteriorProof::Attempt &attempt = pixel.proof;
    for (;;) {
        const std::int32_t steps = pixel.i, skipped = pixel.skipped, jumps = pixel.jumps;
        const bool proving = attempt.isDue(pixel.i);
        if (proving)
            attempt.openAt(pixel.i);
        const std::int32_t result = proving ? runSteps<true>(pixel, feed, maxSteps, INT32_MAX)
                                            : runSteps<false>(pixel, feed, maxSteps, attempt.due);
        const std::uint64_t cost = static_cast<std::uint64_t>(pixel.i - steps - (pixel.skipped - skipped)) +
                                   static_cast<std::uint64_t>(pixel.jumps - jumps) * kJumpCost;
        maxSteps -= std::min(maxSteps, cost);
        if (result != kStillRunning || maxSteps == 0 || (endWithAttempt && !attempt.isDue(pixel.i)))
            return result;
    }
}

} // namespace DeepEscapeLoops
