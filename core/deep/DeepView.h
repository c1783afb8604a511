#pragma once

#include "base/ImageGeometry.h"
#include "deep/ReferenceOrbit.h"
#include "numeric/Extended.h"
#include "numeric/MpfrValue.h"

#include <cstdint>
#include <vector>

// A view too narrow for extended arithmetic, drawn by perturbation: every
// pixel's orbit is computed as an offset from one reference orbit computed
// in MPFR (ReferenceOrbit.h, DeepColumnEscaper.h).
//
// Pixel (x, y) of a width x height image (the window's is 600 x 600) is the
// point c = left + (x/width)(right - left) + i (top + (y/height)(bottom - top)),
// exactly, from the four corners at the
// precision they were read with. The reference point C is the view's centre
// rounded to the reference precision, or in a view across the real axis,
// the point of the axis at the centre's real part. The offsets c - C are
// computed exactly and rounded once to extended: one per column (real
// part) and one per row (imaginary part).
//
// The reference precision is the bits that separate the largest corner
// magnitude (at least 4, the size of the orbit's values) from a pixel, plus
// kPixelMarginBits below a pixel, plus kLimitBits: the orbit's roundings add
// up over its steps, each carried along as a pixel's offset is, so that
// after n steps they may be up to n times one rounding; 32 bits cover every
// limit an int32 holds, so that a raised limit needs no new precision.
//
// One thread owns the view and calls advance() and setLimit(); escapers on
// any threads read it (the orbit and the offsets) while neither runs.
class DeepView {
public:
    // The narrowest side a view may have, in magnitude (its pixels are
    // up to kMaxImageSide times smaller). Pixel offsets live in extended, whose normal range
    // ends near 3.4e-4932; this leaves room below a pixel for offsets that
    // shrink along an orbit.
    static constexpr long double kDeepestSide = 1e-4400L;
    // The largest corner magnitude: a deep view reaching beyond it has no
    // pixel near the set, and its reference point would not fit the double
    // that the orbit keeps 2 Z in.
    static constexpr long double kFarthestCorner = 1e300L;

    static constexpr mpfr_prec_t kPixelMarginBits = 64;
    static constexpr mpfr_prec_t kLimitBits = 32;

    // MPFR steps of the reference orbit per slice of the window's work at
    // precisions up to 1024 bits; above, a step costs about precision^1.5,
    // and orbitSliceSteps() shrinks the budget to match. Measured on a busy
    // shared EPYC core (DeepBench): slices of at most 3 ms from 175 to
    // 1,106 bits, and of 2 ms at 13,400 bits (43 steps).
    static constexpr std::uint64_t kOrbitSliceSteps = 2048;

    // The step budget for advance() that keeps one slice to a few
    // milliseconds at this view's precision.
    std::uint64_t orbitSliceSteps() const;

    // Throws DeepViewTooDeepError when a nonzero side is narrower than
    // kDeepestSide or a corner lies beyond kFarthestCorner. The orbit is
    // not computed yet: advance() does that. maxStoredSteps lowers the
    // orbit's cap (for tests). width and height (1 .. kMaxImageSide) are
    // the image's, which the offsets divide the view into.
    DeepView(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top, const MpfrValue &bottom,
             std::int32_t limit, std::int32_t maxStoredSteps = ReferenceOrbit::kMaxStoredSteps,
             int width = kImageSize, int height = kImageSize);

    // Computes the reference orbit in slices of at most stepBudget MPFR
    // steps; returns orbitReady(). Throws DeepLimitTooHighError (see
    // ReferenceOrbit::kMaxStoredSteps).
    bool advance(std::uint64_t stepBudget) { return m_orbit.advance(stepBudget); }

    // True when the orbit covers the view's limit. Pixels may then be
    // computed from any number of threads, with any limit up to
    // coveredLimit() (any limit when the reference escaped).
    bool orbitReady() const { return m_orbit.finished(); }

    // A new limit for the pixels to come. A higher one than the orbit
    // covers makes the orbit unready until advance() has extended it.
    void setLimit(std::int32_t limit) { m_orbit.extendTo(limit); }

    // True when pixels may use limit limit: the orbit is ready and covers it.
    bool covers(std::int32_t limit) const
    {
        return orbitReady() && (m_orbit.escaped() || limit <= m_orbit.coveredLimit());
    }

    const ReferenceOrbit &orbit() const { return m_orbit; }
    mpfr_prec_t precision() const { return m_orbit.precision(); }

    // Re(c - C) of column x and Im(c - C) of row y, rounded to extended.
    long double columnOffset(int x) const { return m_columnOffsets[static_cast<std::size_t>(x)]; }
    long double rowOffset(int y) const { return m_rowOffsets[static_cast<std::size_t>(y)]; }
    const long double *rowOffsets() const { return m_rowOffsets.data(); }

    // The corners as read: what a pixel computed again in MPFR (DeepRedo.h)
    // takes its point from.
    const MpfrValue &left() const { return m_corners[0]; }
    const MpfrValue &right() const { return m_corners[1]; }
    const MpfrValue &top() const { return m_corners[2]; }
    const MpfrValue &bottom() const { return m_corners[3]; }

    int width() const { return static_cast<int>(m_columnOffsets.size()); }
    int height() const { return static_cast<int>(m_rowOffsets.size()); }

private:
    ReferenceOrbit m_orbit;
    std::vector<long double> m_columnOffsets;
    std::vector<long double> m_rowOffsets;
    MpfrValue m_corners[4];
};
