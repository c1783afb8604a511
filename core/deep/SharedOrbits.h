#pragma once

#include "deep/DeepView.h"

#include <cstdint>
#include <memory>
#include <optional>

// The reference orbits that deep views at one point share, a zoom's frames:
// one for the views that take their reference off the real axis, one for
// those across it, which take it on the axis (DeepView.h). Each is the
// reference the deepest view of its kind takes alone, so it has the
// precision of every view of that kind; and it lies in every one of them
// as long as the views are nested about the point, as a zoom's frames are
// (a view it does not lie in gets an orbit of its own).
//
// Views are included first, then served; an orbit is computed once, by
// the render of the first view that needs it, and extended in place when a
// later one needs more steps. One thread uses it.
class SharedOrbits {
public:
    // Counts the view, width x height pixels, in: its kind's orbit will be
    // at least as precise as its own reference. Before the first
    // orbitFor(). Throws DeepViewTooDeepError as DeepView does.
    void include(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top, const MpfrValue &bottom,
                 int width, int height);

    // The orbit of the view's kind, made (unstarted) at the first call for
    // that kind; null when no view of its kind was included.
    std::shared_ptr<ReferenceOrbit> orbitFor(const MpfrValue &left, const MpfrValue &right,
                                             const MpfrValue &top, const MpfrValue &bottom, int width,
                                             int height, std::int32_t limit);

private:
    struct Kind {
        std::optional<DeepView::Reference> deepest;
        std::shared_ptr<ReferenceOrbit> orbit;
    };
    Kind &kindOf(const DeepView::Reference &reference)
    {
        return mpfr_zero_p(reference.im.get()) ? m_onAxis : m_offAxis;
    }

    Kind m_offAxis, m_onAxis;
};
