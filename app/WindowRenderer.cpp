#include "WindowRenderer.h"

#include "PictureDescription.h"

#include "DisplaySurface.h"
#include "ErrorHandler.h"
#include "base/ImageGeometry.h"
#include "engine/RenderEngine.h"
#include "engine/RenderWorkers.h"
#include "engine/ThreadCount.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The longest a render lets the window's events wait, however long its
// pixels take.
constexpr auto kEventInterval = std::chrono::milliseconds(15);
constexpr QRgb kBlack = qRgb(0, 0, 0);

// Tells in the picture's description how far a long reference orbit got:
// at a limit of 1,000,000 and 13,400 bits it takes about 46 s (43 steps in
// 2 ms, DeepView's slice), and nothing on screen changes meanwhile. A
// screen reader announces every change, so the share shows at most once a
// second and not at all for an orbit that ends sooner, which leaves the
// description of most deep renders as it was. Once a nested render has
// described its own picture, the description is that render's.
class OrbitReport {
public:
    // For a render that described its picture as being drawn.
    OrbitReport(QWidget &picture, const ViewFields &fields)
        : m_picture(picture), m_fields(fields),
          m_shown(PictureDescription::text(fields, PictureDescription::Stage::kDrawing))
    {
    }

    // An orbit starts, or goes on to a higher limit: a second from now is
    // the earliest its share shows.
    void started() { m_lastChange = Clock::now(); }

    // Between slices of an orbit that runs up to limit steps.
    void progress(std::int64_t done, std::int32_t limit)
    {
        const Clock::time_point now = Clock::now();
        if (now - m_lastChange < kInterval || !describesOurPicture())
            return;
        // Below 100 while the orbit runs: done < limit, or it would have
        // finished.
        const int percent = static_cast<int>(std::min<std::int64_t>(99, done * 100 / std::max(limit, 1)));
        if (percent == m_percent)
            return;
        m_percent = percent;
        m_lastChange = now;
        show(PictureDescription::orbitText(m_fields, percent));
    }

    // The orbit is complete: the pixels follow, as the description said
    // before the orbit's share showed.
    void finished()
    {
        if (m_percent >= 0 && describesOurPicture())
            show(PictureDescription::text(m_fields, PictureDescription::Stage::kDrawing));
        m_percent = -1;
    }

private:
    static constexpr auto kInterval = std::chrono::seconds(1);

    bool describesOurPicture() const { return m_picture.accessibleDescription() == m_shown; }
    void show(const QString &text)
    {
        m_shown = text;
        PictureDescription::show(m_picture, text);
    }

    QWidget &m_picture;
    const ViewFields &m_fields;
    QString m_shown;
    Clock::time_point m_lastChange;
    int m_percent = -1;
};

void describe(QWidget &picture, const ViewFields &fields, PictureDescription::Stage stage,
              const QString &error = QString())
{
    PictureDescription::show(picture, PictureDescription::text(fields, stage, error));
}

} // namespace

// Counts a running render for as long as it lives, and while any runs
// the pointer over the picture is the busy one: a deep view's reference
// orbit can take seconds with nothing on screen changing, and the busy
// pointer tells that the program works. It is the pointer that says the
// window still takes input, because it does: the render lets the window's
// events in. It follows the renders on the stack, not the busy flag,
// which a failed render leaves set while nothing runs.
class WindowRenderer::Scope {
public:
    explicit Scope(WindowRenderer &renderer) : m_renderer(renderer)
    {
        if (m_renderer.m_running++ == 0)
            m_renderer.m_pictureWidget.setCursor(Qt::BusyCursor);
    }
    ~Scope()
    {
        if (--m_renderer.m_running > 0)
            return;
        m_renderer.m_pictureWidget.unsetCursor();
        // A close abandons the renders; once the last has returned, nothing
        // computes any more.
        if (m_renderer.m_closed)
            m_renderer.stopWorkers();
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    WindowRenderer &m_renderer;
};

// What the engine tells this render and asks of it. Handlers run nested in
// the render at pace(): the render goes on unless one of them cleared the
// busy flag (a nested render that ended, the draw button, closing), with
// the limit they left.
class WindowRenderer::Hooks : public RenderHooks {
public:
    // view: the render's, once read.
    Hooks(WindowRenderer &renderer, const ViewFields &fields, const ParsedView &view)
        : m_renderer(renderer), m_view(view), m_orbitReport(renderer.m_pictureWidget, fields)
    {
    }

