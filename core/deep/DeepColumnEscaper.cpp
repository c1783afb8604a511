#include "deep/DeepColumnEscaper.h"

#include "deep/DeepCertainty.h"
#include "deep/DeepEscapeLoops.h"
#include "deep/SkipTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

using Point = ReferenceOrbit::Point;

namespace {

long double referenceUnit(const DeepView &view)
{
    return std::ldexp(1.0L, -static_cast<int>(view.precision()));
}

long double referenceSize(const DeepView &view)
{
    return std::fabs(mpfr_get_ld(view.orbit().pointRe().get(), MPFR_RNDA)) +
           std::fabs(mpfr_get_ld(view.orbit().pointIm().get(), MPFR_RNDA));
}

} // namespace

namespace DeepEscape {

std::int32_t escapeStep(const DeepView &view, int x, int y, std::int32_t limit)
{
    if (!view.covers(limit))
        throw std::logic_error("the reference orbit does not cover the limit");
    const Point *orbit = view.orbit().points();
    const std::int32_t last = view.orbit().lastIndex();
    const long double dcr = view.columnOffset(x), dci = view.rowOffset(y);
    const long double unit = referenceUnit(view),
                      floor = DeepCertainty::offsetFloor(dcr, dci, unit, referenceSize(view));
    long double dr = 0, di = 0;
    // The bound on the error and on |z| (DeepCertainty.h).
    long double error = 0, size = 0;
    std::int32_t n = 0;
    for (std::int32_t i = 0;;) {
        error = DeepCertainty::nextError(error, size, std::fabs(dr) + std::fabs(di),
                                         std::fabs(orbit[n].twiceRe) + std::fabs(orbit[n].twiceIm), floor);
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
        const long double a = std::fabs(nr) + std::fabs(ni), b = std::fabs(z.twiceRe) + std::fabs(z.twiceIm);
        const long double spread = DeepCertainty::testSpread(excess, a, b, unit);
        size = DeepCertainty::sizeBound(excess, spread);
        if (DeepCertainty::needsExplicitSize(excess))
            size = std::min(size,
                            DeepCertainty::explicitSize(z.twiceRe * 0.5L + nr, z.twiceIm * 0.5L + ni, a, b));
        if (!DeepCertainty::isClear(excess, DeepCertainty::margin(size, error, spread))) {
            DeepRedo redo;
            redo.start(view, x, y, limit);
            std::int32_t result;
            while ((result = redo.advance(UINT64_MAX)) == DeepRedo::kStillRunning) {
            }
            return result;
        }
        if (!(excess <= 0))
            return i;
        // Rebase where |z|^2 < |d|^2, or at the orbit's end.
        bool rebase = n == last;
        const long double zr = z.twiceRe * 0.5L + nr, zi = z.twiceIm * 0.5L + ni;
        if (!rebase && excess + kRebaseFour < d2)
            rebase = zr * zr + zi * zi < d2;
        if (rebase) {
            error += DeepCertainty::rebaseSpread(a, b);
            size += DeepCertainty::rebaseSpread(a, b);
            dr = zr;
            di = zi;
            n = 0;
        } else {
            dr = nr;
            di = ni;
        }
        ++i;
        if (i >= limit)
            return Escape::kNoEscape;
    }
}

} // namespace DeepEscape

void DeepColumnEscaper::refill(int lane)
{
    Pixel &pixel = m_pixels[lane];
    pixel = Pixel{};
    if (m_nextRow < m_rows)
        pixel.row = m_nextRow++;
    m_laneSetUp[lane] = pixel.row >= 0 && m_pairs && X87Bound::setUp(m_lanes[lane], pixel, m_feed);
    m_watches[lane] = JumpWatch{};
}

void DeepColumnEscaper::finish(int lane, std::int32_t result)
{
    const int row = m_pixels[lane].row;
    m_pixelsProved += m_pixels[lane].proof.proved;
    if (result == DeepEscapeLoops::kUnsure) {
        m_redo.start(*m_view, m_x, m_bandTop + row, m_feed.limit);
        m_redoRow = row;
        ++m_pixelsRedone;
    } else {
        m_steps[static_cast<std::size_t>(row)] = result;
    }
    refill(lane);
}

