#include "kernel/ColumnEscaper.h"

#include "kernel/InteriorProof.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The lanes stop for a proof attempt at their looks for a repeated state
// (EscapeLanes.h), every kCheckInterval rounds, once a pixel is due: a
// run's length does not depend on when attempts are due, and a pixel that
// repeats a state before its first attempt never stops the run.
//
// A pixel's first proof attempt comes after this many steps: most escaping
// pixels are gone by then, and a strongly attracting cycle repeats its
// state exactly sooner than a proof costs. The next attempt comes after
// twice the steps while the orbit closes in on a cycle, after
// kWanderingBackOff times as many when it shows no sign of one, so that
// attempts cost a small share of a pixel's steps.
constexpr std::int32_t kFirstProof = 128;
constexpr std::int32_t kWanderingBackOff = 4;
// Periods tried: up to this share of the steps run, at least kLeastHorizon.
// A first attempt too short for the pixel's period looks like no cycle at
// all, so the back-off is mild; the attempts stay cheap by trying periods
// up to a small share of the steps.
constexpr std::int32_t kHorizonShare = 64;
constexpr std::int32_t kLeastHorizon = 4;
// After a column whose attempts proved nothing, the next column's first
// attempts come twice as late, up to this many steps or a quarter of the
// limit, whichever is more, and only every kScoutEvery-th column makes
// them; a column with a proof brings back attempts from kFirstProof in
// every column. Where nothing is proved, as near the set's edge far out of
// its components, the stops and attempts then fade out; the cap keeps
// attempts, and so a way back, within every limit.
constexpr std::int32_t kLatestFirstProof = 1 << 14;
constexpr std::int32_t kLatestFirstProofShare = 4;
constexpr int kScoutEvery = 4;

} // namespace

bool ColumnEscaper::hasFastPath()
{
    return EscapeLanes::hasX87Lanes();
}

void ColumnEscaper::updateRowOffsets(double dy, int height, int bandTop, int bandRows)
{
    // Compared bit for bit: -0 and 0 give rows of different sign.
    if (m_haveRowOffsets && std::memcmp(&dy, &m_rowOffsetsDy, sizeof dy) == 0 &&
        height == m_rowOffsetsHeight && bandTop == m_rowOffsetsTop &&
        m_rowOffsets.size() == static_cast<std::size_t>(bandRows))
        return;
    m_rowOffsets.resize(static_cast<std::size_t>(bandRows));
    m_steps.resize(static_cast<std::size_t>(bandRows));
    for (int r = 0; r < bandRows; ++r)
        m_rowOffsets[static_cast<std::size_t>(r)] = Escape::rowOffset(bandTop + r, dy, height);
    m_rowOffsetsDy = dy;
    m_rowOffsetsHeight = height;
    m_rowOffsetsTop = bandTop;
    m_haveRowOffsets = true;
}

void ColumnEscaper::start(const Escape::Column &column, int firstRow, std::int32_t limit, int bandTop,
                          int bandRows)
{
    updateRowOffsets(column.dy, column.height, bandTop, bandRows);
    m_feed.rows = bandRows;
    m_feed.cr = column.cr;
    m_feed.left = column.left;
    m_feed.top = column.top;
    m_feed.ci = m_rowOffsets.data();
    m_feed.steps = m_steps.data();
    m_feed.nextRow = std::clamp(firstRow, 0, bandRows);
    m_feed.limit = std::max<std::int32_t>(limit, 1);
    if (m_firstProofAfter == 0 || (m_proofAttempts > 0 && m_provenPixels > 0))
        m_firstProofAfter = kFirstProof;
    else if (m_proofAttempts > 0)
        m_firstProofAfter = std::min(2 * m_firstProofAfter, kLatestFirstProof);
    const bool scouting = m_firstProofAfter > kFirstProof;
    const bool attempts = m_interiorProof && (!scouting || ++m_columnsSinceScout % kScoutEvery == 0);
    const std::int32_t firstDue =
        std::min(m_firstProofAfter, std::max(kFirstProof, m_feed.limit / kLatestFirstProofShare));
    // No attempts when no pixel of the column lives long enough for one.
    m_feed.firstDueLeft =
        attempts && m_feed.limit >= firstDue + 2 * kLeastHorizon ? m_feed.limit - firstDue : -1;
    for (int k = 0; k < EscapeLanes::kLanes; ++k)
        EscapeLanes::refill(m_lanes, k, m_feed);
    m_stepsRun = 0;
    m_provenPixels = 0;
    m_proofAttempts = 0;
    m_stepsSkipped = 0;
    std::fill(std::begin(m_proofRow), std::end(m_proofRow), -1);
    updateRowsDone();
}

