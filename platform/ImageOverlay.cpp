#include "ImageOverlay.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QtMath>

#include <utility>

// The image pixel under the pointer. On a scaled display the pointer can
// sit inside an image pixel, between its screen pixels; rounding would give
// the next image pixel for the right half of each one. The event's own and
// global positions come already rounded; only its position in the window
// keeps the fraction.
//
// But not always: when one move takes the pointer off a control that shows
// hovering (a button) and onto the image, as a jump does, Qt 6.4 sends that
// control its hover leave while it delivers the move, and the move arrives
// here with the leave's position in the window, (-1, -1). A position in the
// window that is the event's floors to its rounded position or to the one
// before (rounding moves it by half a pixel at most); one that does not is
// not the event's, and the rounded position is the one to go by.
QPoint ImageOverlay::pixelAt(const QSinglePointEvent *event) const
{
    const QPointF inWindow = mapFrom(window(), event->scenePosition());
    const QPoint floored(qFloor(inWindow.x()), qFloor(inWindow.y()));
    const QPoint rounded = event->position().toPoint();
    auto belongs = [](int floor, int round) { return floor == round || floor == round - 1; };
    if (belongs(floored.x(), rounded.x()) && belongs(floored.y(), rounded.y()))
        return floored;
    return rounded;
}

ImageOverlay::ImageOverlay(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
}

void ImageOverlay::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = pixelAt(event);
    emit mouseMoved(at.x(), at.y());
}

void ImageOverlay::enterEvent(QEnterEvent *event)
{
    // Coming onto the image is a move too, and sometimes the only one the
    // toolkit tells of: a window that covered the image closes under the
    // pointer, or the pointer moved over the image while a modal window
    // kept its moves from the main window.
    const QPoint at = pixelAt(event);
    if (rect().contains(at))
        emit mouseMoved(at.x(), at.y());
    QWidget::enterEvent(event);
}

void ImageOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    else if (event->button() == Qt::RightButton)
        m_rightPressed = true;
}

void ImageOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(pixelAt(event));
    if (event->button() == Qt::LeftButton && std::exchange(m_pressed, false) && inside)
        emit clicked();
    else if (event->button() == Qt::RightButton && std::exchange(m_rightPressed, false) && inside)
        emit rightClicked();
}

void ImageOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The toolkit would take it as a press, and its release as a click: so
    // it is for the secondary button, not for the primary one.
    if (event->button() == Qt::RightButton)
        m_rightPressed = true;
    else if (event->button() == Qt::LeftButton)
        m_pressed = false;
}

void ImageOverlay::keyPressEvent(QKeyEvent *event)
{
    if (reportKey(*event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool ImageOverlay::reportKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    if (modifiers != Qt::NoModifier && !shift)
        return false;
    const int step = shift ? kShiftStep : 1;
    switch (event.key()) {
    case Qt::Key_Left:
        emit stepKeyPressed(-step, 0);
        return true;
    case Qt::Key_Right:
        emit stepKeyPressed(step, 0);
        return true;
    case Qt::Key_Up:
        emit stepKeyPressed(0, -step);
        return true;
    case Qt::Key_Down:
        emit stepKeyPressed(0, step);
        return true;
    default:
        break;
    }
    if (shift)
        return false;
    switch (event.key()) {
    case Qt::Key_Home:
        emit homeKeyPressed();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key is one press, as a held button is one click.
        if (!event.isAutoRepeat())
            emit activateKeyPressed();
        return true;
    case Qt::Key_Backspace:
        emit backspacePressed();
        return true;
    default:
        return false;
    }
}

void ImageOverlay::paintEvent(QPaintEvent *)
{
    // Nothing of its own: what shows through is the display surface below.
}

void ImageOverlay::showEvent(QShowEvent *)
{
    QWindow *window = this->window()->windowHandle();
    if (window && window != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window;
        window->installEventFilter(this);
    }
}

bool ImageOverlay::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_toolTipWanted && !m_toolTipWanted()) {
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

bool ImageOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Expose) {
        if (isVisible() && m_watchedWindow->isExposed())
            emit paintRequested();
    }
    return QWidget::eventFilter(watched, event);
}