// Runs the redo within the budget; returns the budget's steps it took.
std::uint64_t DeepColumnEscaper::advanceRedo(std::uint64_t stepBudget)
{
    const std::uint64_t before = m_redo.stepsRun();
    const std::int32_t result = m_redo.advance(std::max<std::uint64_t>(stepBudget / kRedoStepCost, 1));
    if (result != DeepRedo::kStillRunning) {
        m_steps[static_cast<std::size_t>(m_redoRow)] = result;
        m_pixelsTied += m_redo.decidedAsTie();
        m_redoRow = -1;
    }
    return (m_redo.stepsRun() - before) * kRedoStepCost;
}

// A fast-path lane's turns (setSkipTable): in the pair, or through the
// portable loop with jumps while they pay.
std::int64_t DeepColumnEscaper::workOf(const Pixel &pixel)
{
    return std::int64_t{pixel.i} - pixel.skipped + std::int64_t{pixel.jumps} * DeepEscapeLoops::kJumpCost;
}

void DeepColumnEscaper::startJumping(int lane)
{
    JumpWatch &watch = m_watches[lane];
    watch.jumping = true;
    watch.workAtStart = workOf(m_pixels[lane]);
    watch.stepAtStart = m_pixels[lane].i;
}

// A guess, from the entry of the next index a 16-step jump may start from,
// whether the table admits the pixel there: it picks only the loop the
// pixel runs in (each jump's own checks decide what it may skip). The
// offset may grow on the way to that index by up to kProbeGrowth.
bool DeepColumnEscaper::jumpsLikely(const Pixel &pixel) const
{
    constexpr std::int64_t kSteps = std::int64_t{2} << SkipTable::kFirstLevel;
    const SkipTable &table = *m_jumpFeed.skips;
    const std::int64_t j = pixel.n == 0 ? 0 : (pixel.n - 1 + kSteps - 1) / kSteps;
    const SkipTable::Jump *jump = table.levels() > 1 ? table.entry(1, j) : nullptr;
    if (!jump)
        return false;
    const long double rho = (std::fabs(pixel.dr) + std::fabs(pixel.di)) * kProbeGrowth + pixel.error;
    return rho <= jump->radius && jump->neglectedBound(rho) <= jump->aUp * pixel.error * table.errorShare();
}

// The lane that jumps with the lower row, or -1.
int DeepColumnEscaper::jumpingLane() const
{
    int lane = -1;
    for (int k = 0; k < 2; ++k)
        if (m_pixels[k].row >= 0 && m_watches[k].jumping &&
            (lane < 0 || m_pixels[k].row < m_pixels[lane].row))
            lane = k;
    return lane;
}

// One run of a lane that jumps, to the end of its window at most, and the
// judgement there; returns the budget's steps it took. A run that ends
// where the budget ends goes on from there in the next, and stops at the
// first step or jump that completes the window's work, as one run would:
// the windows do not depend on the slices.
std::uint64_t DeepColumnEscaper::advanceJumping(int lane, std::uint64_t stepBudget)
{
    Pixel &pixel = m_pixels[lane];
    JumpWatch &watch = m_watches[lane];
    const std::int64_t workBefore = workOf(pixel);
    const std::int32_t skippedBefore = pixel.skipped;
    const std::int64_t windowLeft = std::max<std::int64_t>(kJumpWindow - (workBefore - watch.workAtStart), 1);
    const std::int32_t result = DeepEscapeLoops::runPortable(
        pixel, m_jumpFeed, std::min(stepBudget, static_cast<std::uint64_t>(windowLeft)));
    const auto steps = static_cast<std::uint64_t>(workOf(pixel) - workBefore);
    m_stepsSkipped += static_cast<std::uint64_t>(pixel.skipped - skippedBefore);
    if (result != DeepEscapeLoops::kStillRunning) {
        finish(lane, result);
        return steps;
    }
    const std::int64_t work = workOf(pixel) - watch.workAtStart;
    if (work < kJumpWindow)
        return steps;
    if (pixel.i - watch.stepAtStart >= kJumpsPay * work) {
        watch.backOffs = 0;
        startJumping(lane);
    } else {
        watch.jumping = false;
        watch.pairUntil = std::int64_t{pixel.i} + kPairSteps;
        watch.retryFrom = std::int64_t{pixel.i} + (std::int64_t{kPairSteps} << watch.backOffs);
        watch.backOffs = std::min(watch.backOffs + 1, kMostBackOffs);
    }
    return steps;
}

