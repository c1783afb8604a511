/*
 * Computes the expected picture one pixel at a time, and finds where another image departs from
 * it. Both image functions go through referencePixel, so they share one definition of a pixel.
 */
#include "ReferenceRender.h"

#include <cstdlib>

QRgb referencePixel(const ReferenceView &v, int x, int y)
{
    // The roundings to double are part of the result: x / 600 is rounded while y / 600 below stays
    // long double, and changing either can alter the last bits.
    const double dx = static_cast<double>(v.right - v.left);
    const double dy = static_cast<double>(v.bottom - v.top);
    const double left = static_cast<double>(v.left);
    const double top = static_cast<double>(v.top);
    const double fx = static_cast<double>(static_cast<long double>(x) / 600);
    long double zr = 0, zi = 0;
    std::int32_t i = 0;
    do {
        const long double t1 = zr * zr - zi * zi;
        const long double t2 = (zi * 2) * zr;
        zr = (static_cast<long double>(fx) * dx + t1) + left;
        zi = ((static_cast<long double>(y) / 600) * dy + t2) + top;
        if (zr * zr + zi * zi > 4) {
            // With maxIter 100, k is 255 / 100 = 2; an escape at i = 10 gives product 20, c1 = 20,
            // c2 = |40 - 255| = 215 and 255 - c1 = 235. The view's r, g and b pick from these as
            // indices 0 to 3, where 0 is a dark channel.
            const std::int32_t divisor = v.maxIter <= 255 ? v.maxIter : v.maxIter % 255;
            const std::int64_t k = 255 / divisor;
            const std::int64_t product = k * i;
            const int c1 = static_cast<int>(((product % 256) + 256) % 256);
            const int c2 = static_cast<int>(std::llabs(2 * product - 255) % 256);
            const int channels[4] = {0, c1, c2, 255 - c1};
            return qRgb(channels[v.r], channels[v.g], channels[v.b]);
        }
        ++i;
    } while (i < v.maxIter);
    return qRgb(0, 0, 0);
}

QImage referenceImage(const ReferenceView &view)
{
    QImage image(600, 600, QImage::Format_RGB32);
    for (int x = 0; x < 600; ++x)
        for (int y = 0; y < 600; ++y)
            image.setPixel(x, y, referencePixel(view, x, y));
    return image;
}

QPoint firstDifference(const QImage &image, const ReferenceView &view)
{
    // Columns are searched first, so the result has the smallest differing x, then the smallest y.
    for (int x = 0; x < 600; ++x)
        for (int y = 0; y < 600; ++y)
            if (image.pixel(x, y) != referencePixel(view, x, y))
                return {x, y};
    return {-1, -1};
}
