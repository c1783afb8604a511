#pragma once

#include <QImage>

#include <cstdint>

// A plain, one-pixel-at-a-time transcription of the renderer's arithmetic
// and colours, written independently of the program's kernel and colour
// scheme, so that tests and benchmarks can check them bit for bit. The one
// escape loop of the tests and benchmarks is here.

// A view: the four coordinate values, the limit and the scheme's indices.
struct ReferenceView {
    long double left, right, top, bottom;
    std::int32_t limit;
    int r = 1, g = 2, b = 3;
};

// The values a render takes from the four coordinates: the differences in
// extended, everything stored as double.
struct ReferenceGrid {
    double dx, dy, left, top;
};

ReferenceGrid referenceGridOf(long double left, long double right, long double top, long double bottom);

// The escape step of a pixel that never escapes within the limit.
inline constexpr std::int32_t kReferenceNoEscape = -1;

// The step at which pixel (x, y) of a width x height image escapes, or
// kReferenceNoEscape: its point is x/width of the way across and y/height
// down. A limit of 1 or less still runs one step.
std::int32_t referenceStep(const ReferenceGrid &grid, int x, int y, std::int32_t limit, int width = 600,
                           int height = 600);

// referenceStep of every row of column x, into steps[0..599]. Nothing is
// hoisted out of the loop but the column fraction, so that benchmarks can
// time it as the plain loop.
void referenceColumn(const ReferenceGrid &grid, int x, std::int32_t limit, std::int32_t *steps);

// The colour of an escape step under the view's limit and scheme (its
// coordinates are not used); black for kReferenceNoEscape.
QRgb referenceColour(const ReferenceView &view, std::int32_t step);

// Colour of one pixel (x, y); black when it does not escape.
QRgb referencePixel(const ReferenceView &view, int x, int y, int width = 600, int height = 600);

// The whole image, 600 x 600 unless told otherwise, Format_RGB32.
QImage referenceImage(const ReferenceView &view, int width = 600, int height = 600);

// The first (x, y) where image differs from the reference, or (-1, -1).
QPoint firstDifference(const QImage &image, const ReferenceView &view);
