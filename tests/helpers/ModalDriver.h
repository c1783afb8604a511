#pragma once

#include <QWidget>

#include <functional>
#include <vector>

// Acts on the modal dialogs that handlers show with exec(): the test arms
// the driver with one action per dialog, in the order they will appear,
// then triggers the handler. Each action runs once its dialog is up.
class ModalDriver {
public:
    using Action = std::function<void(QWidget *dialog)>;

    explicit ModalDriver(Action action, int timeoutMs = 10000);
    explicit ModalDriver(std::vector<Action> actions, int timeoutMs = 10000);
    ~ModalDriver();
    ModalDriver(const ModalDriver &) = delete;
    ModalDriver &operator=(const ModalDriver &) = delete;

    // Whether every action has run.
    bool fired() const;

private:
    struct Poller;
    Poller *m_poller;
};

// Closes the error message box with OK and returns its text.
QString acceptErrorBox(QWidget *dialog);

// Chooses fileName in the file dialog and accepts it, as a user typing the
// name and pressing Enter would.
void chooseFile(QWidget *dialog, const QString &fileName);
