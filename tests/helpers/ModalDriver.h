#pragma once

#include <QWidget>

#include <functional>

// Acts on a modal dialog that a handler is about to show with exec(): the
// test arms the driver, triggers the handler, and the action runs as soon
// as the dialog is the active modal widget.
class ModalDriver {
public:
    using Action = std::function<void(QWidget *dialog)>;

    // Polls every 10 ms until a modal widget appears, then runs action on it
    // once. Returns at once; check fired() afterwards.
    explicit ModalDriver(Action action, int timeoutMs = 10000);
    ~ModalDriver();

    bool fired() const { return m_fired; }

private:
    struct Poller;
    Poller *m_poller;
    bool m_fired = false;
};

// The text of the error message box currently shown, after closing it with
// OK; empty if none appeared within the timeout.
QString acceptNextErrorMessage(int timeoutMs = 10000);
