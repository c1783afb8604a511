/*
 * Draws the ring from a sibling of the target, which it watches through an event filter. Focus
 * changes schedule a repaint and moves or resizes refit the frame; paintEvent() asks the target
 * itself for the focus, so no copy of that state can go stale.
 */
#include "FocusFrame.h"

#include <QEvent>
#include <QPainter>

FocusFrame::FocusFrame(QWidget *target) : QWidget(target->parentWidget()), m_target(target)
{
    setObjectName(target->objectName() + QStringLiteral("FocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    followTarget();
    lower();
    show();
    target->installEventFilter(this);
}

void FocusFrame::followTarget()
{
    // A target at (10, 10) of 100 x 20 gives a frame at (8, 8) of 104 x 24.
    setGeometry(m_target->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth));
}

bool FocusFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            followTarget();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusFrame::paintEvent(QPaintEvent *)
{
    if (!m_target->hasFocus())
        return;
    QPainter painter(this);
    const QColor colour = palette().color(QPalette::Highlight);
    const int w = width(), h = height();
    painter.fillRect(0, 0, w, kWidth, colour);
    painter.fillRect(0, h - kWidth, w, kWidth, colour);
    // The sides skip the corners already filled, so a translucent colour is not laid on twice.
    painter.fillRect(0, kWidth, kWidth, h - 2 * kWidth, colour);
    painter.fillRect(w - kWidth, kWidth, kWidth, h - 2 * kWidth, colour);
}
