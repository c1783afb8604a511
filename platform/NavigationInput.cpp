#include "NavigationInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>

NavigationInput::NavigationInput(QWidget *window) : QObject(window), m_window(window)
{
    // Window shortcuts come before the focused control's keys, and no edit
    // claims Alt with an arrow for itself.
    auto *backKey = new QShortcut(QKeySequence(Qt::AltModifier | Qt::Key_Left), window);
    auto *forwardKey = new QShortcut(QKeySequence(Qt::AltModifier | Qt::Key_Right), window);
    connect(backKey, &QShortcut::activated, this, &NavigationInput::back);
    connect(forwardKey, &QShortcut::activated, this, &NavigationInput::forward);
    // Mouse events go to the control under the pointer, so the buttons are
    // caught before any control of the window sees them.
    qApp->installEventFilter(this);
}

bool NavigationInput::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return false;
    const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
    if (button != Qt::BackButton && button != Qt::ForwardButton)
        return false;
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    // A press and release is one step, as a click; the release makes it.
    if (type == QEvent::MouseButtonRelease) {
        if (button == Qt::BackButton)
            emit back();
        else
            emit forward();
    }
    return true;
}
