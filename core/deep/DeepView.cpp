#include "deep/DeepView.h"

#include "base/Errors.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr mpfr_prec_t kOffsetSumBits = 128;

// |b - a| to 64 bits, enough to compare and to take the exponent of.
MpfrValue sideOf(const MpfrValue &a, const MpfrValue &b)
{
    MpfrValue side(64);
    mpfr_sub(side.get(), b.get(), a.get(), MPFR_RNDN);
    mpfr_abs(side.get(), side.get(), MPFR_RNDN);
    return side;
}

// The reference precision (DeepView.h) for the largest corner magnitude
// and the narrowest nonzero side, divided into pixels of at most 2^sideBits.
mpfr_prec_t referencePrecision(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top,
                               const MpfrValue &bottom, int sideBits)
{
    const MpfrValue width = sideOf(left, right), height = sideOf(top, bottom);
    MpfrValue farthest(64), deepest(64);
    mpfr_set_ld(farthest.get(), DeepView::kFarthestCorner, MPFR_RNDN);
    mpfr_set_ld(deepest.get(), DeepView::kDeepestSide, MPFR_RNDN);
    for (const MpfrValue *corner : {&left, &right, &top, &bottom})
        if (!mpfr_number_p(corner->get()) || mpfr_cmpabs(corner->get(), farthest.get()) > 0)
            throw DeepViewTooDeepError();
    const MpfrValue *narrowest = nullptr;
    for (const MpfrValue *side : {&width, &height}) {
        if (mpfr_zero_p(side->get()))
            continue;
        if (mpfr_cmp(side->get(), deepest.get()) < 0)
            throw DeepViewTooDeepError();
        if (!narrowest || mpfr_cmp(side->get(), narrowest->get()) < 0)
            narrowest = side;
    }
    mpfr_prec_t cornerBits = 0;
    mpfr_exp_t largestExponent = 3; // |v| < 2^3 = 8 covers the orbit's values
    for (const MpfrValue *corner : {&left, &right, &top, &bottom}) {
        cornerBits = std::max(cornerBits, corner->precision());
        if (!mpfr_zero_p(corner->get()))
            largestExponent = std::max(largestExponent, mpfr_get_exp(corner->get()));
    }
    // Every pixel is the same point: keep the centre exact.
    if (!narrowest)
        return cornerBits + DeepView::kPixelMarginBits + DeepView::kLimitBits;
    // A pixel is the side / width (or height), less than 2^sideBits.
    const mpfr_exp_t pixelExponent = mpfr_get_exp(narrowest->get()) - sideBits;
    return static_cast<mpfr_prec_t>(largestExponent - pixelExponent) + 1 + DeepView::kPixelMarginBits +
           DeepView::kLimitBits;
}

// (a + b) / 2 correctly rounded to the given precision: halving is exact.
MpfrValue midpoint(const MpfrValue &a, const MpfrValue &b, mpfr_prec_t precision)
{
    MpfrValue mid(precision);
    mpfr_add(mid.get(), a.get(), b.get(), MPFR_RNDN);
    mpfr_div_2ui(mid.get(), mid.get(), 1, MPFR_RNDN);
    return mid;
}

// True when the point lies in the view's rectangle (edges included), and
// on the real axis when the view reaches across it: a point the view could
// have taken alone at some precision.
bool servesAsReference(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top,
                       const MpfrValue &bottom, const MpfrValue &re, const MpfrValue &im)
{
    const auto within = [](const MpfrValue &a, const MpfrValue &b, const MpfrValue &v) {
        const bool ordered = mpfr_lessequal_p(a.get(), b.get());
        const MpfrValue &low = ordered ? a : b, &high = ordered ? b : a;
        return mpfr_lessequal_p(low.get(), v.get()) && mpfr_lessequal_p(v.get(), high.get());
    };
    const bool acrossAxis = mpfr_sgn(top.get()) * mpfr_sgn(bottom.get()) <= 0;
    return within(left, right, re) && within(top, bottom, im) && (!acrossAxis || mpfr_zero_p(im.get()));
}

