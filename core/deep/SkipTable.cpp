#include "deep/SkipTable.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long double kBoundSlack = 1 + 0x1p-58L;
constexpr long double kRadiusCut = 1 - 0x1p-50L;

long double modulus(long double re, long double im)
{
    return std::sqrt(re * re + im * im);
}

bool isFinite(const SkipTable::Jump &jump)
{
    for (long double value : {jump.ar, jump.ai, jump.br, jump.bi, jump.radius, jump.aUp, jump.aError,
                              jump.bError, jump.e2, jump.e1, jump.e0})
        if (!std::isfinite(value))
            return false;
    return true;
}

} // namespace

SkipTable::SkipTable(const DeepView &view, long double smallness, long double errorShare)
    : m_view(&view), m_smallness(smallness), m_errorShare(errorShare), m_lastIndex(view.orbit().lastIndex())
{
    long double column = 0, row = 0;
    for (int x = 0; x < view.width(); ++x)
        column = std::max(column, std::fabs(view.columnOffset(x)));
    for (int y = 0; y < view.height(); ++y)
        row = std::max(row, std::fabs(view.rowOffset(y)));
    // |dc| <= |dc'|_1 (1 + 2^-63), dc' the offsets as rounded.
    m_offsetBound = (column + row) * (1 + 0x1p-60L);
    const long double unit = std::ldexp(1.0L, -static_cast<int>(view.precision()));
    const long double size = std::fabs(mpfr_get_ld(view.orbit().pointRe().get(), MPFR_RNDA)) +
                             std::fabs(mpfr_get_ld(view.orbit().pointIm().get(), MPFR_RNDA));
    m_defect = 8 * unit * (16 + size);
    m_finished = m_lastIndex < 2 + (std::int32_t{1} << kFirstLevel);
}

SkipTable::Jump SkipTable::singleStep(std::int32_t m) const
{
    const ReferenceOrbit::Point *orbit = m_view->orbit().points();
    Jump step;
    step.ar = orbit[m].twiceRe;
    step.ai = orbit[m].twiceIm;
    step.br = 1;
    const long double w = modulus(step.ar, step.ai);
    step.aError = 0x1p-52L * w;
    step.aUp = w * (1 + 0x1p-62L) + step.aError;
    step.e2 = 1;
    step.e0 = m_defect;
    const long double next = modulus(orbit[m + 1].twiceRe, orbit[m + 1].twiceIm) / 2;
    const long double room = std::min(2 - next * (1 + 0x1p-50L), next * (1 - 0x1p-50L) / 2) * kRadiusCut;
    const long double smallRadius = m_smallness * w * kRadiusCut;
    const long double guardRadius =
        (room - m_offsetBound - m_defect) / ((step.aUp + m_smallness * w) * (1 + 0x1p-60L));
    step.radius = std::max(0.0L, std::min(smallRadius, guardRadius) * kRadiusCut);
    return step;
}

SkipTable::Jump SkipTable::merge(const Jump &x, const Jump &y) const
{
    Jump xy;
    if (!(x.radius > 0 && y.radius > 0))
        return xy;
    xy.ar = y.ar * x.ar - y.ai * x.ai;
    xy.ai = y.ar * x.ai + y.ai * x.ar;
    xy.br = (y.ar * x.br - y.ai * x.bi) + y.br;
    xy.bi = (y.ar * x.bi + y.ai * x.br) + y.bi;
    const long double bUpX = modulus(x.br, x.bi) * (1 + 0x1p-62L) + x.bError;
    const long double bUpY = modulus(y.br, y.bi) * (1 + 0x1p-62L) + y.bError;
    xy.aError = (y.aError * x.aUp + y.aUp * x.aError + 0x1p-62L * y.aUp * x.aUp) * kBoundSlack;
    xy.bError =
        (y.aError * bUpX + y.aUp * x.bError + 0x1p-62L * (y.aUp * bUpX + bUpY) + y.bError) * kBoundSlack;
    xy.aUp = modulus(xy.ar, xy.ai) * (1 + 0x1p-62L) + xy.aError;

    // |delta_mid| <= V_x(rho) = p2 rho^2 + p1 rho + p0.
    const long double p2 = x.e2, p1 = x.aUp + x.e1, p0 = (bUpX * m_offsetBound + x.e0) * kBoundSlack;
    const long double room = y.radius - p0;
    if (!(room > 0))
        return Jump{};
    // The positive root of p2 rho^2 + p1 rho = room, in the form without
    // cancellation.
    const long double root = 2 * room / (p1 + std::sqrt(p1 * p1 + 4 * p2 * room));
    const long double r = std::min(x.radius, root * kRadiusCut);
    xy.radius = r;
    // V^2 <= q2 rho^2 + q1 rho + q0 for rho <= r.
    const long double q2 = p2 * p2 * r * r + 2 * p2 * p1 * r + p1 * p1 + 2 * p2 * p0;
    const long double q1 = 2 * p1 * p0, q0 = p0 * p0;
    xy.e2 = (y.aUp * x.e2 + y.e2 * q2 + y.e1 * p2) * kBoundSlack;
    xy.e1 = (y.aUp * x.e1 + y.e2 * q1 + y.e1 * p1) * kBoundSlack;
    xy.e0 = (y.aUp * x.e0 + y.e2 * q0 + y.e1 * p0 + y.e0) * kBoundSlack;
    if (!(r > 0) || !isFinite(xy))
        return Jump{};
    return xy;
}

bool SkipTable::advance(std::uint64_t budget)
{
    budget = std::max<std::uint64_t>(budget, 1);
    const std::uint64_t stop = m_mergesRun + budget;
    constexpr std::int32_t kSteps = std::int32_t{1} << kFirstLevel;
    while (!m_finished && m_mergesRun < stop) {
        if (m_levels.empty() || m_next >= m_levelSize) {
            // The level is complete: drop it when it holds no jump that a
            // pixel could take (no higher one would), else open the next.
            if (!m_levels.empty() && !m_levelTakesPixels) {
                m_levels.pop_back();
                m_finished = true;
                break;
            }
            const int level = kFirstLevel + levels();
            m_levelSize = level < 31 ? (m_lastIndex - 2) >> level : 0;
            if (m_levelSize <= 0) {
                m_finished = true;
                break;
            }
            // Reserved, not filled: its pages are touched as the slices
            // fill them, so that no slice clears a whole level.
            m_levels.emplace_back().reserve(static_cast<std::size_t>(m_levelSize));
            m_next = 0;
            m_levelTakesPixels = false;
        }
        std::vector<Jump> &level = m_levels.back();
        if (levels() == 1) {
            const std::int32_t m = 1 + static_cast<std::int32_t>(m_next) * kSteps;
            Jump jump = singleStep(m);
            for (std::int32_t k = 1; k < kSteps; ++k)
                jump = merge(jump, singleStep(m + k));
            level.push_back(jump);
            m_mergesRun += kSteps - 1;
        } else {
            const std::vector<Jump> &below = m_levels[m_levels.size() - 2];
            level.push_back(merge(below[static_cast<std::size_t>(2 * m_next)],
                                  below[static_cast<std::size_t>(2 * m_next + 1)]));
            ++m_mergesRun;
        }
        m_levelTakesPixels |= level.back().radius > 0;
        ++m_next;
    }
    return m_finished;
}

std::size_t SkipTable::storedBytes() const
{
    std::size_t bytes = 0;
    for (const std::vector<Jump> &level : m_levels)
        bytes += level.capacity() * sizeof(Jump);
    return bytes;
}
