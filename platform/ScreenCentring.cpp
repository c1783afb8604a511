#include "ScreenCentring.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

void ScreenCentring::install(QWidget *window)
{
    new ScreenCentring(window);
}

namespace {
constexpr int kRetryIntervalMs = 50;
constexpr int kRetries = 40;

// Where a frame of the given size has its top left when centred on area.
QPoint centredTopLeft(const QRect &area, const QSize &frameSize)
{
    return {area.x() + (area.width() - frameSize.width()) / 2,
            area.y() + (area.height() - frameSize.height()) / 2};
}
} // namespace

ScreenCentring::ScreenCentring(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    m_retry.setInterval(kRetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (--m_retriesLeft <= 0)
            m_retry.stop();
        centreOnceFramed();
    });
}

bool ScreenCentring::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            // A spontaneous show brings back a minimised window where the user left it.
            if (!event->spontaneous()) {
                centre();
                m_waitingForFrame = true;
                m_exposedSinceShow = false;
                m_retriesLeft = kRetries;
                m_retry.start();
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
            m_retry.stop();
            break;
        default:
            break;
        }
    } else if (watched == m_watchedWindow && event->type() == QEvent::Expose) {
        // The window manager frames and places a window before it shows it,
        // and need not move it in doing so; the exposure comes after.
        m_exposedSinceShow = true;
        centreOnceFramed();
    }
    return QObject::eventFilter(watched, event);
}

void ScreenCentring::centre()
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    // For a window, the position is that of its frame; without one known,
    // the frame is the client area.
    m_window->move(centredTopLeft(screen->availableGeometry(), frame().size()));
}

// The platform window's own idea of the frame: the widget's copy of it is
// refreshed only now and then, and may miss the frame's arrival.
QRect ScreenCentring::frame() const
{
    const QWindow *handle = m_window->windowHandle();
    return handle ? handle->frameGeometry() : m_window->frameGeometry();
}

bool ScreenCentring::isCentred() const
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return true;
    const QRect framed = frame();
    return framed.topLeft() == centredTopLeft(screen->availableGeometry(), framed.size());
}

// Once the frame is known and the window, mapped by the window manager,
// sits centred by it, the window is the user's to move.
void ScreenCentring::centreOnceFramed()
{
    if (!m_waitingForFrame || frame().size() == m_window->size())
        return;
    if (!isCentred()) {
        centre();
        return;
    }
    if (m_exposedSinceShow) {
        m_waitingForFrame = false;
        m_retry.stop();
    }
}
