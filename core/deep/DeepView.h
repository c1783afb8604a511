#pragma once

#include "base/ImageGeometry.h"
#include "deep/ReferenceOrbit.h"
#include "numeric/Extended.h"
#include "numeric/MpfrValue.h"

#include <cstdint>
#include <memory>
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
// Views that look at the same point from different depths, a zoom's
// frames, may share one orbit computed at the deepest one's precision
// (the second constructor). Their pictures are those they have alone:
//  - A pixel whose every escape decision the error bound finds clear
//    (DeepCertainty.h) has the exact orbit's escape step of its point c,
//    which the corners fix; the reference it was computed from is gone
//    from the result. A finer orbit's roundings are only smaller than the
//    bound allows for: it takes the view's own precision (precision()),
//    as it does alone.
//  - A pixel left unsure is computed again from the corners at the view's
//    own precision and twice it (DeepRedo.h), which never reads the
//    reference: the same computation whichever orbit the view has.
// So the two pictures can differ only at a pixel that one of them finds
// clear and the other redoes, and whose redo decides a step as a tie
// (DeepRedo::decidedAsTie) otherwise than the exact orbit. An exact tie
// (|z_n| = 2 exactly) is clear in neither, so both redo it alike; a near
// one needs |z_n|^2 - 4 within the second pass's margin, some 2^-2p of 4.
// A path that keeps results it has not certified (DeepColumnEscaper's
// Fast, until its loops carry the bound) gives the exact step only where
// the portable path would find the pixel clear under both references.
//
// One thread owns the view and calls advance() and setLimit(); escapers on
// any threads read it (the orbit and the offsets) while neither runs. A
// view advances a shared orbit in place, so that the next view finds it
// computed: views sharing one are computed one after another on one
// thread. A copy of a view shares its orbit until it needs more of it, and
// then computes on a copy of its own, while the original is still read.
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

    // The reference a view takes alone: its point C (the centre rounded
    // to the precision, or on the real axis) and the precision.
    struct Reference {
        MpfrValue re, im;
        mpfr_prec_t precision;
    };
    // Throws DeepViewTooDeepError as the constructor does.
    static Reference referenceOf(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top,
                                 const MpfrValue &bottom, int width = kImageSize, int height = kImageSize);

    // Throws DeepViewTooDeepError when a nonzero side is narrower than
    // kDeepestSide or a corner lies beyond kFarthestCorner. The orbit is
    // not computed yet: advance() does that. maxStoredSteps lowers the
    // orbit's cap (for tests). width and height (1 .. kMaxImageSide) are
    // the image's, which the offsets divide the view into.
    DeepView(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top, const MpfrValue &bottom,
             std::int32_t limit, std::int32_t maxStoredSteps = ReferenceOrbit::kMaxStoredSteps,
             int width = kImageSize, int height = kImageSize);

    // The same view with the shared orbit, extended to limit (by advance())
    // when it falls short, if the orbit serves it: its point lies in the
    // view, on the real axis for a view across it (see above), and its
    // precision is at least the view's own. Otherwise (or when the orbit
    // is null) the view has one of its own, as the first constructor
    // gives it. The orbit may be unstarted (Z_0 only); whoever holds it
    // may give it to the next view.
    DeepView(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top, const MpfrValue &bottom,
             const std::shared_ptr<ReferenceOrbit> &sharedOrbit, std::int32_t limit, int width, int height);

    DeepView(const DeepView &other);
    DeepView(DeepView &&) = default;
    DeepView &operator=(const DeepView &) = delete;

    // Computes the reference orbit in slices of at most stepBudget MPFR
    // steps; returns orbitReady(). Throws DeepLimitTooHighError (see
    // ReferenceOrbit::kMaxStoredSteps).
    bool advance(std::uint64_t stepBudget);

    // True when the orbit covers the view's limit. Pixels may then be
    // computed from any number of threads, with any limit up to
    // coveredLimit() (any limit when the reference escaped).
    bool orbitReady() const { return m_orbit->finished(); }

    // A new limit for the pixels to come. A higher one than the orbit
    // covers makes the orbit unready until advance() has extended it. An
    // unfinished orbit runs to this limit from now, and is ready at once
    // when its points reach it (ReferenceOrbit::runTo).
    void setLimit(std::int32_t limit);

    // True when pixels may use limit limit: the orbit is ready and covers it.
    bool covers(std::int32_t limit) const
    {
        return orbitReady() && (m_orbit->escaped() || limit <= m_orbit->coveredLimit());
    }

    const ReferenceOrbit &orbit() const { return *m_orbit; }
    // True when the view took the orbit it was given.
    bool sharesOrbit() const { return m_shared; }

    // The precision the view's pixels are judged and computed again at:
    // the reference precision it takes alone, also when its orbit is a
    // finer one (whose roundings are then below what the bound allows for).
    mpfr_prec_t precision() const { return m_precision; }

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
    // The orbit, about to change: a copy of its own first unless this view
    // is the one that advances it.
    ReferenceOrbit &writableOrbit();

    std::shared_ptr<ReferenceOrbit> m_orbit;
    mpfr_prec_t m_precision = 0;
    bool m_shared = false;
    // False while the orbit is another view's to advance (this view being
    // its copy): a change then makes a copy of the orbit first.
    bool m_writesOrbit = true;
    std::vector<long double> m_columnOffsets;
    std::vector<long double> m_rowOffsets;
    MpfrValue m_corners[4];
};
