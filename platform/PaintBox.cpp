#include "PaintBox.h"

#include <QMouseEvent>
#include <QWindow>
#include <QtMath>

// The image pixel under the pointer. On a scaled display the pointer can
// sit inside an image pixel, between its screen pixels; rounding would give
// the next image pixel for the right half of each one. The event's own and
// global positions come already rounded; only its position in the window
// keeps the fraction.
QPoint PaintBox::pixelAt(const QMouseEvent *event) const
{
    const QPointF position = mapFrom(window(), event->scenePosition());
    return {qFloor(position.x()), qFloor(position.y())};
}

PaintBox::PaintBox(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PaintBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = pixelAt(event);
    emit mouseMoved(at.x(), at.y());
}

void PaintBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void PaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (rect().contains(pixelAt(event)))
        emit clicked();
}

void PaintBox::paintEvent(QPaintEvent *)
{
    // Nothing of its own: what shows through is the display surface below.
}

void PaintBox::showEvent(QShowEvent *)
{
    QWindow *window = this->window()->windowHandle();
    if (window && window != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window;
        window->installEventFilter(this);
    }
}

bool PaintBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Expose) {
        if (isVisible() && m_watchedWindow->isExposed())
            emit paintRequested();
    }
    return QWidget::eventFilter(watched, event);
}
