#pragma once

#include "engine/RenderWorkers.h"

#include <cstdint>

// A render's escape steps read as the window shows them: one job on the
// render workers and the column being shown, final row after row from the
// top. Worker threads compute the steps ahead of the display; the thread
// that reads computes too when its column is not ready, a bounded slice of
// work at a time, so that the render can let events in between, and it
// never waits for a worker past the time it gives.
//
// Made, used and destroyed on the window thread, like the job it holds.
class ColumnCursor {
public:
    using Clock = RenderWorkers::Clock;

    // Starts the job: the view's steps, to the given limit.
    ColumnCursor(RenderWorkers &workers, const RenderWorkers::View &view, std::int32_t limit);

    // Column x from row 0, with the given limit and view's values: when
    // either is not the one in force (a new limit, a deep view whose orbit
    // was extended to cover it), column x and every later one are computed
    // again with them.
    void startColumn(int x, std::int32_t limit, const RenderWorkers::View &view);

    // The column's rows from y on again, and every later column, with
    // another limit and the view that covers it: what was computed ahead
    // with the old one is dropped.
    void restartFrom(int y, std::int32_t limit, const RenderWorkers::View &view);

    // The limit the steps are computed with now.
    std::int32_t limit() const { return m_job.limit(); }

    // Returns how many rows from the top have their final step, more than
    // shown when that is possible before the given time.
    int advance(int shown, Clock::time_point until);

    // The step of row y of the column, or Escape::kNoEscape; y below what
    // advance() returned last.
    std::int32_t step(int y) const;

    int column() const { return m_x; }

    // The column's deep pixels computed again (RenderWorkers::Job::redoCount).
    RedoCount redoCount() const { return m_job.redoCount(m_x); }

private:
    RenderWorkers::Job m_job;
    int m_x = 0;
    int m_ready = 0; // what advance() returned last, for step()'s check
    // The job's deep view, to tell a new one at startColumn().
    const DeepView *m_deep;
};
