#include "PaintBox.h"

#include <QMouseEvent>
#include <QWindow>
#include <QtMath>

namespace {
// The image pixel under the pointer. On a scaled display the pointer sits
// between whole pixels of the image; rounding would give the next pixel
// for the right half of each one.
QPoint pixelAt(const QPointF &position)
{
    return {qFloor(position.x()), qFloor(position.y())};
}
} // namespace

PaintBox::PaintBox(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PaintBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = pixelAt(event->position());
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
    if (rect().contains(pixelAt(event->position())))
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
