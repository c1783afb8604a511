#pragma once

#include "Bitmap.h"
#include "engine/DeepWorkCache.h"
#include "view/ParsedView.h"
#include "view/ViewFields.h"

#include <cstdint>
#include <functional>
#include <memory>

class DisplaySurface;
class QWidget;
class RenderWorkers;

// The main window's front-end of the render engine (engine/RenderEngine.h):
// it draws the view of the window's fields into the off-screen picture,
// shows the picture as it grows, lets the window's events in while it
// works, and holds what the window's handlers and its renders share.
//
// Renders nest: a handler run inside a render's event processing may start
// another, tell the one around it to stop, or change the limit, and every
// render reads and writes the one state here; that is how they coordinate.
// Only the window thread uses this class.
class WindowRenderer {
public:
    // surface: where the picture is shown; picture: the widget over it that
    // screen readers hear described and that shows the busy pointer.
    WindowRenderer(DisplaySurface &surface, QWidget &picture);
    ~WindowRenderer();
    WindowRenderer(const WindowRenderer &) = delete;
    WindowRenderer &operator=(const WindowRenderer &) = delete;

    // Called by a render once it has read its view and can draw it: the
    // view to come back to. A render whose view could not be read, or is
    // too deep, draws nothing and calls viewRefused instead.
    std::function<void(const ParsedView &)> viewAccepted;
    std::function<void()> viewRefused;

    // Renders the view of the fields into the picture, column by column,
    // showing it as it grows and processing events along the way. The
    // picture's description tells how far it got, a long reference orbit's
    // share of steps included. Errors (a text that is not a number, a deep
    // view out of reach) end it as exceptions, leaving the busy flag set.
    // A closed window renders nothing.
    void render(const ViewFields &fields);

    // The off-screen picture: 600 x 600 once the first render has started.
    Bitmap &picture() { return m_picture; }
    const Bitmap &picture() const { return m_picture; }

    // The busy flag: set by a render at its start, cleared by one that
    // completes, left set by one that failed. A render that finds it
    // cleared is abandoned; the zoom and the selection square do nothing
    // while it is set.
    bool isBusy() const { return m_busy; }
    // Clears it, as the draw button does before it renders: every render
    // running stops at its next events.
    void abandon() { m_busy = false; }

    // A render is running now, nested ones counted: the busy flag cannot
    // tell, since a failed render leaves it set and the draw button clears
    // it while the render it abandons is still on the stack.
    bool isRunning() const { return m_running > 0; }
    // Renders running now, nested ones included.
    int depth() const { return m_running; }

    // The iteration limit as last taken from the limit field. It may change
    // under a running render only while that render processes events: the
    // defaults command rewrites it, and a nested render sets it at its start
    // (one that then fails leaves its limit to the render around it). The
    // render uses the new value from the pixel in progress on.
    std::int32_t limit() const { return m_limit; }
    void setLimit(std::int32_t limit) { m_limit = limit; }

    // The threads that compute the renders' escape steps, as many as
    // QUELVORA_THREADS says; started by the first render.
    RenderWorkers &workers();
    bool hasWorkers() const { return m_workers != nullptr; }
    // Stops and joins them while no render runs; the next render starts
    // them again, as many as QUELVORA_THREADS says then.
    void stopWorkers();

    // The deep work of the last deep views drawn, which drawing one of them
    // again takes (the draw button, Back and Forward, a raised limit).
    const DeepWorkCache &deepWork() const { return m_deepWork; }

    // Closing is for good: the renders running are abandoned, none starts
    // any more, and the workers stop once the last has returned.
    void close();
    bool isClosed() const { return m_closed; }

private:
    class Scope;
    class Hooks;
    bool draw(const ViewFields &fields);

    DisplaySurface &m_surface;
    QWidget &m_pictureWidget;
    Bitmap m_picture;
    bool m_busy = false;
    std::int32_t m_limit = 0;
    int m_running = 0;
    bool m_closed = false;
    std::unique_ptr<RenderWorkers> m_workers;
    DeepWorkCache m_deepWork;
};
