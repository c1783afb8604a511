#include "deep/ReferenceOrbit.h"

#include "base/Errors.h"
#include "deep/MpfrStep.h"

#include <algorithm>
#include <cmath>

namespace {

// sqrt(re^2 + im^2) in doubles is within 2^-51 of |re + i im| where no
// square is subnormal, and within 2^-537 where one is: 2^-536 covers that.
double twiceModulusBound(double twiceRe, double twiceIm)
{
    return std::sqrt(twiceRe * twiceRe + twiceIm * twiceIm) + 0x1p-536;
}

} // namespace

ReferenceOrbit::ReferenceOrbit(const MpfrValue &re, const MpfrValue &im, mpfr_prec_t precision,
                               std::int32_t limit, std::int32_t maxStoredSteps)
    : m_cr(re), m_ci(im), m_zr(precision), m_zi(precision), m_zr2(precision), m_zi2(precision),
      m_t(precision), m_limit(std::max<std::int32_t>(limit, 1)),
      m_maxStoredSteps(std::clamp<std::int32_t>(maxStoredSteps, 2, kMaxStoredSteps))
{
    mpfr_set_zero(m_zr.get(), 1);
    mpfr_set_zero(m_zi.get(), 1);
    mpfr_set_zero(m_zr2.get(), 1);
    mpfr_set_zero(m_zi2.get(), 1);
    // Room for the whole orbit up to a modest size; beyond it the vector
    // grows as the orbit does, so that an early escape costs little.
    m_points.reserve(static_cast<std::size_t>(std::min<std::int32_t>(m_limit, 1 << 16)) + 1);
    m_points.push_back({0, 0, -4});
    m_twiceModuli.reserve(m_points.capacity());
    m_twiceModuli.push_back(twiceModulusBound(0, 0));
}

void ReferenceOrbit::runTo(std::int32_t limit)
{
    m_limit = std::max<std::int32_t>(limit, 1);
}

bool ReferenceOrbit::advance(std::uint64_t stepBudget)
{
    stepBudget = std::max<std::uint64_t>(stepBudget, 1);
    while (!finished() && stepBudget-- > 0) {
        if (m_steps + 1 >= m_maxStoredSteps)
            throw DeepLimitTooHighError();
        // Z <- Z^2 + C: re = zr^2 - zi^2 + cr, im = 2 zr zi + ci, each
        // operation rounded to the orbit's precision; zr^2 and zi^2 are
        // those of the previous step.
        mpfrMandelbrotStep(m_zr.get(), m_zi.get(), m_zr2.get(), m_zi2.get(), m_t.get(), m_t.get(), m_cr.get(),
                           m_ci.get());
        m_escaped = mpfr_cmp_ui(m_t.get(), kEndRadius * kEndRadius) > 0;
        mpfr_sub_ui(m_t.get(), m_t.get(), 4, MPFR_RNDN);
        const Point z{2 * mpfr_get_d(m_zr.get(), MPFR_RNDN), 2 * mpfr_get_d(m_zi.get(), MPFR_RNDN),
                      mpfr_get_ld(m_t.get(), MPFR_RNDN)};
        m_points.push_back(z);
        m_twiceModuli.push_back(twiceModulusBound(z.twiceRe, z.twiceIm));
        ++m_steps;
    }
    return finished();
}
