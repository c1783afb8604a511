#pragma once

#include "deep/DeepView.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class SkipTable;

// The deep work of the last few deep views a front-end drew, kept so that
// drawing one of them again (the draw button, Back and Forward, a limit
// raised on it) takes its reference orbit and table of jumps as they are
// instead of computing them anew: at 13,400 bits an orbit of 1,000,000
// steps takes about 46 s, and going back to its view took as long again.
//
// A view's work is fixed by its corners as read (value, sign and
// precision: the reference point and precision, the pixels' offsets and
// the points computed again all come from them) and the image's width and
// height (the offsets divide the view into them). The limit is not part of
// it: an orbit that covers a higher limit serves a lower one as it is, and
// one that falls short is extended from where it stopped on a copy
// (DeepView::setLimit). Nor is the colour scheme. Either way the orbit's
// points up to the limit are those a fresh orbit has, step for step at the
// same precision, and a pixel reads no point past its limit (its index
// along the orbit never passes its step), so the pixels' steps are those
// of a render that computes the orbit anew. A table of jumps built for a
// longer orbit may have entries near the limit that a fresh one lacks;
// wherever the error bound finds a pixel clear, its step is the exact
// orbit's all the same, and a pixel left unsure is computed again without
// the reference (DeepView.h).
//
// What is kept is only ever read by the renders that take it, never
// changed in place: a render that needs more of an orbit extends its own
// copy and keeps that in its place. The one exception is the render that
// made a view: it computes the orbit in place before any pixel reads it,
// and keeps the view from its start, so that a render nested in it (the
// draw button pressed again while the orbit runs) goes on from the steps
// computed so far. An orbit's steps stop between whole slices, and a
// stopped orbit resumes where it was (ReferenceOrbit::advance): an
// abandoned render leaves its work usable. A slice that threw is not, and
// its view is forgotten.
//
// The bound: at most maxEntries views and maxBytes bytes of orbit, table
// and offsets, the least recently used dropped first, measured whenever
// work is kept (a view still computing its orbit is measured again when it
// is done). Four views cover going back and forth over the last few steps
// of a zoom, a limit raised on one of them included. An orbit holds at
// most 2^23 points of 32 bytes (256 MiB), and its table of jumps takes a
// little more (41 MiB beside 32 at a limit of 1,000,000, DeepBench): 1 GiB
// keeps the longest orbit a view may have, with its table, and room beside
// it, and four views at a limit of 1,000,000 fit many times over, within a
// desktop's memory. Work larger than the cap alone is not kept at all.
// Dropped work lives on in a render still using it.
//
// One thread, the window's, uses a cache; nested renders on it may.
class DeepWorkCache {
public:
    static constexpr std::size_t kMaxEntries = 4;
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 30;

    // A view's work: the view with its orbit as far as it was computed,
    // and the table of jumps built for that view (null when none was).
    struct Work {
        std::shared_ptr<DeepView> view;
        std::shared_ptr<SkipTable> skipTable;
    };

    explicit DeepWorkCache(std::size_t maxEntries = kMaxEntries, std::size_t maxBytes = kMaxBytes)
        : m_maxEntries(maxEntries), m_maxBytes(maxBytes)
    {
    }

    // The work kept for the view of these corners in a width x height
    // image, now the most recently used; a null view when there is none.
    Work find(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top, const MpfrValue &bottom,
              int width, int height);

    // Keeps work.view's work, in place of what was kept for the same view,
    // as the most recently used; then drops the least recently used while
    // the bound is exceeded. Work beyond maxBytes alone is not kept, and
    // what was kept for its view is dropped.
    void keep(Work work);

    // Drops the work of this very view object, if it is kept.
    void forget(const DeepView &view);

    // MPFR steps of reference orbits that renders taking this cache
    // computed, kept work or not: what keeping saves shows here.
    std::int64_t stepsComputed() const { return m_stepsComputed; }
    void countSteps(std::int64_t steps) { m_stepsComputed += steps; }

    std::size_t size() const { return m_work.size(); }
    std::size_t storedBytes() const;
    // The bytes one view's work takes.
    static std::size_t storedBytes(const Work &work);

private:
    std::size_t m_maxEntries, m_maxBytes;
    std::vector<Work> m_work; // the most recently used first
    std::int64_t m_stepsComputed = 0;
};
