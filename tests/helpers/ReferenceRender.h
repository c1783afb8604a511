#pragma once

#include <QImage>

#include <cstdint>

// A plain, one-pixel-at-a-time transcription of the renderer's arithmetic
// and colours, written independently of the program's kernel so that tests
// can check its images bit for bit.
struct ReferenceView {
    long double left, right, top, bottom;
    std::int32_t maxIter;
    int r = 1, g = 2, b = 3;
};

// Colour of one pixel (x, y); black when it does not escape.
QRgb referencePixel(const ReferenceView &view, int x, int y);

// The whole 600 x 600 image, Format_RGB32.
QImage referenceImage(const ReferenceView &view);

// The first (x, y) where image differs from the reference, or (-1, -1).
QPoint firstDifference(const QImage &image, const ReferenceView &view);
