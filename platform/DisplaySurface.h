#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

class Bitmap;

// The drawing surface of the image area. It keeps what was drawn on its
// canvas (so uncovering the window needs no redraw of our own) and hands
// to the window system only the part that changed since the last flush:
// a render draws far more often than screens refresh. A flush asks for a
// repaint at most every 8 ms, and sooner only for a waiting part that a
// change far from it would otherwise stretch. The repaint itself waits for
// the window's events, which a running render lets through at its own
// pace (every 15 ms in the main window).
class DisplaySurface : public QWidget {
    Q_OBJECT
public:
    explicit DisplaySurface(QWidget *parent = nullptr);

    void setWidth(int width) { resize(width, height()); }
    void setHeight(int height) { resize(width(), height); }

    // Draws the whole bitmap with its top-left corner at the given point.
    // Only what the bitmap changed since it was last drawn, and what other
    // drawing put over it, is copied.
    void drawBitmap(const QPoint &at, Bitmap &bitmap);

    // Copies source (in bitmap coordinates) onto target (canvas coordinates),
    // stretching when the sizes differ.
    void copyRect(const QRect &target, Bitmap &bitmap, const QRect &source);

    // A one-pixel outline just inside rect (right and bottom exclusive) in
    // the brush colour.
    void frameRect(const QRect &rect);

    const QImage &canvas() const { return m_canvas; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void changed(const QRect &rect);
    void flush();

    QImage m_canvas;
    QColor m_brush = Qt::white;
    // The bitmap last drawn, and where the canvas no longer shows it.
    const Bitmap *m_lastSource = nullptr;
    QPoint m_lastOrigin;
    QRect m_overdrawn;
    // Changed since the last flush to the window system.
    QRect m_unflushed;
    QElapsedTimer m_sinceFlush;
    QTimer m_flushTimer;
};
