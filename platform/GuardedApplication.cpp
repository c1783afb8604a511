/*
 * Runs each event delivery inside guarded().
 */
#include "GuardedApplication.h"

#include "ErrorHandler.h"

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Stays false when the delivery throws before returning a result.
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
