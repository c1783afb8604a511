/*
 * Passes one column's reads on to the worker job and tracks in m_ready how many top rows step()
 * may read: advance() sets it, a new column zeroes it and a restart can only lower it.
 */
#include "engine/ColumnCursor.h"

#include <algorithm>
#include <cassert>

ColumnCursor::ColumnCursor(RenderWorkers &workers, const RenderWorkers::View &view, std::int32_t limit)
    : m_job(workers, view, limit), m_deep(view.deep.get())
{
}

void ColumnCursor::startColumn(int x, std::int32_t limit, const RenderWorkers::View &view)
{
    // Set before the restart below, which takes m_x as the first column to recompute.
    m_x = x;
    m_ready = 0;
    if (limit != m_job.limit() || view.deep.get() != m_deep)
        restartFrom(0, limit, view);
}

void ColumnCursor::restartFrom(int y, std::int32_t limit, const RenderWorkers::View &view)
{
    m_job.changeLimit(m_x, y, limit, view);
    m_deep = view.deep.get();
    // Rows above y stay readable: with 40 ready, a restart at row 25 leaves 25.
    m_ready = std::min(m_ready, y);
}

int ColumnCursor::advance(int shown, Clock::time_point until)
{
    m_ready = m_job.rowsReady(m_x, shown, until);
    return m_ready;
}

std::int32_t ColumnCursor::step(int y) const
{
    // Rows at or past m_ready may still be written by a worker.
    assert(y < m_ready);
    return m_job.step(m_x, y);
}