// The pair's steps for a lane before its turn ends.
std::uint64_t DeepColumnEscaper::stepsBeforeLook(int lane, std::uint64_t stepBudget) const
{
    if (!m_jumpFeed.skips)
        return stepBudget;
    const std::int64_t steps = m_watches[lane].pairUntil - m_pixels[lane].i;
    return std::min(stepBudget, static_cast<std::uint64_t>(std::max<std::int64_t>(steps, 1)));
}

// A lane whose turn in the pair is over jumps again where the table looks
// likely to admit it (and no failed window holds it off), and otherwise
// takes another turn.
void DeepColumnEscaper::endPairTurns()
{
    if (!m_jumpFeed.skips)
        return;
    for (int lane = 0; lane < 2; ++lane) {
        JumpWatch &watch = m_watches[lane];
        const Pixel &pixel = m_pixels[lane];
        if (pixel.row < 0 || watch.jumping || pixel.i < watch.pairUntil)
            continue;
        if (pixel.i >= watch.retryFrom && !pixel.testPending && jumpsLikely(pixel))
            startJumping(lane);
        else
            watch.pairUntil = std::int64_t{pixel.i} + kPairSteps;
    }
}

// Rows go to the lanes in order, so every row before the lowest one still in
// flight is final.
void DeepColumnEscaper::updateRowsDone()
{
    int rowsDone = m_redoRow >= 0 ? m_redoRow : m_nextRow;
    for (const Pixel &pixel : m_pixels)
        if (pixel.row >= 0)
            rowsDone = std::min(rowsDone, pixel.row);
    m_rowsDone = rowsDone;
}

void DeepColumnEscaper::start(const DeepView &view, int x, int firstRow, std::int32_t limit, int bandTop,
                              int bandRows)
{
    if (!view.covers(limit))
        throw std::logic_error("the reference orbit does not cover the limit");
    // A table holds for its own view's offsets only.
    if (m_skips && (&m_skips->view() != &view || !m_skips->finished()))
        throw std::logic_error("the skip table is not a finished one of this view");
    bandTop = std::clamp(bandTop, 0, view.height());
    m_rows = bandRows < 0 ? view.height() - bandTop : std::min(bandRows, view.height() - bandTop);
    m_steps.resize(static_cast<std::size_t>(m_rows));
    m_feed.orbit = view.orbit().points();
    m_feed.twiceModuli = view.orbit().twiceModuli();
    m_feed.lastIndex = view.orbit().lastIndex();
    m_feed.dcr = view.columnOffset(std::clamp(x, 0, view.width() - 1));
    m_feed.dci = view.rowOffsets() + bandTop;
    m_feed.limit = std::max<std::int32_t>(limit, 1);
    m_feed.referenceUnit = referenceUnit(view);
    m_feed.referenceSize = referenceSize(view);
    m_view = &view;
    m_x = std::clamp(x, 0, view.width() - 1);
    m_bandTop = bandTop;
    m_redoRow = -1;
    m_pixelsRedone = 0;
    m_pixelsTied = 0;
    m_pixelsProved = 0;
    m_feed.interiorProof = m_interiorProof;
    m_nextRow = std::clamp(firstRow, 0, m_rows);
    m_stepsRun = 0;
    m_stepsSkipped = 0;
    m_pairs = m_path == Path::Fast && DeepEscapeLoops::hasX87();
    // Without the x87 loops, the fast path is the portable one.
    m_feed.skips = m_pairs ? nullptr : m_skips;
    m_jumpFeed = m_feed;
    m_jumpFeed.skips = m_pairs ? m_skips : nullptr;
    refill(0);
    m_pixels[1] = Pixel{};
    m_laneSetUp[1] = false;
    m_watches[1] = JumpWatch{};
    if (m_pairs)
        refill(1);
    updateRowsDone();
}

