/*
 * Reads, writes and resizes a pixel store laid out column by column, and copies it out as an image
 * laid out row by row. Column writes and resizes widen one dirty rectangle, which takeDirtyRect
 * hands over and resets, so a change is reported to one caller only.
 */
#include "Bitmap.h"

QRgb Bitmap::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[index(x, y)];
}

void Bitmap::setColumn(int x, int top, int bottom, const QRgb *colours)
{
    if (x < 0 || x >= m_width)
        return;
    const int first = std::max(top, 0), end = std::min(bottom, m_height);
    if (first >= end)
        return;
    // Skipping first - top colours keeps the rest aligned: top = -2 puts colours[2] in row 0.
    std::copy(colours + (first - top), colours + (end - top),
              m_pixels.begin() + static_cast<std::ptrdiff_t>(index(x, first)));
    markDirty(x, first, end - 1);
}

QImage Bitmap::image() const
{
    if (m_width == 0 || m_height == 0)
        return {};
    QImage image(m_width, m_height, QImage::Format_RGB32);
    for (int y = 0; y < m_height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < m_width; ++x)
            row[x] = m_pixels[index(x, y)];
    }
    return image;
}

QRect Bitmap::takeDirtyRect()
{
    QRect dirty;
    if (m_dirtyRight >= m_dirtyLeft && m_dirtyBottom >= m_dirtyTop)
        dirty = QRect(QPoint(m_dirtyLeft, m_dirtyTop), QPoint(m_dirtyRight, m_dirtyBottom));
    // These inverted bounds mean nothing is dirty; the next mark's min and max replace them all.
    m_dirtyLeft = INT_MAX;
    m_dirtyTop = INT_MAX;
    m_dirtyRight = -1;
    m_dirtyBottom = -1;
    return dirty;
}

void Bitmap::resize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    std::vector<QRgb> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                             qRgb(255, 255, 255));
    const int keepWidth = std::min(width, m_width);
    const int keepHeight = std::min(height, m_height);
    // A new height moves the start of the columns, so each is copied separately; index() still
    // uses the old m_height here.
    for (int x = 0; x < keepWidth; ++x)
        std::copy_n(m_pixels.begin() + static_cast<std::ptrdiff_t>(index(x, 0)), keepHeight,
                    pixels.begin() + static_cast<std::ptrdiff_t>(x) * height);
    m_pixels.swap(pixels);
    m_width = width;
    m_height = height;
    // Marking the first and last columns at full height stretches the dirty rectangle over the
    // whole bitmap.
    if (width > 0 && height > 0) {
        markDirty(0, 0, height - 1);
        markDirty(width - 1, 0, height - 1);
    }
}
