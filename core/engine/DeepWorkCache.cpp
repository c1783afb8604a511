#include "engine/DeepWorkCache.h"

#include "deep/SkipTable.h"

#include <algorithm>
#include <numeric>

namespace {

// Equal as read: the same number at the same precision, and the same sign
// of zero, which mpfr_equal_p does not tell apart: the key is exact about
// what it compares rather than resting on an argument that a zero's sign
// never reaches a pixel.
bool sameCorner(const MpfrValue &a, const MpfrValue &b)
{
    return a.precision() == b.precision() && mpfr_equal_p(a.get(), b.get()) &&
           mpfr_signbit(a.get()) == mpfr_signbit(b.get());
}

} // namespace

DeepWorkCache::Work DeepWorkCache::find(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top,
                                        const MpfrValue &bottom, int width, int height)
{
    const auto found = std::find_if(m_work.begin(), m_work.end(), [&](const Work &work) {
        const DeepView &view = *work.view;
        return view.width() == width && view.height() == height && sameCorner(view.left(), left) &&
               sameCorner(view.right(), right) && sameCorner(view.top(), top) &&
               sameCorner(view.bottom(), bottom);
    });
    if (found == m_work.end())
        return {};
    std::rotate(m_work.begin(), found, found + 1);
    return m_work.front();
}

void DeepWorkCache::keep(Work work)
{
    const DeepView &view = *work.view;
    // What was kept for the same view gives way, found as a render would.
    const bool keptBefore =
        find(view.left(), view.right(), view.top(), view.bottom(), view.width(), view.height()).view !=
        nullptr;
    // Work beyond the cap alone would only push the others out before it
    // went itself.
    if (storedBytes(work) > m_maxBytes) {
        if (keptBefore)
            m_work.erase(m_work.begin());
        return;
    }
    if (keptBefore)
        m_work.front() = std::move(work);
    else
        m_work.insert(m_work.begin(), std::move(work));
    while (m_work.size() > m_maxEntries || storedBytes() > m_maxBytes)
        m_work.pop_back();
}

void DeepWorkCache::forget(const DeepView &view)
{
    std::erase_if(m_work, [&](const Work &work) { return work.view.get() == &view; });
}

std::size_t DeepWorkCache::storedBytes(const Work &work)
{
    const DeepView &view = *work.view;
    const std::size_t offsets = static_cast<std::size_t>(view.width() + view.height()) * sizeof(long double);
    return view.orbit().storedBytes() + offsets + (work.skipTable ? work.skipTable->storedBytes() : 0);
}

std::size_t DeepWorkCache::storedBytes() const
{
    return std::accumulate(m_work.begin(), m_work.end(), std::size_t{0},
                           [](std::size_t sum, const Work &work) { return sum + storedBytes(work); });
}
