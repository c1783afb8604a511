/*
 * Computes escape steps and colours one pixel at a time, as the expected values for checks of a
 * faster renderer. Coordinates are first reduced to a grid of doubles, stepAt iterates a pixel's
 * point in long double, and colourOf turns the step into a colour. The single-pixel, column and
 * image functions all go through stepAt, so they agree with one another.
 */
#include "ReferenceRender.h"

#include <cstdlib>

namespace {

constexpr int kSize = 600;

// The column fraction is rounded to double here, while stepAt keeps the row fraction in long
// double. Treating both alike could change the low bits.
double columnFraction(int x, int width)
{
    return static_cast<double>(static_cast<long double>(x) / width);
}

// The escape-time loop as a render describes it, for one pixel of the column
// whose fraction is fx, in an image height rows high.
std::int32_t stepAt(const ReferenceGrid &g, double fx, int y, std::int32_t limit, int height = kSize)
{
    long double zr = 0, zi = 0;
    std::int32_t i = 0;
    do {
        const long double t1 = zr * zr - zi * zi;
        const long double t2 = (zi * 2) * zr;
        // t1 and t2 are both taken before zr changes. The order of the additions decides the
        // rounding, so regrouping them could break bit-for-bit checks.
        zr = (static_cast<long double>(fx) * g.dx + t1) + g.left;
        zi = ((static_cast<long double>(y) / height) * g.dy + t2) + g.top;
        if (zr * zr + zi * zi > 4)
            return i;
        ++i;
    } while (i < limit);
    return kReferenceNoEscape;
}

// The colour of escape step i, in 64-bit arithmetic where the program's
// wraps around in 32 bits: the low bytes are the same.
QRgb colourOf(const ReferenceView &v, std::int32_t i)
{
    const std::int32_t divisor = v.limit <= 255 ? v.limit : v.limit % 255;
    // A remainder of 0 colours as 255 div 255 would.
    const std::int64_t k = divisor == 0 ? 1 : 255 / divisor;
    // With limit 30, k is 255 / 30 = 8. Step 5 gives product 40, so c1 = 40, c2 = |80 - 255| = 175
    // and the last channel is 215.
    const std::int64_t product = k * i;
    // The second remainder brings a negative product, which a negative limit gives, into 0..255.
    const int c1 = static_cast<int>(((product % 256) + 256) % 256);
    const int c2 = static_cast<int>(std::llabs(2 * product - 255) % 256);
    const int channels[4] = {0, c1, c2, 255 - c1};
    return qRgb(channels[v.r], channels[v.g], channels[v.b]);
}

} // namespace

ReferenceGrid referenceGridOf(long double left, long double right, long double top, long double bottom)
{
    return {static_cast<double>(right - left), static_cast<double>(bottom - top), static_cast<double>(left),
            static_cast<double>(top)};
}

std::int32_t referenceStep(const ReferenceGrid &grid, int x, int y, std::int32_t limit, int width, int height)
{
    return stepAt(grid, columnFraction(x, width), y, limit, height);
}

void referenceColumn(const ReferenceGrid &grid, int x, std::int32_t limit, std::int32_t *steps)
{
    const double fx = columnFraction(x, kSize);
    for (int y = 0; y < kSize; ++y)
        steps[y] = stepAt(grid, fx, y, limit);
}

QRgb referenceColour(const ReferenceView &view, std::int32_t step)
{
    return step == kReferenceNoEscape ? qRgb(0, 0, 0) : colourOf(view, step);
}

QRgb referencePixel(const ReferenceView &v, int x, int y, int width, int height)
{
    const std::int32_t step =
        referenceStep(referenceGridOf(v.left, v.right, v.top, v.bottom), x, y, v.limit, width, height);
    return step == kReferenceNoEscape ? qRgb(0, 0, 0) : colourOf(v, step);
}

QImage referenceImage(const ReferenceView &view, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, referencePixel(view, x, y, width, height));
    return image;
}

QPoint firstDifference(const QImage &image, const ReferenceView &view)
{
    // Goes down each column in turn, so the first difference is the one with the smallest x, then
    // the smallest y.
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y)
            if (image.pixel(x, y) != referencePixel(view, x, y))
                return {x, y};
    return {-1, -1};
}
