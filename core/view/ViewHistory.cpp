/*
 * Keeps the rendered views in a deque with an index to the current one, which back() and forward()
 * move and record() sets to the new last entry. A pending refusal makes back() return the current
 * entry without moving.
 */
#include "view/ViewHistory.h"

#include <algorithm>
#include <utility>

ViewHistory::ViewHistory(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

void ViewHistory::record(const Entry &view)
{
    // Cleared before the equality check, so recording the current entry again also ends a refusal.
    m_refused = false;
    if (!m_entries.empty()) {
        if (m_entries[m_current] == view)
            return;
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(m_current) + 1, m_entries.end());
    }
    m_entries.push_back(view);
    if (m_entries.size() > m_capacity)
        m_entries.pop_front();
    // Cannot wrap: the capacity is at least 1, so the entry just added survives the trim.
    m_current = m_entries.size() - 1;
}

void ViewHistory::refuse()
{
    m_refused = true;
}

std::optional<ViewHistory::Entry> ViewHistory::back()
{
    if (m_entries.empty())
        return std::nullopt;
    // Back from a view that drew nothing is to the picture still on screen.
    if (std::exchange(m_refused, false))
        return m_entries[m_current];
    if (m_current == 0)
        return std::nullopt;
    return m_entries[--m_current];
}

std::optional<ViewHistory::Entry> ViewHistory::forward()
{
    // Adding 1 to the index, not subtracting from size(), keeps the test right for an empty
    // history.
    if (m_current + 1 >= m_entries.size())
        return std::nullopt;
    m_refused = false;
    return m_entries[++m_current];
}
