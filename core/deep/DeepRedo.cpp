/*
 * Settles one pixel by iterating its own orbit in slices, carrying an upper bound on the
 * accumulated error beside it. start() fixes the pixel and begins the first pass; the caller then
 * repeats advance() until it returns something other than kStillRunning. Each step updates the
 * bound, moves z, and compares the distance of |z|^2 from 4 with what the bound allows. An unclear
 * comparison in the first pass restarts the pixel at doubled precision.
 */
#include "deep/DeepRedo.h"

#include "deep/MpfrStep.h"

#include "kernel/EscapeKernel.h"

#include <algorithm>

namespace {

// |re| + |im| rounded upwards, into result.
void sizeOf(mpfr_ptr result, mpfr_srcptr re, mpfr_srcptr im)
{
    mpfr_abs(result, re, MPFR_RNDU);
    if (mpfr_sgn(im) < 0)
        mpfr_sub(result, result, im, MPFR_RNDU);
    else
        mpfr_add(result, result, im, MPFR_RNDU);
}

// a + (k/n)(b - a), each step rounded to the precision of result.
void gridPoint(mpfr_ptr result, mpfr_srcptr a, mpfr_srcptr b, int k, int n)
{
    // result holds the intermediate values, so it must not be a or b. For k = 150 and n = 600 it
    // ends a quarter of the way to b.
    mpfr_sub(result, b, a, MPFR_RNDN);
    mpfr_mul_si(result, result, k, MPFR_RNDN);
    mpfr_div_si(result, result, n, MPFR_RNDN);
    mpfr_add(result, result, a, MPFR_RNDN);
}

// |b - a| rounded upwards, added to result.
void addSide(mpfr_ptr result, mpfr_srcptr a, mpfr_srcptr b)
{
    MpfrValue side(64);
    // Rounding away from zero keeps the magnitude an upper bound whichever sign b - a has.
    mpfr_sub(side.get(), b, a, MPFR_RNDA);
    mpfr_abs(side.get(), side.get(), MPFR_RNDU);
    mpfr_add(result, result, side.get(), MPFR_RNDU);
}

} // namespace

void DeepRedo::start(const DeepView &view, int x, int y, std::int32_t limit)
{
    m_view = &view;
    m_x = x;
    m_y = y;
    m_limit = std::max<std::int32_t>(limit, 1);
    m_lastPass = false;
    m_tie = false;
    m_stepsRun = 0;
    startPass(view.precision());
}

void DeepRedo::startPass(mpfr_prec_t precision)
{
    // mpfr_set_prec discards the old value, so each number is set anew below, except m_t, which is
    // only scratch.
    for (MpfrValue *value : {&m_cr, &m_ci, &m_zr, &m_zi, &m_zr2, &m_zi2, &m_square, &m_t})
        mpfr_set_prec(value->get(), precision);
    const DeepView &v = *m_view;
    gridPoint(m_cr.get(), v.left().get(), v.right().get(), m_x, v.width());
    gridPoint(m_ci.get(), v.top().get(), v.bottom().get(), m_y, v.height());
    for (MpfrValue *value : {&m_zr, &m_zi, &m_zr2, &m_zi2, &m_square})
        mpfr_set_zero(value->get(), 1);
    // z_0 = 0 is exact, so the first step leaves an error of just 2^(4-q) |c|_1.
    mpfr_set_zero(m_error.get(), 1);
    mpfr_set_zero(m_size.get(), 1);
    sizeOf(m_pointSize.get(), m_cr.get(), m_ci.get());
    addSide(m_pointSize.get(), v.left().get(), v.right().get());
    addSide(m_pointSize.get(), v.top().get(), v.bottom().get());
    m_i = 0;
}

std::int32_t DeepRedo::advance(std::uint64_t maxSteps)
{
    const mpfr_prec_t q = m_cr.precision();
    const long q32 = static_cast<long>(q);
    for (std::uint64_t steps = 0; steps < maxSteps; ++steps) {
        // The bound's step from z_n (m_size >= |z_n|, m_sizeSquare >= its
        // square, both of the previous step).
        mpfr_mul_2ui(m_margin.get(), m_size.get(), 1, MPFR_RNDU);
        // This must precede the orbit step: m_size still belongs to z_n, and the growth uses the
        // old error twice.
        mpfr_add(m_margin.get(), m_margin.get(), m_error.get(), MPFR_RNDU);
        mpfr_mul(m_error.get(), m_error.get(), m_margin.get(), MPFR_RNDU);
        mpfr_mul(m_local.get(), m_size.get(), m_size.get(), MPFR_RNDU);
        mpfr_add(m_local.get(), m_local.get(), m_pointSize.get(), MPFR_RNDU);
        mpfr_mul_2si(m_local.get(), m_local.get(), 4 - q32, MPFR_RNDU);
        mpfr_add(m_error.get(), m_error.get(), m_local.get(), MPFR_RNDU);
        mpfrMandelbrotStep(m_zr.get(), m_zi.get(), m_zr2.get(), m_zi2.get(), m_square.get(), m_t.get(),
                           m_cr.get(), m_ci.get());
        ++m_stepsRun;
        const bool escaped = mpfr_cmp_ui(m_square.get(), 4) > 0;

        // g = sqrt(|z|^2 (1 + 2^(2-q))), the margin and the decision.
        mpfr_mul_2si(m_sizeSquare.get(), m_square.get(), 2 - q32, MPFR_RNDU);
        mpfr_add(m_sizeSquare.get(), m_sizeSquare.get(), m_square.get(), MPFR_RNDU);
        mpfr_sqrt(m_size.get(), m_sizeSquare.get(), MPFR_RNDU);
        mpfr_mul_2ui(m_margin.get(), m_size.get(), 1, MPFR_RNDU);
        mpfr_add(m_margin.get(), m_margin.get(), m_error.get(), MPFR_RNDU);
        mpfr_mul(m_margin.get(), m_margin.get(), m_error.get(), MPFR_RNDU);
        mpfr_mul_2si(m_local.get(), m_square.get(), 2 - q32, MPFR_RNDU);
        mpfr_add(m_margin.get(), m_margin.get(), m_local.get(), MPFR_RNDU);
        // Rounding towards zero never overstates the distance from 4, so a close decision cannot
        // pass as clear.
        mpfr_sub_ui(m_excess.get(), m_square.get(), 4, MPFR_RNDZ);
        mpfr_abs(m_excess.get(), m_excess.get(), MPFR_RNDZ);
        // Equality counts as open, and so does a NaN, for which mpfr_cmp returns 0.
        if (!(mpfr_cmp(m_excess.get(), m_margin.get()) > 0)) {
            if (!m_lastPass) {
                m_lastPass = true;
                // The new pass begins again at z_0 with m_i = 0, and the slice ends here even if
                // steps remain.
                startPass(2 * q);
                return kStillRunning;
            }
            // The flag stays set until start(), even when later steps are clear.
            m_tie = true;
        }
        // m_i is not yet incremented, so an escape at z_1 returns 0; with a limit of 3, the
        // results 0 to 2 are possible.
        if (escaped)
            return m_i;
        if (++m_i >= m_limit)
            return Escape::kNoEscape;
    }
    return kStillRunning;
}
