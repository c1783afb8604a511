#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

// An off-screen 32-bit bitmap with single-pixel writes. It starts empty;
// growing it fills the new area white and keeps what was there, and
// setting a size it already has changes nothing. It remembers which part
// changed since the display last took it, so the display copies only that.
//
// Pixels are kept column by column: the renderer fills the image a column
// at a time, and so does the display take it over.
class Bitmap {
public:
    int width() const { return m_width; }
    int height() const { return m_height; }
    void setWidth(int width) { resize(width, m_height); }
    void setHeight(int height) { resize(m_width, height); }
    QRect rect() const { return {0, 0, m_width, m_height}; }

    void setPixel(int x, int y, QRgb colour)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        m_pixels[index(x, y)] = colour;
        markDirty(x, y, y);
    }
    QRgb pixel(int x, int y) const;

    // Sets rows top..bottom-1 of column x to colours[0..], in row order: the
    // same as a setPixel for each, without a call per pixel.
    void setColumn(int x, int top, int bottom, const QRgb *colours);

    // Column x from row 0 down, height() pixels.
    const QRgb *column(int x) const { return m_pixels.data() + index(x, 0); }

    // The pixels as an image (Format_RGB32, rows top-down).
    QImage image() const;

    // The part changed since the last call, and forgets it.
    QRect takeDirtyRect();

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(m_height) + static_cast<std::size_t>(y);
    }
    void markDirty(int x, int top, int bottom)
    {
        m_dirtyLeft = std::min(m_dirtyLeft, x);
        m_dirtyRight = std::max(m_dirtyRight, x);
        m_dirtyTop = std::min(m_dirtyTop, top);
        m_dirtyBottom = std::max(m_dirtyBottom, bottom);
    }
    void resize(int width, int height);

    int m_width = 0;
    int m_height = 0;
    std::vector<QRgb> m_pixels;
    int m_dirtyLeft = INT_MAX, m_dirtyTop = INT_MAX, m_dirtyRight = -1, m_dirtyBottom = -1;
};
