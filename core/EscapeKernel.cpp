#include "EscapeKernel.h"

#include <algorithm>

namespace Escape {

Column column(int x, double dx, double dy, double left, double top)
{
    const double fx = static_cast<double>(static_cast<long double>(x) / 600.0L);
    return {static_cast<long double>(fx) * static_cast<long double>(dx), left, top, dy};
}

long double rowOffset(int y, double dy)
{
    return (static_cast<long double>(y) / 600.0L) * static_cast<long double>(dy);
}

std::int32_t escapeStep(const Column &c, int y, std::int32_t maxIter)
{
    const long double ci = rowOffset(y, c.dy);
    const long double left = c.left, top = c.top;
    long double zr = 0, zi = 0;
    std::int32_t i = 0;
    for (;;) {
        const long double t1 = zr * zr - zi * zi;
        const long double t2 = (zi * 2) * zr;
        zr = (c.cr + t1) + left;
        zi = (ci + t2) + top;
        if (zr * zr + zi * zi > 4)
            return i;
        ++i;
        if (i >= maxIter)
            return kNoEscape;
    }
}

} // namespace Escape

void ColumnEscaper::start(const Escape::Column &column, int firstRow, std::int32_t maxIter)
{
    m_column = column;
    m_limit = std::max<std::int32_t>(maxIter, 1);
    m_rowsDone = firstRow;
    m_stepsRun = 0;
    m_inPixel = false;
}

int ColumnEscaper::advance(std::uint64_t stepBudget)
{
    const long double cr = m_column.cr, left = m_column.left, top = m_column.top;
    while (m_rowsDone < Escape::kImageSize && stepBudget > 0) {
        if (!m_inPixel) {
            m_zr = 0;
            m_zi = 0;
            m_i = 0;
            m_ci = Escape::rowOffset(m_rowsDone, m_column.dy);
            m_inPixel = true;
        }
        const std::uint64_t remaining = static_cast<std::uint64_t>(m_limit - m_i);
        const std::int32_t slice = static_cast<std::int32_t>(std::min(remaining, stepBudget));
        const std::int32_t end = m_i + slice;
        long double zr = m_zr, zi = m_zi;
        const long double ci = m_ci;
        std::int32_t i = m_i;
        std::int32_t result = Escape::kNoEscape;
        bool escaped = false;
        while (i < end) {
            const long double t1 = zr * zr - zi * zi;
            const long double t2 = (zi * 2) * zr;
            zr = (cr + t1) + left;
            zi = (ci + t2) + top;
            if (zr * zr + zi * zi > 4) {
                result = i;
                escaped = true;
                ++i;
                break;
            }
            ++i;
        }
        const std::uint64_t ran = static_cast<std::uint64_t>(i - m_i);
        m_stepsRun += ran;
        stepBudget -= std::min(stepBudget, ran);
        if (escaped || i >= m_limit) {
            m_steps[static_cast<std::size_t>(m_rowsDone)] = result;
            ++m_rowsDone;
            m_inPixel = false;
        } else {
            m_zr = zr;
            m_zi = zi;
            m_i = i;
        }
    }
    return m_rowsDone;
}
