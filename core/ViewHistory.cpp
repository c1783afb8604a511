/*
 * Keeps visited views in a bounded list with a cursor: recording cuts off whatever lies ahead of
 * it, while back and forward only move it.
 */
#include "ViewHistory.h"

#include <algorithm>

ViewHistory::ViewHistory(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

void ViewHistory::record(const Entry &view)
{
    if (!m_entries.empty()) {
        if (m_entries[m_current] == view)
            return;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_entries.end());
    }
    m_entries.push_back(view);
    // One removal is enough, as each call adds one entry; it shifts the indices, so the cursor is
    // set afterwards.
    if (m_entries.size() > m_capacity)
        m_entries.pop_front();
    m_current = m_entries.size() - 1;
}

std::optional<ViewHistory::Entry> ViewHistory::back()
{
    if (m_entries.empty() || m_current == 0)
        return std::nullopt;
    return m_entries[--m_current];
}

std::optional<ViewHistory::Entry> ViewHistory::forward()
{
    if (m_current + 1 >= m_entries.size())
        return std::nullopt;
    return m_entries[++m_current];
}
