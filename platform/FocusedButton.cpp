/*
 * Clicks whichever push button holds the window's focus.
 */
#include "FocusedButton.h"

#include <QKeyEvent>
#include <QPushButton>

bool FocusedButton::isEnterKey(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

bool FocusedButton::click(const QWidget &window)
{
    // Null both for no focus widget and for another kind of control.
    auto *button = qobject_cast<QPushButton *>(window.focusWidget());
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}
