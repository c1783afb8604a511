#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWidget;
class QWindow;

// Centres a window on its screen as the window manager shows it, every
// time it is shown: the centre of its frame on the centre of the screen's
// available area. The frame is known only once the window manager has
// framed the window, which it does when the window first appears; until
// then, and where no window manager adds one, the client area is centred,
// and the window is centred again as soon as its frame turns up.
class ScreenCentring : public QObject {
    Q_OBJECT
public:
    // Keeps window centred from its next show on; owned by the window.
    static void install(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ScreenCentring(QWidget *window);
    void centre();
    void centreOnceFramed();
    bool isCentred() const;
    QRect frame() const;

    QWidget *m_window;
    QPointer<QWindow> m_watchedWindow;
    bool m_waitingForFrame = false;
    // The window manager has mapped the window since it was last shown. Until
    // then the frame Qt reports is what it asked for, not where the window
    // manager will put it: a window shown again keeps its old frame size, and
    // the manager may still place it elsewhere as it maps it.
    bool m_exposedSinceShow = false;
    // Looks again for the frame for a while after each show: a window
    // manager under load may frame and place the window after the events
    // that would tell.
    QTimer m_retry;
    int m_retriesLeft = 0;
};
