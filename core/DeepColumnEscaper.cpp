/*
 * Iterates a pixel as its difference d from a stored reference orbit Z, so that long double
 * precision goes into the difference rather than the full value. escapeStep runs one pixel to its
 * end; DeepColumnEscaper does the same for a column in row order, in slices, keeping the
 * unfinished pixel between calls. start must come before advance, and the view's orbit must
 * outlive the run, because the feed keeps a pointer into it.
 */
#include "DeepColumnEscaper.h"

#include "DeepEscapeLoops.h"

#include <algorithm>
#include <stdexcept>

using Point = ReferenceOrbit::Point;

namespace DeepEscape {

std::int32_t escapeStep(const DeepView &view, int x, int y, std::int32_t maxIter)
{
    if (!view.covers(maxIter))
        throw std::logic_error("the reference orbit does not cover the limit");
    const Point *orbit = view.orbit().points();
    const std::int32_t last = view.orbit().lastIndex();
    const long double dcr = view.columnOffset(x), dci = view.rowOffset(y);
    long double dr = 0, di = 0;
    std::int32_t n = 0;
    for (std::int32_t i = 0;;) {
        // d <- (2 Z + d) d + dc
        const long double tr = orbit[n].twiceRe + dr, ti = orbit[n].twiceIm + di;
        const long double nr = (tr * dr - ti * di) + dcr;
        const long double ni = (tr * di + ti * dr) + dci;
        ++n;
        // |z|^2 - 4 = (|Z|^2 - 4) + 2 Re(conj(Z) d) + |d|^2. An overflow
        // to infinity (or to NaN, infinity times 0) escapes too.
        const Point &z = orbit[n];
        const long double zd2 = z.twiceRe * nr + z.twiceIm * ni;
        const long double d2 = nr * nr + ni * ni;
        const long double excess = z.excess + (zd2 + d2);
        if (!(excess <= 0))
            return i;
        // Rebase where |z|^2 < |d|^2, or at the orbit's end.
        if (excess + 4 < d2 || n == last) {
            // Z + d is the full value z, which becomes the new difference once n returns to 0;
            // this relies on orbit point 0 being 0. With Z = 0.5 (twiceRe = 1) and nr = -0.4, dr
            // becomes 0.1, smaller than the difference it replaces.
            dr = z.twiceRe * 0.5L + nr;
            di = z.twiceIm * 0.5L + ni;
            n = 0;
        } else {
            dr = nr;
            di = ni;
        }
        ++i;
        if (i >= maxIter)
            return Escape::kNoEscape;
    }
}

} // namespace DeepEscape

void DeepColumnEscaper::startRow()
{
    m_pixel = Pixel{};
    m_pixel.row = m_rowsDone;
}

void DeepColumnEscaper::start(const DeepView &view, int x, int firstRow, std::int32_t maxIter)
{
    if (!view.covers(maxIter))
        throw std::logic_error("the reference orbit does not cover the limit");
    m_feed.orbit = view.orbit().points();
    m_feed.lastIndex = view.orbit().lastIndex();
    m_feed.dcr = view.columnOffset(std::clamp(x, 0, kImageSize - 1));
    m_feed.dci = view.rowOffsets();
    // escapeStep tests the limit after a step, so a limit of 0 or less runs one step there too.
    m_feed.limit = std::max<std::int32_t>(maxIter, 1);
    m_rowsDone = std::clamp(firstRow, 0, kImageSize);
    m_stepsRun = 0;
    startRow();
}

int DeepColumnEscaper::advance(std::uint64_t stepBudget)
{
    while (m_rowsDone < kImageSize && stepBudget > 0) {
        const std::int32_t stepsBefore = m_pixel.i;
        const std::int32_t result = m_path == Path::Fast && DeepEscapeLoops::hasX87()
                                        ? DeepEscapeLoops::runX87(m_pixel, m_feed, stepBudget)
                                        : DeepEscapeLoops::runPortable(m_pixel, m_feed, stepBudget);
        const std::uint64_t steps = static_cast<std::uint64_t>(m_pixel.i - stepsBefore);
        m_stepsRun += steps;
        stepBudget -= std::min(stepBudget, steps);
        // A pixel still running stays in m_pixel, and the next pass or the next call resumes it
        // where it stopped.
        if (result == DeepEscapeLoops::kStillRunning)
            continue;
        m_steps[static_cast<std::size_t>(m_rowsDone)] = result;
        ++m_rowsDone;
        startRow();
    }
    return m_rowsDone;
}
