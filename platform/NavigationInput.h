#pragma once

#include <QObject>

class QWidget;

// The inputs that go back and forward through a window's history, wherever
// the pointer or the keyboard focus is in the window: the mouse's Back and
// Forward buttons, and Alt+Left and Alt+Right. A control of the window
// never sees them (an edit would move its cursor on a Back button press).
class NavigationInput : public QObject {
    Q_OBJECT
public:
    // Owned by window.
    explicit NavigationInput(QWidget *window);

signals:
    void back();
    void forward();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};
