#include "ScreenCentring.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

void ScreenCentring::install(QWidget *window)
{
    new ScreenCentring(window);
}

ScreenCentring::ScreenCentring(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

bool ScreenCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // A spontaneous show brings back a minimised window where the user left it.
            if (!event->spontaneous()) {
                centre();
                m_waitingForFrame = m_window->frameGeometry().size() == m_window->size();
                QWindow *handle = m_window->windowHandle();
                if (handle && handle != m_watchedWindow) {
                    if (m_watchedWindow)
                        m_watchedWindow->removeEventFilter(this);
                    m_watchedWindow = handle;
                    handle->installEventFilter(this);
                }
            }
            break;
        case QEvent::Move:
            centreOnceFramed();
            break;
        case QEvent::Hide:
            m_waitingForFrame = false;
            break;
        default:
            break;
        }
    } else if (watched == m_watchedWindow && event->type() == QEvent::Expose) {
        // The window manager frames a window before it first shows it, and
        // need not move it in doing so; the first exposure comes after.
        centreOnceFramed();
    }
    return QObject::eventFilter(watched, event);
}

void ScreenCentring::centre()
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // For a window, the position is that of its frame; without one known,
    // the frame is the client area.
    const QSize frame = m_window->frameGeometry().size();
    m_window->move(area.x() + (area.width() - frame.width()) / 2,
                   area.y() + (area.height() - frame.height()) / 2);
}

void ScreenCentring::centreOnceFramed()
{
    if (!m_waitingForFrame || m_window->frameGeometry().size() == m_window->size())
        return;
    m_waitingForFrame = false;
    centre();
}