int DeepColumnEscaper::advance(std::uint64_t stepBudget)
{
    while (m_rowsDone < m_rows && stepBudget > 0) {
        std::uint64_t steps = 0;
        // A lane that jumps goes first: it soon ends its window, ready to
        // pair again, or its pixel.
        const int jumping = jumpingLane();
        if (m_redoRow >= 0) {
            steps = advanceRedo(stepBudget);
        } else if (const int lane = laneDueForProof(); lane >= 0) {
            steps = advanceProof(lane, stepBudget);
        } else if (jumping >= 0) {
            steps = advanceJumping(jumping, stepBudget);
        } else if (m_pairs && m_pixels[0].row >= 0 && m_pixels[1].row >= 0 && m_laneSetUp[0] &&
                   m_laneSetUp[1]) {
            const std::uint64_t roundBudget = std::min(stepBudget, stepsToProof()) / 2;
            const std::int32_t rounds = static_cast<std::int32_t>(std::min<std::uint64_t>(
                std::max<std::uint64_t>(
                    std::min(stepsBeforeLook(0, roundBudget), stepsBeforeLook(1, roundBudget)), 1),
                INT32_MAX));
            const std::int32_t before = m_pixels[0].i + m_pixels[1].i;
            for (int k = 0; k < 2; ++k)
                X87Bound::load(m_lanes[k], m_pixels[k]);
            const int ended = DeepEscapeLoops::runX87Pair(m_pixels, m_lanes, m_feed, rounds);
            for (int k = 0; k < 2; ++k)
                X87Bound::leave(m_lanes[k], m_pixels[k]);
            const auto stepsTaken = [&] {
                return static_cast<std::uint64_t>(m_pixels[0].i + m_pixels[1].i - before);
            };
            const int lane = (ended - 1) / 2;
            std::int32_t result = ended > 0 ? Escape::kNoEscape : DeepEscapeLoops::kStillRunning;
            if (ended % 2) {
                // A decision the pair's bound does not settle: the extended
                // code takes it (and a few more steps, near the cap).
                Pixel &pixel = m_pixels[lane];
                const std::uint64_t left = stepBudget > stepsTaken() ? stepBudget - stepsTaken() : 1;
                result = DeepEscapeLoops::runPortable(
                    pixel, m_feed, std::min(left, DeepEscapeLoops::portableSteps(pixel, m_feed.limit)));
            }
            steps = stepsTaken();
            if (result != DeepEscapeLoops::kStillRunning)
                finish(lane, result);
        } else {
            // The lower row first: it holds back rowsDone().
            const int lane =
                m_pixels[0].row >= 0 && (m_pixels[1].row < 0 || m_pixels[0].row < m_pixels[1].row) ? 0 : 1;
            Pixel &pixel = m_pixels[lane];
            const DeepPixel before = pixel;
            const std::int32_t result =
                m_pairs ? DeepEscapeLoops::runX87(pixel, m_feed,
                                                  stepsBeforeLook(lane, std::min(stepBudget, stepsToProof())))
                        : DeepEscapeLoops::runPortable(pixel, m_feed, stepBudget);
            const auto skipped = static_cast<std::uint64_t>(pixel.skipped - before.skipped);
            steps = static_cast<std::uint64_t>(pixel.i - before.i) - skipped +
                    static_cast<std::uint64_t>(pixel.jumps - before.jumps) * DeepEscapeLoops::kJumpCost;
            m_stepsSkipped += skipped;
            if (result != DeepEscapeLoops::kStillRunning)
                finish(lane, result);
        }
        endPairTurns();
        m_stepsRun += steps;
        stepBudget -= std::min(stepBudget, steps);
        updateRowsDone();
    }
    return m_rowsDone;
}

// The x87 loops do not carry a proof's disk: a pixel whose attempts are due
// runs them in the portable loop, and goes back when the window closes.
int DeepColumnEscaper::laneDueForProof() const
{
    if (!m_pairs || !m_feed.interiorProof)
        return -1;
    for (int lane = 0; lane < 2; ++lane)
        if (m_pixels[lane].row >= 0 && m_pixels[lane].proof.isDue(m_pixels[lane].i))
            return lane;
    return -1;
}

// Steps the x87 loops may run before a pixel's attempts are due (at least
// 2: one round).
std::uint64_t DeepColumnEscaper::stepsToProof() const
{
    std::uint64_t steps = UINT64_MAX;
    if (m_feed.interiorProof)
        for (const Pixel &pixel : m_pixels)
            if (pixel.row >= 0)
                steps = std::min<std::uint64_t>(steps, 2 * static_cast<std::uint64_t>(std::max(
                                                               pixel.proof.due - pixel.i, std::int32_t{1})));
    return steps;
}

std::uint64_t DeepColumnEscaper::advanceProof(int lane, std::uint64_t stepBudget)
{
    Pixel &pixel = m_pixels[lane];
    const std::int32_t before = pixel.i;
    const std::int32_t result = DeepEscapeLoops::runPortable(pixel, m_feed, stepBudget, true);
    const auto steps = static_cast<std::uint64_t>(pixel.i - before);
    if (result != DeepEscapeLoops::kStillRunning)
        finish(lane, result);
    return steps;
}
