#include "RenderPipeline.h"

#include "MainWindow.h"

#include "ColourScheme.h"
#include "ColumnCursor.h"
#include "EscapeKernel.h"
#include "Extended.h"
#include "ImageGeometry.h"
#include "ViewWindow.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The longest a render lets the window's events wait, however long its
// pixels take.
constexpr auto kEventInterval = std::chrono::milliseconds(15);
constexpr QRgb kBlack = qRgb(0, 0, 0);

std::uint8_t lowByte(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value));
}

// What a render takes from the fields at its start. Handlers that run nested
// in the render may change the fields; the render keeps these copies.
struct View {
    double dx = 0, dy = 0, left = 0, top = 0;
    std::int32_t limit = 0;
    std::uint8_t indexR = 0, indexG = 0, indexB = 0; // low bytes of the colour fields
};

// Reads the fields in the order whose first failure is the one reported.
View readView(const ViewFields &fields)
{
    const auto &texts = fields.coordinates;
    const ViewWindow window = readViewWindow(texts[ViewFields::kLeft], texts[ViewFields::kRight],
                                             texts[ViewFields::kTop], texts[ViewFields::kBottom]);
    View view;
    view.dx = window.dx;
    view.dy = window.dy;
    view.left = toDoubleChecked(window.edges.left);
    view.top = toDoubleChecked(window.edges.top);
    view.limit = fields.limit;
    view.indexR = lowByte(fields.scheme[ViewFields::kRed]);
    view.indexG = lowByte(fields.scheme[ViewFields::kGreen]);
    view.indexB = lowByte(fields.scheme[ViewFields::kBlue]);
    return view;
}

// The work of one renderView from column to column.
class RenderPass {
public:
    RenderPass(MainWindow &window, const View &view)
        : m_window(window), m_state(window.renderState()), m_scheme(view.indexR, view.indexG, view.indexB),
          m_steps(window.renderWorkers(), {view.dx, view.dy, view.left, view.top}, view.limit)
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
    bool letEventsIn();

    MainWindow &m_window;
    RenderState &m_state;
    ColourScheme m_scheme;
    ColumnCursor m_steps;
    Clock::time_point m_lastEvents = Clock::now();
    QRgb m_colours[kImageSize];
};

bool RenderPass::drawColumn(int x)
{
    std::int32_t limit = m_state.limit;
    m_steps.startColumn(x, limit);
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
                m_steps.restartFrom(y, limit);
            }
        }
    }
    return true;
}

// Only an escaped pixel needs the colour step, and only the colour step can
// fail. When it fails, the pixels up to the failing one are black, as when
// they are drawn one at a time (the failing one was made black before its
// iteration), and the error ends the render.
void RenderPass::colourRun(int x, int first, int done)
{
    int firstEscaped = first;
    while (firstEscaped < done && m_steps.step(firstEscaped) == Escape::kNoEscape)
        ++firstEscaped;
    if (firstEscaped < done) {
        try {
            m_scheme.prepare(m_state.limit);
        } catch (...) {
            std::fill(m_colours + first, m_colours + firstEscaped + 1, kBlack);
            m_state.picture.setColumn(x, first, firstEscaped + 1, m_colours + first);
            throw;
        }
    }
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

// Handlers run nested in the render here. The render goes on unless one of
// them cleared busy: a nested render that ended, or the draw button.
bool RenderPass::letEventsIn()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_lastEvents = Clock::now();
    return m_state.busy;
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

    const ViewFields fields = window.viewFields();
    const View view = readView(fields);
    state.limit = view.limit;
    // Only a view that could be read is one to come back to: texts that are
    // not numbers would only bring their message back.
    window.recordView(fields);
    RenderPass pass(window, view);
    for (int x = 0; x < kImageSize; ++x)
        if (!pass.drawColumn(x) || !pass.afterColumn(x))
            return;

    // The last column reaches the display only with this copy.
    state.picture.setWidth(kImageSize);
    state.picture.setHeight(kImageSize);
    const QRect whole(0, 0, kImageSize, kImageSize);
    window.displaySurface->copyRect(whole, state.picture, whole);
    state.busy = false;
}