    bool hasStarted() const { return m_started; }

    void valuesTaken(std::int32_t limit) override { m_renderer.m_limit = limit; }

    void started() override
    {
        m_started = true;
        if (m_renderer.viewAccepted)
            m_renderer.viewAccepted(m_view);
    }

    Pace pace(int x, int y) override
    {
        // A pixel is black from the start of its iteration: handlers that
        // look at the picture now (a saved picture) see it so.
        if (y != kNoPixel)
            m_renderer.m_picture.setPixel(x, y, kBlack);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return {!m_renderer.m_busy, m_renderer.m_limit};
    }

    void pixelsReady(int x, int firstRow, int rows, const Rgb *colours) override
    {
        for (int i = 0; i < rows; ++i)
            m_column[i] = qRgb(colours[i].r, colours[i].g, colours[i].b);
        m_renderer.m_picture.setColumn(x, firstRow, firstRow + rows, m_column);
    }

    // The display shows the picture after every second column, and events
    // come in there.
    bool columnDone(int x, const ImageFrame &) override
    {
        if (x % 2 != 0)
            return false;
        m_renderer.m_surface.drawBitmap(QPoint(0, 0), m_renderer.m_picture);
        return true;
    }

    void orbitStarted() override { m_orbitReport.started(); }
    void orbitProgress(std::int64_t done, std::int32_t limit) override
    {
        m_orbitReport.progress(done, limit);
    }
    void orbitFinished() override { m_orbitReport.finished(); }

private:
    WindowRenderer &m_renderer;
    const ParsedView &m_view;
    bool m_started = false;
    OrbitReport m_orbitReport;
    QRgb m_column[kImageSize];
};

WindowRenderer::WindowRenderer(DisplaySurface &surface, QWidget &picture)
    : m_surface(surface), m_pictureWidget(picture)
{
}

WindowRenderer::~WindowRenderer() = default;

RenderWorkers &WindowRenderer::workers()
{
    if (!m_workers)
        m_workers = std::make_unique<RenderWorkers>(ThreadCount::configured());
    return *m_workers;
}

void WindowRenderer::stopWorkers()
{
    if (m_running == 0)
        m_workers.reset();
}

void WindowRenderer::close()
{
    m_closed = true;
    if (m_running > 0)
        m_busy = false;
    stopWorkers();
}

// The render of the fields read at its start. False when it was abandoned.
bool WindowRenderer::draw(const ViewFields &fields)
{
    ParsedView view;
    Hooks hooks(*this, fields, view);
    try {
        view = parseView(fields);
        return ::render(workers(), view, RenderSettings{.deepWork = &m_deepWork}, hooks);
    } catch (...) {
        // Only a view that could be read is one to come back to: texts that
        // are not numbers, or a view too deep, would only bring their
        // message back. Such a view draws nothing, so the picture on screen
        // stays the one to go back to.
        if (!hooks.hasStarted() && viewRefused)
            viewRefused();
        throw;
    }
}

void WindowRenderer::render(const ViewFields &fields)
{
    // A closed window starts no render, though a handler still running when
    // it closed may ask for one (the draw button, after its events).
    if (m_closed)
        return;
    const Scope scope(*this);
    m_busy = true;

    // A size they already have changes nothing: a render draws over the
    // image before it.
    m_surface.setWidth(kImageSize);
    m_surface.setHeight(kImageSize);
    m_picture.setWidth(kImageSize);
    m_picture.setHeight(kImageSize);

    // The picture's description follows the render: an abandoned one
    // leaves it to the render that took over.
    describe(m_pictureWidget, fields, PictureDescription::Stage::kDrawing);
    try {
        if (!draw(fields))
            return;
        // The last column reaches the display only with this copy.
        m_picture.setWidth(kImageSize);
        m_picture.setHeight(kImageSize);
        const QRect whole(0, 0, kImageSize, kImageSize);
        m_surface.copyRect(whole, m_picture, whole);
        m_busy = false;
        describe(m_pictureWidget, fields, PictureDescription::Stage::kDone);
    } catch (const std::exception &error) {
        describe(m_pictureWidget, fields, PictureDescription::Stage::kFailed,
                 ErrorHandler::shownText(ErrorHandler::messageOf(error)));
        throw;
    } catch (...) {
        describe(m_pictureWidget, fields, PictureDescription::Stage::kFailed,
                 QStringLiteral("Unknown error"));
        throw;
    }
}