// The lanes' dueLeft for an attempt due after `due` steps of a pixel, or
// -1 when that is at or past the limit.
std::int32_t ColumnEscaper::dueLeftFor(std::int32_t due) const
{
    return due >= m_feed.limit ? -1 : m_feed.limit - due;
}

// Rows go to the lanes in order, so every row before the lowest one still in
// flight is final.
void ColumnEscaper::updateRowsDone()
{
    int rowsDone = m_feed.nextRow;
    for (int k = 0; k < EscapeLanes::kLanes; ++k)
        if (m_lanes.row[k] >= 0)
            rowsDone = std::min(rowsDone, m_lanes.row[k]);
    m_rowsDone = rowsDone;
}

int ColumnEscaper::advance(std::uint64_t stepBudget)
{
    const bool fast = m_path == Path::Fast && hasFastPath();
    while (m_rowsDone < m_feed.rows && stepBudget > 0) {
        const int busy = EscapeLanes::busyLanes(m_lanes);
        if (busy == 0)
            break;
        // A round is one step of every busy lane.
        const std::int32_t rounds = static_cast<std::int32_t>(std::min<std::uint64_t>(
            std::max<std::uint64_t>(stepBudget / static_cast<std::uint64_t>(busy), 1), INT32_MAX));
        const std::uint64_t steps = fast && busy == EscapeLanes::kLanes
                                        ? EscapeLanes::runX87(m_lanes, m_feed, rounds)
                                        : EscapeLanes::runPortable(m_lanes, m_feed, rounds);
        m_stepsRun += steps;
        stepBudget -= std::min(stepBudget, steps);
        if (m_feed.firstDueLeft >= 0)
            tryInteriorProofs();
        updateRowsDone();
    }
    return m_rowsDone;
}

// A lane whose pixel has run up to its next attempt tries to prove that the
// pixel never escapes; on success it ends as at the limit.
void ColumnEscaper::tryInteriorProofs()
{
    for (int k = 0; k < EscapeLanes::kLanes; ++k) {
        const int row = m_lanes.row[k];
        if (row < 0)
            continue;
        if (row != m_proofRow[k]) {
            m_proofRow[k] = row;
            m_proofGap[k] = INFINITY;
        }
        const std::int32_t stepsLeft = m_lanes.stepsLeft[k];
        if (stepsLeft > m_lanes.dueLeft[k])
            continue;
        const std::int32_t done = m_feed.limit - stepsLeft;
        // The lanes look every kCheckInterval rounds, so an attempt comes up
        // to that many steps after it is due. The next is scheduled from when
        // this one was due, so that lateness does not add up.
        const std::int32_t due = m_feed.limit - m_lanes.dueLeft[k];
        const auto dueAfter = [&](std::int32_t factor) {
            m_lanes.dueLeft[k] = due >= m_feed.limit / factor ? -1 : dueLeftFor(factor * due);
        };
        dueAfter(2);
        const std::int32_t horizon = std::max(kLeastHorizon, done / kHorizonShare);
        // Close to the limit the attempt would cost more than it saves.
        if (stepsLeft < 2 * horizon)
            continue;
        const InteriorProof::Pixel pixel{m_feed.cr, m_feed.left, m_lanes.ci[k], m_feed.top};
        const InteriorProof::Point z = InteriorProof::nextIterate(pixel, m_lanes.t1[k], m_lanes.v[k]);
        long double gap = INFINITY;
        ++m_proofAttempts;
        const InteriorProof::Verdict verdict = InteriorProof::attempt(pixel, z, horizon, &gap);
        // Settling only counts while the distance to the cycle halves.
        const bool closingIn = verdict == InteriorProof::Verdict::Settling && gap <= m_proofGap[k] / 2;
        m_proofGap[k] = gap;
        if (verdict != InteriorProof::Verdict::Proved && !closingIn)
            dueAfter(kWanderingBackOff);
        if (verdict != InteriorProof::Verdict::Proved)
            continue;
        ++m_provenPixels;
        m_stepsSkipped += static_cast<std::uint64_t>(stepsLeft);
        m_steps[static_cast<std::size_t>(row)] = Escape::kNoEscape;
        EscapeLanes::refill(m_lanes, k, m_feed);
    }
}
