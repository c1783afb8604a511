/*
 * Iterates a single pixel in extended precision, from the parts of c that column() and rowOffset()
 * compute once.
 */
#include "kernel/EscapeKernel.h"

namespace Escape {

Column column(int x, double dx, double dy, double left, double top, int width, int height)
{
    // The rounding to double is part of the result: without it cr, and so escape steps, could
    // differ.
    const double fx = static_cast<double>(static_cast<long double>(x) / width);
    return {static_cast<long double>(fx) * static_cast<long double>(dx), left, top, dy, height};
}

long double rowOffset(int y, double dy, int height)
{
    return (static_cast<long double>(y) / height) * static_cast<long double>(dy);
}

std::int32_t escapeStep(const Column &c, int y, std::int32_t limit)
{
    const long double ci = rowOffset(y, c.dy, c.height);
    const long double left = c.left, top = c.top;
    long double zr = 0, zi = 0;
    std::int32_t i = 0;
    for (;;) {
        const long double t1 = zr * zr - zi * zi;
        const long double t2 = (zi * 2) * zr;
        zr = (c.cr + t1) + left;
        zi = (ci + t2) + top;
        // Tested before counting: with limit 3 an escape returns 0, 1 or 2.
        if (zr * zr + zi * zi > 4)
            return i;
        ++i;
        if (i >= limit)
            return kNoEscape;
    }
}

} // namespace Escape
