#include "DisplaySurface.h"

#include "Bitmap.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {
// The shortest time between two flushes, 125 a second: more often than most
// screens refresh (60 Hz), while the window system is not asked to show
// far more pictures than any screen can. Faster screens may show a render's
// progress every other frame.
constexpr int kFrameMs = 8;
} // namespace

DisplaySurface::DisplaySurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &DisplaySurface::flush);
    m_canvas = QImage(size(), QImage::Format_RGB32);
    m_canvas.fill(palette().color(QPalette::Window));
}

void DisplaySurface::resizeEvent(QResizeEvent *)
{
    if (m_canvas.size() == size())
        return;
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(palette().color(QPalette::Window));
    QPainter(&canvas).drawImage(0, 0, m_canvas);
    m_canvas = canvas;
    m_lastSource = nullptr;
}

void DisplaySurface::changed(const QRect &changedRect)
{
    const QRect rect = changedRect & m_canvas.rect();
    if (rect.isEmpty())
        return;
    // One rectangle, so that a render's many small changes cost nothing to
    // record. A change far from the waiting part (the first columns of a
    // render after the last ones of the one before) would make it cover
    // everything in between, so that part goes to the window system now.
    if (!m_unflushed.isEmpty()) {
        const QRect joined = m_unflushed | rect;
        const auto area = [](const QRect &r) { return qint64(r.width()) * r.height(); };
        if (area(joined) > area(m_unflushed) + area(rect)) {
            update(m_unflushed);
            m_unflushed = QRect();
        }
    }
    m_unflushed |= rect;
    if (m_flushTimer.isActive())
        return;
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : kFrameMs;
    if (since >= kFrameMs)
        flush();
    else
        m_flushTimer.start(static_cast<int>(kFrameMs - since));
}

void DisplaySurface::flush()
{
    if (!m_unflushed.isEmpty())
        update(m_unflushed);
    m_unflushed = QRect();
    m_sinceFlush.start();
}

void DisplaySurface::drawBitmap(const QPoint &at, Bitmap &bitmap)
{
    QRect stale = bitmap.takeDirtyRect().translated(at);
    if (m_lastSource != &bitmap || m_lastOrigin != at)
        stale = bitmap.rect().translated(at);
    stale |= m_overdrawn;
    m_overdrawn = QRect();
    m_lastSource = &bitmap;
    m_lastOrigin = at;

    const QRect area = stale & bitmap.rect().translated(at) & m_canvas.rect();
    if (area.isEmpty())
        return;
    // The bitmap keeps its pixels column by column, the canvas row by row.
    // Bands of a few columns copied row by row touch each canvas line once
    // per band while reading every column in order.
    constexpr int kBand = 16;
    const qsizetype targetStride = m_canvas.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb *canvas = reinterpret_cast<QRgb *>(m_canvas.bits());
    const QRgb *columns[kBand];
    for (int bandLeft = area.left(); bandLeft <= area.right(); bandLeft += kBand) {
        const int width = std::min(kBand, area.right() + 1 - bandLeft);
        for (int i = 0; i < width; ++i)
            columns[i] = bitmap.column(bandLeft + i - at.x()) + (area.top() - at.y());
        QRgb *to = canvas + area.top() * targetStride + bandLeft;
        for (int row = 0; row < area.height(); ++row, to += targetStride)
            for (int i = 0; i < width; ++i)
                to[i] = columns[i][row];
    }
    changed(area);
}

void DisplaySurface::copyRect(const QRect &target, Bitmap &bitmap, const QRect &source)
{
    if (target.size() == source.size() && target.topLeft() == source.topLeft() &&
        source.contains(bitmap.rect()) && target.contains(m_canvas.rect())) {
        // A full copy leaves the canvas showing exactly the bitmap; only
        // what differs from it now has to be copied.
        drawBitmap(QPoint(0, 0), bitmap);
        return;
    }
    {
        QPainter painter(&m_canvas);
        painter.drawImage(target, bitmap.image(), source);
    }
    m_overdrawn |= target;
    changed(target);
}

void DisplaySurface::frameRect(const QRect &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QRgb colour = m_brush.rgb();
    const int left = rect.left(), top = rect.top();
    const int right = rect.left() + rect.width() - 1, bottom = rect.top() + rect.height() - 1;
    auto put = [&](int x, int y) {
        if (m_canvas.rect().contains(x, y))
            reinterpret_cast<QRgb *>(m_canvas.scanLine(y))[x] = colour;
    };
    for (int x = left; x <= right; ++x) {
        put(x, top);
        put(x, bottom);
    }
    for (int y = top; y <= bottom; ++y) {
        put(left, y);
        put(right, y);
    }
    m_overdrawn |= rect;
    changed(rect);
}

void DisplaySurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    for (const QRect &r : event->region())
        painter.drawImage(r.topLeft(), m_canvas, r);
}
