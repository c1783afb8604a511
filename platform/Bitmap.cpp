#include "Bitmap.h"

#include <climits>

QRgb Bitmap::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                    static_cast<std::size_t>(x)];
}

void Bitmap::setColumn(int x, int top, int bottom, const QRgb *colours)
{
    if (x < 0 || x >= m_width)
        return;
    const int first = std::max(top, 0), end = std::min(bottom, m_height);
    if (first >= end)
        return;
    QRgb *pixel = m_pixels.data() + static_cast<std::size_t>(first) * static_cast<std::size_t>(m_width) +
                  static_cast<std::size_t>(x);
    const QRgb *colour = colours + (first - top);
    for (int y = first; y < end; ++y, pixel += m_width)
        *pixel = *colour++;
    m_dirtyLeft = std::min(m_dirtyLeft, x);
    m_dirtyRight = std::max(m_dirtyRight, x);
    m_dirtyTop = std::min(m_dirtyTop, first);
    m_dirtyBottom = std::max(m_dirtyBottom, end - 1);
}

QRect Bitmap::takeDirtyRect()
{
    QRect dirty;
    if (m_dirtyRight >= m_dirtyLeft && m_dirtyBottom >= m_dirtyTop)
        dirty = QRect(QPoint(m_dirtyLeft, m_dirtyTop), QPoint(m_dirtyRight, m_dirtyBottom));
    m_dirtyLeft = INT_MAX;
    m_dirtyTop = INT_MAX;
    m_dirtyRight = -1;
    m_dirtyBottom = -1;
    return dirty;
}

void Bitmap::markAllDirty()
{
    m_dirtyLeft = 0;
    m_dirtyTop = 0;
    m_dirtyRight = m_width - 1;
    m_dirtyBottom = m_height - 1;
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
    for (int y = 0; y < keepHeight; ++y)
        std::copy_n(m_pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_width, keepWidth,
                    pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
    m_pixels.swap(pixels);
    m_width = width;
    m_height = height;
    m_image = m_pixels.empty() ? QImage()
                               : QImage(reinterpret_cast<const uchar *>(m_pixels.data()), width, height,
                                        width * static_cast<int>(sizeof(QRgb)), QImage::Format_RGB32);
    markAllDirty();
}
