#include "RenderPipeline.h"

#include "MainWindow.h"
#include "PictureDescription.h"

#include "ErrorHandler.h"
#include "base/ImageGeometry.h"
#include "colour/ColourScheme.h"
#include "engine/ColumnCursor.h"
#include "kernel/EscapeKernel.h"
#include "view/RenderView.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The longest a render lets the window's events wait, however long its
// pixels take.
constexpr auto kEventInterval = std::chrono::milliseconds(15);
constexpr QRgb kBlack = qRgb(0, 0, 0);

using View = RenderView;

// Handlers run nested in the render here. The render goes on unless one of
// them cleared busy: a nested render that ended, or the draw button.
bool letEventsIn(const RenderState &state, Clock::time_point &lastEvents)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    lastEvents = Clock::now();
    return state.busy;
}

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
    void progress(const DeepView &deep, std::int32_t limit)
    {
        const Clock::time_point now = Clock::now();
        if (now - m_lastChange < kInterval || !describesOurPicture())
            return;
        // Below 100 while the orbit runs: done < limit, or it would have
        // finished.
        const auto done = static_cast<std::int64_t>(deep.orbit().coveredLimit());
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

// Computes a deep view's reference orbit for limit in slices of a few
// milliseconds, letting events in as a render does. False when the render
// was abandoned.
bool completeOrbit(DeepView &deep, std::int32_t limit, const RenderState &state,
                   Clock::time_point &lastEvents, OrbitReport &report)
{
    report.started();
    while (!deep.advance(deep.orbitSliceSteps())) {
        if (Clock::now() - lastEvents < kEventInterval)
            continue;
        report.progress(deep, limit);
        if (!letEventsIn(state, lastEvents))
            return false;
    }
    report.finished();
    return true;
}

// The work of one renderView from column to column.
class RenderPass {
public:
    // deep: the view's orbit, complete for its limit, when it is past the
    // extended path.
    RenderPass(MainWindow &window, const View &view, std::shared_ptr<DeepView> deep,
               Clock::time_point lastEvents, OrbitReport &orbitReport)
        : m_window(window), m_state(window.renderState()), m_orbitReport(orbitReport),
          m_scheme(view.indexR, view.indexG, view.indexB), m_workView{view.dx,  view.dy, view.left,
                                                                      view.top, deep,    ImageFrame{}},
          m_deep(std::move(deep)), m_steps(window.renderWorkers(), m_workView, view.limit),
          m_lastEvents(lastEvents)
    {
    }

    // Computes column x into the picture. False when the render was
    // abandoned.
    bool drawColumn(int x);

    // Shows the image after every second column and lets events in there,
    // and after any column that took long. False when the render was
    // abandoned.
    bool afterColumn(int x);

private:
    void colourRun(int x, int first, int done);
    bool eventsDue() const { return Clock::now() - m_lastEvents >= kEventInterval; }
    bool letEventsIn() { return ::letEventsIn(m_state, m_lastEvents); }
    bool coverDeepLimit(std::int32_t limit);

    MainWindow &m_window;
    RenderState &m_state;
    OrbitReport &m_orbitReport;
    ColourScheme m_scheme;
    RenderWorkers::View m_workView;
    // A deep view's exact corners and reference orbit, or none. The job and
    // whoever computes with them hold them too; a higher limit than the
    // orbit covers replaces them by an extended copy.
    std::shared_ptr<DeepView> m_deep;
    ColumnCursor m_steps;
    Clock::time_point m_lastEvents;
    QRgb m_colours[kImageSize];
};

bool RenderPass::drawColumn(int x)
{
    std::int32_t limit = m_state.limit;
    if (m_deep && !m_deep->covers(limit)) {
        if (!coverDeepLimit(limit))
            return false;
        m_steps.startColumn(x, limit, m_workView);
    } else {
        m_steps.startColumn(x, limit);
    }
    int y = 0;
    while (y < kImageSize) {
        const int done = m_steps.advance(y, m_lastEvents + kEventInterval);
        if (y < done) {
            // busy can only change while events are processed, so one look
            // covers the whole run of pixels.
            if (!m_state.busy)
                return false;
            colourRun(x, y, done);
            y = done;
        }
        if (y < kImageSize && eventsDue()) {
            // A pixel is black from the start of its iteration: handlers
            // that look at the picture now (a saved picture) see it so.
            m_state.picture.setPixel(x, y, kBlack);
            if (!letEventsIn())
                return false;
            // A handler changed the limit (the defaults command, a nested
            // render that failed): the render uses it from here on, so the
            // pixel in progress and those below it start again with it.
            if (m_state.limit != limit) {
                limit = m_state.limit;
                if (m_deep && !m_deep->covers(limit)) {
                    if (!coverDeepLimit(limit))
                        return false;
                    m_steps.restartFrom(y, limit, m_workView);
                } else {
                    m_steps.restartFrom(y, limit);
                }
            }
        }
    }
    return true;
}

// The limit may have changed since the last run (the defaults command), so
// the colour step is taken from it again.
void RenderPass::colourRun(int x, int first, int done)
{
    m_scheme.prepare(m_state.limit);
    for (int y = first; y < done; ++y) {
        const std::int32_t step = m_steps.step(y);
        if (step == Escape::kNoEscape) {
            m_colours[y] = kBlack;
        } else {
            const Rgb c = m_scheme.preparedColourOf(step);
            m_colours[y] = qRgb(c.r, c.g, c.b);
        }
    }
    m_state.picture.setColumn(x, first, done, m_colours + first);
}

bool RenderPass::afterColumn(int x)
{
    const bool refresh = x % 2 == 0;
    if (!refresh && !eventsDue())
        return true;
    if (refresh)
        m_window.displaySurface->drawBitmap(QPoint(0, 0), m_state.picture);
    return letEventsIn();
}

// The orbit runs as far as the pixels of this limit need, extended on a copy
// while the job goes on with the one it has. A nested render may change
// the limit meanwhile; the render looks at it again at its next events.
// False when the render was abandoned.
bool RenderPass::coverDeepLimit(std::int32_t limit)
{
    auto extended = std::make_shared<DeepView>(*m_deep);
    extended->setLimit(limit);
    if (!completeOrbit(*extended, limit, m_state, m_lastEvents, m_orbitReport))
        return false;
    m_deep = std::move(extended);
    m_workView.deep = m_deep;
    return true;
}

} // namespace

