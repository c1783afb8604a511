#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// The views rendered so far, to go back and forward through as a browser
// does. It lives as long as the program and is never saved.
//
// A view is what the fields held when a render started: the four coordinate
// texts as they stood (not their values) and the iteration limit; the colour
// scheme is not part of it.
//
// record() adds a view after the current entry and makes it current. The
// entries after the current one (those going back left ahead) are dropped
// first; a view equal to the current entry is not added again and changes
// nothing, so the entries ahead stay. Beyond the capacity the oldest entry
// goes. back() and forward() make the previous or next entry current and
// return it; at either end they return nothing and change nothing.
//
// A view asked for that drew nothing (refuse()) is no entry: the picture on
// screen is still the current entry's, though the fields have moved on, so
// the next back() returns the current entry itself, and only the back()
// after it the one before.
class ViewHistory {
public:
    struct Entry {
        std::array<std::string, 4> texts; // left, right, top, bottom
        std::int32_t limit = 0;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static constexpr std::size_t kDefaultCapacity = 1000;

    // At least one entry is always kept.
    explicit ViewHistory(std::size_t capacity = kDefaultCapacity);

    void record(const Entry &view);
    // The view asked for last was not drawn. record(), and back() or
    // forward() returning an entry, end this.
    void refuse();
    std::optional<Entry> back();
    std::optional<Entry> forward();

    const std::deque<Entry> &entries() const { return m_entries; }
    // The index of the current entry; meaningless while there are none.
    std::size_t currentIndex() const { return m_current; }

private:
    std::size_t m_capacity;
    std::deque<Entry> m_entries;
    std::size_t m_current = 0;
    bool m_refused = false;
};
