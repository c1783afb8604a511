#include "DeepColumnEscaper.h"

#include <algorithm>
#include <climits>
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
        // d <- 2 Z d + d^2 + dc
        const long double tr = 2 * orbit[n].re + dr, ti = 2 * orbit[n].im + di;
        const long double nr = (tr * dr - ti * di) + dcr;
        const long double ni = (tr * di + ti * dr) + dci;
        ++n;
        // |z|^2 - 4 = (|Z|^2 - 4) + 2 Re(conj(Z) d) + |d|^2. An overflow
        // to infinity (or to NaN, infinity times 0) escapes too.
        const Point &z = orbit[n];
        const long double zd = z.re * nr + z.im * ni;
        const long double d2 = nr * nr + ni * ni;
        if (!(z.excess + (2 * zd + d2) <= 0))
            return i;
        // Rebase where |z|^2 < |d|^2, that is |Z|^2 + 2 Re(conj(Z) d) < 0.
        if ((z.excess + 4) + 2 * zd < 0 || n == last) {
            dr = z.re + nr;
            di = z.im + ni;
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

namespace {

using Lane = DeepColumnEscaper::Lane;
using Feed = DeepColumnEscaper::Feed;

void refill(Lane &lane, Feed &feed)
{
    if (feed.nextRow >= kImageSize) {
        lane.row = -1;
        return;
    }
    lane.row = feed.nextRow++;
    lane.dr = 0;
    lane.di = 0;
    lane.n = 0;
    lane.stepsLeft = feed.limit;
}

// One step of a lane, as DeepEscape::escapeStep does it; true when the
// pixel escapes at it.
inline bool stepLane(Lane &lane, const Feed &feed)
{
    const Point *orbit = feed.orbit;
    const long double dr = lane.dr, di = lane.di;
    const long double tr = 2 * orbit[lane.n].re + dr, ti = 2 * orbit[lane.n].im + di;
    const long double nr = (tr * dr - ti * di) + feed.dcr;
    const long double ni = (tr * di + ti * dr) + feed.dci[lane.row];
    const std::int32_t n = lane.n + 1;
    const Point &z = orbit[n];
    const long double zd = z.re * nr + z.im * ni;
    const long double d2 = nr * nr + ni * ni;
    if (!(z.excess + (2 * zd + d2) <= 0))
        return true;
    if ((z.excess + 4) + 2 * zd < 0 || n == feed.lastIndex) {
        lane.dr = z.re + nr;
        lane.di = z.im + ni;
        lane.n = 0;
    } else {
        lane.dr = nr;
        lane.di = ni;
        lane.n = n;
    }
    return false;
}

// Rounds of one step of every busy lane among the first K, at most
// maxRounds; stops early once they are all idle. Returns the steps run.
template <int K> std::uint64_t runLanes(Lane *lanes, Feed &feed, std::int32_t maxRounds)
{
    std::uint64_t steps = 0;
    for (std::int32_t round = 0; round < maxRounds; ++round) {
        bool busy = false;
        for (int k = 0; k < K; ++k) {
            Lane &lane = lanes[k];
            if (lane.row < 0)
                continue;
            busy = true;
            ++steps;
            // The step just run was number limit - stepsLeft, counting from 0.
            if (stepLane(lane, feed)) {
                feed.steps[lane.row] = feed.limit - lane.stepsLeft;
                refill(lane, feed);
            } else if (--lane.stepsLeft == 0) {
                feed.steps[lane.row] = Escape::kNoEscape;
                refill(lane, feed);
            }
        }
        if (!busy)
            break;
    }
    return steps;
}

} // namespace

void DeepColumnEscaper::start(const DeepView &view, int x, int firstRow, std::int32_t maxIter)
{
    if (!view.covers(maxIter))
        throw std::logic_error("the reference orbit does not cover the limit");
    m_feed.orbit = view.orbit().points();
    m_feed.lastIndex = view.orbit().lastIndex();
    m_feed.dcr = view.columnOffset(std::clamp(x, 0, kImageSize - 1));
    m_feed.dci = view.rowOffsets();
    m_feed.steps = m_steps.data();
    m_feed.nextRow = std::clamp(firstRow, 0, kImageSize);
    m_feed.limit = std::max<std::int32_t>(maxIter, 1);
    m_activeLanes = m_path == Path::Plain ? 1 : kLanes;
    for (Lane &lane : m_lanes)
        lane.row = -1;
    for (int k = 0; k < m_activeLanes; ++k)
        refill(m_lanes[static_cast<std::size_t>(k)], m_feed);
    m_stepsRun = 0;
    updateRowsDone();
}

void DeepColumnEscaper::updateRowsDone()
{
    int rowsDone = m_feed.nextRow;
    for (const Lane &lane : m_lanes)
        if (lane.row >= 0)
            rowsDone = std::min(rowsDone, lane.row);
    m_rowsDone = rowsDone;
}

int DeepColumnEscaper::advance(std::uint64_t stepBudget)
{
    while (m_rowsDone < kImageSize && stepBudget > 0) {
        const std::int32_t rounds = static_cast<std::int32_t>(std::min<std::uint64_t>(
            std::max<std::uint64_t>(stepBudget / static_cast<std::uint64_t>(m_activeLanes), 1), INT32_MAX));
        const std::uint64_t steps = m_activeLanes == 1 ? runLanes<1>(m_lanes.data(), m_feed, rounds)
                                                       : runLanes<kLanes>(m_lanes.data(), m_feed, rounds);
        if (steps == 0)
            break;
        m_stepsRun += steps;
        stepBudget -= std::min(stepBudget, steps);
        updateRowsDone();
    }
    return m_rowsDone;
}