// The offsets a + (k/n)(b - a) - reference for k = 0 .. n - 1, that is
// ((n - k) a + k b - n reference) / n, the sum exact and then rounded to 128
// bits before the division: off from the correctly rounded extended value
// only when the quotient lies within 2^-64 of its units of a tie.
//
// The terms hold k * v exactly (|k| <= kMaxImageSide < 2^17) at up to the
// corners' precision, some 66,000 bits for texts of 20,000 digits. One set
// of them serves the whole axis: made afresh for each of the window's 1,200
// offsets they were 48 MB of allocations for texts that long, which under
// AddressSanitizer (fresh pages for every block while freed ones wait in
// quarantine) held the window's thread for up to a second.
void fillOffsets(std::vector<long double> &offsets, const MpfrValue &a, const MpfrValue &b,
                 const MpfrValue &reference, int n)
{
    MpfrValue terms[3] = {MpfrValue(a.precision() + 17), MpfrValue(b.precision() + 17),
                          MpfrValue(reference.precision() + 17)};
    mpfr_ptr pointers[3] = {terms[0].get(), terms[1].get(), terms[2].get()};
    MpfrValue sum(kOffsetSumBits), quotient(64);
    offsets.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        mpfr_mul_si(terms[0].get(), a.get(), n - k, MPFR_RNDN);
        mpfr_mul_si(terms[1].get(), b.get(), k, MPFR_RNDN);
        mpfr_mul_si(terms[2].get(), reference.get(), -n, MPFR_RNDN);
        mpfr_sum(sum.get(), pointers, 3, MPFR_RNDN);
        mpfr_div_ui(quotient.get(), sum.get(), static_cast<unsigned long>(n), MPFR_RNDN);
        offsets.push_back(mpfr_get_ld(quotient.get(), MPFR_RNDN));
    }
}

} // namespace

DeepView::Reference DeepView::referenceOf(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top,
                                          const MpfrValue &bottom, int width, int height)
{
    // 10 bits for the window's 600 pixels, 16 for the largest picture.
    const int sideBits = std::bit_width(static_cast<unsigned>(std::max(width, height)));
    const mpfr_prec_t precision = referencePrecision(left, right, top, bottom, sideBits);
    MpfrValue im = midpoint(top, bottom, precision);
    // A view across the real axis has its reference on it: the axis's
    // pixels then have offsets of 0 in im, or as small as the corners make
    // them, rather than an offset from the centre rounded to 64 bits, which
    // would put them off the axis by far more (the needle's points are in
    // the set, those just off it escape).
    if (mpfr_sgn(top.get()) * mpfr_sgn(bottom.get()) <= 0)
        mpfr_set_zero(im.get(), 1);
    return {midpoint(left, right, precision), std::move(im), precision};
}

DeepView::DeepView(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top,
                   const MpfrValue &bottom, std::int32_t limit, std::int32_t maxStoredSteps, int width,
                   int height)
    : m_corners{left, right, top, bottom}
{
    const Reference reference = referenceOf(left, right, top, bottom, width, height);
    m_precision = reference.precision;
    m_orbit = std::make_shared<ReferenceOrbit>(reference.re, reference.im, reference.precision, limit,
                                               maxStoredSteps);
    fillOffsets(m_columnOffsets, left, right, m_orbit->pointRe(), width);
    fillOffsets(m_rowOffsets, top, bottom, m_orbit->pointIm(), height);
}

DeepView::DeepView(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top,
                   const MpfrValue &bottom, const std::shared_ptr<ReferenceOrbit> &sharedOrbit,
                   std::int32_t limit, int width, int height)
    : m_corners{left, right, top, bottom}
{
    Reference reference = referenceOf(left, right, top, bottom, width, height);
    m_precision = reference.precision;
    m_shared = sharedOrbit && sharedOrbit->precision() >= reference.precision &&
               servesAsReference(left, right, top, bottom, sharedOrbit->pointRe(), sharedOrbit->pointIm());
    if (m_shared) {
        m_orbit = sharedOrbit;
        setLimit(limit);
    } else {
        m_orbit = std::make_shared<ReferenceOrbit>(reference.re, reference.im, reference.precision, limit);
    }
    fillOffsets(m_columnOffsets, left, right, m_orbit->pointRe(), width);
    fillOffsets(m_rowOffsets, top, bottom, m_orbit->pointIm(), height);
}

DeepView::DeepView(const DeepView &other)
    : m_orbit(other.m_orbit), m_precision(other.m_precision), m_shared(other.m_shared), m_writesOrbit(false),
      m_columnOffsets(other.m_columnOffsets),
      m_rowOffsets(other.m_rowOffsets), m_corners{other.m_corners[0], other.m_corners[1], other.m_corners[2],
                                                  other.m_corners[3]}
{
}

ReferenceOrbit &DeepView::writableOrbit()
{
    if (!m_writesOrbit) {
        m_orbit = std::make_shared<ReferenceOrbit>(*m_orbit);
        m_writesOrbit = true;
    }
    return *m_orbit;
}

bool DeepView::advance(std::uint64_t stepBudget)
{
    return orbitReady() || writableOrbit().advance(stepBudget);
}

void DeepView::setLimit(std::int32_t limit)
{
    if (!covers(limit) && !(m_orbit->escaped()))
        writableOrbit().runTo(limit);
}

std::uint64_t DeepView::orbitSliceSteps() const
{
    const double bits = static_cast<double>(m_orbit->precision());
    if (bits <= 1024)
        return kOrbitSliceSteps;
    const double steps = static_cast<double>(kOrbitSliceSteps) * std::pow(1024 / bits, 1.5);
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(steps));
}