namespace {

void describePicture(MainWindow &window, const ViewFields &fields, PictureDescription::Stage stage,
                     const QString &error = QString())
{
    PictureDescription::show(*window.imageOverlay, PictureDescription::text(fields, stage, error));
}

// The render of the fields read at its start. False when it was abandoned.
bool drawView(MainWindow &window, const ViewFields &fields)
{
    RenderState &state = window.renderState();
    // Only a view that could be read is one to come back to: texts that are
    // not numbers, or a view too deep, would only bring their message back.
    // Such a view draws nothing, so the picture on screen stays the one to
    // go back to.
    View view;
    std::shared_ptr<DeepView> deep;
    try {
        view = readRenderView(fields);
        state.limit = view.limit;
        deep = view.deep ? deepViewOf(fields, view.limit) : nullptr;
    } catch (...) {
        window.refuseView();
        throw;
    }
    window.recordView(fields);
    Clock::time_point lastEvents = Clock::now();
    OrbitReport orbitReport(*window.imageOverlay, fields);
    if (deep && !completeOrbit(*deep, view.limit, state, lastEvents, orbitReport))
        return false;
    RenderPass pass(window, view, std::move(deep), lastEvents, orbitReport);
    for (int x = 0; x < kImageSize; ++x)
        if (!pass.drawColumn(x) || !pass.afterColumn(x))
            return false;

    // The last column reaches the display only with this copy.
    state.picture.setWidth(kImageSize);
    state.picture.setHeight(kImageSize);
    const QRect whole(0, 0, kImageSize, kImageSize);
    window.displaySurface->copyRect(whole, state.picture, whole);
    state.busy = false;
    return true;
}

} // namespace

void renderView(MainWindow &window)
{
    // A closed window starts no render, though a handler still running when
    // it closed may ask for one (the draw button, after its events).
    if (window.isClosed())
        return;
    const MainWindow::RenderScope scope(window);
    RenderState &state = window.renderState();
    state.busy = true;

    // A size they already have changes nothing: a render draws over the
    // image before it.
    window.displaySurface->setWidth(kImageSize);
    window.displaySurface->setHeight(kImageSize);
    state.picture.setWidth(kImageSize);
    state.picture.setHeight(kImageSize);

    // The picture's description follows the render: an abandoned one
    // leaves it to the render that took over.
    const ViewFields fields = window.viewFields();
    describePicture(window, fields, PictureDescription::Stage::kDrawing);
    try {
        if (drawView(window, fields))
            describePicture(window, fields, PictureDescription::Stage::kDone);
    } catch (const std::exception &error) {
        describePicture(window, fields, PictureDescription::Stage::kFailed,
                        ErrorHandler::shownText(ErrorHandler::messageOf(error)));
        throw;
    } catch (...) {
        describePicture(window, fields, PictureDescription::Stage::kFailed, QStringLiteral("Unknown error"));
        throw;
    }
}
