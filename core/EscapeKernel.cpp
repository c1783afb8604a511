/*
 * Runs z <- z^2 + c for a single pixel (escapeStep) or for a band of rows of one column, with
 * several rows in flight at once in lanes. start prepares the row offsets, points the feed at them
 * and loads the lanes; advance then spends a step budget and can be called again to continue.
 * Lanes may finish out of row order, so m_rowsDone reports just the leading rows that are final.
 */
#include "EscapeKernel.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Escape {

Column column(int x, double dx, double dy, double left, double top, int width, int height)
{
    // The quotient is rounded to double before the product: 200/600 keeps 53 significant bits of
    // 1/3, and using the extended quotient directly would change the low bits of cr.
    const double fx = static_cast<double>(static_cast<long double>(x) / width);
    return {static_cast<long double>(fx) * static_cast<long double>(dx), left, top, dy, height};
}

long double rowOffset(int y, double dy, int height)
{
    return (static_cast<long double>(y) / height) * static_cast<long double>(dy);
}

std::int32_t escapeStep(const Column &c, int y, std::int32_t maxIter)
{
    const long double ci = rowOffset(y, c.dy, c.height);
    const long double left = c.left, top = c.top;
    long double zr = 0, zi = 0;
    std::int32_t i = 0;
    for (;;) {
        const long double t1 = zr * zr - zi * zi;
        const long double t2 = (zi * 2) * zr;
        zr = (c.cr + t1) + left;
        zi = (ci + t2) + top;
        if (zr * zr + zi * zi > 4)
            return i;
        ++i;
        if (i >= maxIter)
            return kNoEscape;
    }
}

} // namespace Escape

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

void ColumnEscaper::start(const Escape::Column &column, int firstRow, std::int32_t maxIter, int bandTop,
                          int bandRows)
{
    updateRowOffsets(column.dy, column.height, bandTop, bandRows);
    m_feed.rows = bandRows;
    m_feed.cr = column.cr;
    m_feed.left = column.left;
    m_feed.top = column.top;
    // The feed holds raw pointers, so they are taken after updateRowOffsets, whose resize can move
    // both buffers.
    m_feed.ci = m_rowOffsets.data();
    m_feed.steps = m_steps.data();
    m_feed.nextRow = std::clamp(firstRow, 0, bandRows);
    m_feed.limit = std::max<std::int32_t>(maxIter, 1);
    for (int k = 0; k < EscapeLanes::kLanes; ++k)
        EscapeLanes::refill(m_lanes, k, m_feed);
    m_stepsRun = 0;
    updateRowsDone();
}

// Rows go to the lanes in order, so every row before the lowest one still in
// flight is final.
void ColumnEscaper::updateRowsDone()
{
    // With nextRow 10 and lanes on rows 7 and 9, the result is 7 although row 8 is already final.
    // A negative row marks a lane without a pixel.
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
        // With 1000 steps left and 4 busy lanes, rounds is 250; with 3 left it is raised to 1, so
        // a run can exceed the budget and the subtraction below is capped. The x87 loop needs
        // every lane busy, so the last rows of a band go to the portable one.
        const std::uint64_t steps = fast && busy == EscapeLanes::kLanes
                                        ? EscapeLanes::runX87(m_lanes, m_feed, rounds)
                                        : EscapeLanes::runPortable(m_lanes, m_feed, rounds);
        m_stepsRun += steps;
        stepBudget -= std::min(stepBudget, steps);
        updateRowsDone();
    }
    return m_rowsDone;
}
