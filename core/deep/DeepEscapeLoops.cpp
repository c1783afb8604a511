#include "deep/DeepEscapeLoops.h"

#include "deep/DeepCertainty.h"

#include <algorithm>
#include <cmath>

namespace DeepEscapeLoops {

std::int32_t runPortable(DeepPixel &pixel, const DeepFeed &feed, std::uint64_t maxSteps)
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
    std::int32_t n = pixel.n, i = pixel.i;
    // Step i + maxSteps, or the limit, ends this run.
    const std::int32_t stop = static_cast<std::int32_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(feed.limit), static_cast<std::uint64_t>(i) + maxSteps));
    std::int32_t result = kStillRunning;
    bool testPending = pixel.testPending;
    for (;;) {
        long double nr = dr, ni = di;
        if (!testPending) {
            error = DeepCertainty::nextError(error, size, std::fabs(dr) + std::fabs(di),
                                             std::fabs(wr) + std::fabs(wi), floor);
            const long double tr = wr + dr, ti = wi + di;
            nr = (tr * dr - ti * di) + dcr;
            ni = (tr * di + ti * dr) + dci;
            ++n;
        }
        testPending = false;
        const Point &z = orbit[n];
        wr = z.twiceRe;
        wi = z.twiceIm;
        const long double d2 = nr * nr + ni * ni;
        const long double zd2 = wr * nr + wi * ni;
        const long double excess = z.excess + (zd2 + d2);
        const long double a = std::fabs(nr) + std::fabs(ni), b = std::fabs(wr) + std::fabs(wi);
        const long double spread = DeepCertainty::testSpread(excess, a, b, feed.referenceUnit);
        size = DeepCertainty::sizeBound(excess, spread);
        if (DeepCertainty::needsExplicitSize(excess))
            size = std::min(size, DeepCertainty::explicitSize(wr * 0.5L + nr, wi * 0.5L + ni, a, b));
        if (!DeepCertainty::isClear(excess, DeepCertainty::margin(size, error, spread))) {
            result = kUnsure;
            break;
        }
        if (!(excess <= 0)) {
            result = i;
            break;
        }
        bool rebase = n == last;
        if (!rebase && excess + DeepEscape::kRebaseFour < d2) {
            const long double zr = wr * 0.5L + nr, zi = wi * 0.5L + ni;
            rebase = zr * zr + zi * zi < d2;
        }
        if (rebase) {
            error += DeepCertainty::rebaseSpread(a, b);
            size += DeepCertainty::rebaseSpread(a, b);
            dr = wr * 0.5L + nr;
            di = wi * 0.5L + ni;
            n = 0;
            wr = 0; // 2 Z_0
            wi = 0;
        } else {
            dr = nr;
            di = ni;
        }
        ++i;
        if (i >= stop) {
            if (i >= feed.limit)
                result = Escape::kNoEscape;
            break;
        }
    }
    pixel.dr = dr;
    pixel.di = di;
    pixel.error = error;
    pixel.size = size;
    pixel.n = n;
    pixel.testPending = false;
    // The steps run: i counts them, but for the escaping one.
    pixel.i = result < 0 ? i : i + 1;
    return result;
}

} // namespace DeepEscapeLoops
