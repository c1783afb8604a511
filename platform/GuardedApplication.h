#pragma once

#include <QApplication>

// The last net: an exception that escaped a handler's own guard is shown by
// the default error handler instead of ending the program.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
