/*
 * Turns raw mouse and window events into signals. A click is tracked in m_pressed from press to
 * release, and repaint requests come from an event filter that showEvent() places on the top-level
 * native window.
 */
#include "PaintBox.h"

#include <QMouseEvent>
#include <QWindow>

PaintBox::PaintBox(QWidget *parent) : QWidget(parent)
{
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PaintBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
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
    // A release outside the box drops the click, since m_pressed is already cleared.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void PaintBox::mouseDoubleClickEvent(QMouseEvent *)
{
    // The toolkit would take it as a press, and its release as a click.
    m_pressed = false;
}

void PaintBox::paintEvent(QPaintEvent *)
{
    // Nothing of its own: what shows through is the display surface below.
}

void PaintBox::showEvent(QShowEvent *)
{
    // The native window may not exist before the first show, and may be another one after
    // reparenting, so the filter is moved here.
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
        // Expose events also come when a window stops being exposed; those ask for no painting.
        if (isVisible() && m_watchedWindow->isExposed())
            emit paintRequested();
    }
    return QWidget::eventFilter(watched, event);
}
