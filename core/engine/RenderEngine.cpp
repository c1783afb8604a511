#include "engine/RenderEngine.h"

#include "deep/DeepView.h"
#include "deep/SkipTable.h"
#include "engine/ColumnCursor.h"
#include "engine/DeepWorkCache.h"
#include "kernel/EscapeKernel.h"
#include "numeric/Extended.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::uint8_t lowByte(std::int32_t value)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value));
}

// One call of render(): the view's values as the workers take them, the
// limit in force and the pacing.
class Render {
public:
    Render(RenderWorkers &workers, const RenderSettings &settings, RenderHooks &hooks, const ParsedView &view,
           const std::shared_ptr<ReferenceOrbit> &sharedOrbit)
        : m_workers(workers), m_settings(settings), m_hooks(hooks), m_sharedOrbit(sharedOrbit),
          m_scheme(lowByte(view.fields.scheme[ViewFields::kRed]),
                   lowByte(view.fields.scheme[ViewFields::kGreen]),
                   lowByte(view.fields.scheme[ViewFields::kBlue])),
          m_colours(static_cast<std::size_t>(std::min(settings.bandRows, settings.height)))
    {
    }

    bool run(const ParsedView &view);

private:
    bool drawBand(int top, int rows);
    bool drawColumn(ColumnCursor &cursor, int x, const ImageFrame &band);
    void handOn(const ColumnCursor &cursor, int x, const ImageFrame &band, int first, int done);
    bool paceDue() const { return Clock::now() - m_lastPace >= m_settings.paceInterval; }
    bool pace(int x, int y);
    bool completeOrbit(DeepView &deep, std::int32_t limit, std::shared_ptr<SkipTable> &table);
    bool advanceOrbit(DeepView &deep);
    bool buildSkipTable(const DeepView &deep, std::int32_t limit, std::shared_ptr<SkipTable> &table);
    bool paceOrbit(const DeepView &deep, std::int32_t limit);
    bool coverLimit(std::int32_t limit);
    DeepWorkCache::Work deepWorkOf(const ParsedView::DeepCorners &corners);
    std::shared_ptr<DeepView> goingOn(const DeepView &deep, std::int32_t limit);
    void adopt(DeepWorkCache::Work work);
    void keepDeepWork(const std::shared_ptr<DeepView> &deep, const std::shared_ptr<SkipTable> &table);
    // The work cache this render takes and keeps deep work in, if any.
    DeepWorkCache *deepWork() const { return m_sharedOrbit ? nullptr : m_settings.deepWork; }

    RenderWorkers &m_workers;
    const RenderSettings &m_settings;
    RenderHooks &m_hooks;
    const std::shared_ptr<ReferenceOrbit> &m_sharedOrbit;
    ColourScheme m_scheme;
    // What the columns are computed from. Its deep view is m_deep, or its
    // extended copy once the limit rose past the orbit; the job and whoever
    // computes with it hold it too.
    RenderWorkers::View m_workView;
    std::shared_ptr<DeepView> m_deep;
    // The jumps along m_deep's orbit, made for it (or kept with it) and
    // replaced with it; the job and whoever computes with it hold it too.
    // Null without skipping, and until one is built.
    std::shared_ptr<SkipTable> m_skipTable;
    // The limit in force: the view's, or the last that pace() answered.
    std::int32_t m_limit = 0;
    Clock::time_point m_lastPace;
    std::vector<Rgb> m_colours; // one column of a band
};

bool Render::run(const ParsedView &view)
{
    // The values are taken in the order their first failure is the one
    // reported: the width and height were read with the view, the left and
    // top edges come next, then the limit.
    m_workView.dx = view.rect.dx;
    m_workView.dy = view.rect.dy;
    m_workView.left = toDoubleChecked(view.rect.edges.left);
    m_workView.top = toDoubleChecked(view.rect.edges.top);
    m_workView.deepPath = m_settings.deepPath;
    m_limit = view.limit();
    m_hooks.valuesTaken(m_limit);
    DeepWorkCache::Work work;
    if (view.deep)
        work = deepWorkOf(*view.deep);
    m_hooks.started();
    m_lastPace = Clock::now();
    if (work.view) {
        if (!completeOrbit(*work.view, m_limit, work.skipTable))
            return false;
        adopt(std::move(work));
    }
    for (int top = 0; top < m_settings.height; top += m_settings.bandRows)
        if (!drawBand(top, std::min(m_settings.bandRows, m_settings.height - top)))
            return false;
    return true;
}

bool Render::drawBand(int top, int rows)
{
    const ImageFrame band{m_settings.width, m_settings.height, top, rows};
    m_workView.frame = band;
    const std::int32_t limit = m_limit;
    if (!coverLimit(limit))
        return false;
    ColumnCursor cursor(m_workers, m_workView, limit);
    m_hooks.bandStarted(band);
    for (int x = 0; x < band.width; ++x)
        if (!drawColumn(cursor, x, band))
            return false;
    return true;
}

bool Render::drawColumn(ColumnCursor &cursor, int x, const ImageFrame &band)
{
    const std::int32_t limit = m_limit;
    if (!coverLimit(limit))
        return false;
    cursor.startColumn(x, limit, m_workView);
    int y = 0;
    while (y < band.bandRows) {
        const int done = cursor.advance(y, m_lastPace + m_settings.paceInterval);
        if (y < done) {
            handOn(cursor, x, band, y, done);
            y = done;
        }
        if (y < band.bandRows && paceDue()) {
            if (!pace(x, band.bandTop + y))
                return false;
            // The pixel in progress and those below it start again with
            // the new limit; pace() may change it once more while the
            // orbit extends, which the next pace sees.
            if (m_limit != cursor.limit()) {
                const std::int32_t newLimit = m_limit;
                if (!coverLimit(newLimit))
                    return false;
                cursor.restartFrom(y, newLimit, m_workView);
            }
        }
    }
    if (m_deep)
        m_hooks.deepColumnRedone(x, cursor.redoCount());
    if (m_hooks.columnDone(x, band) || paceDue())
        return pace(RenderHooks::kNoPixel, RenderHooks::kNoPixel);
    return true;
}

void Render::handOn(const ColumnCursor &cursor, int x, const ImageFrame &band, int first, int done)
{
    m_scheme.prepare(m_limit);
    for (int y = first; y < done; ++y) {
        const std::int32_t step = cursor.step(y);
        m_colours[static_cast<std::size_t>(y)] =
            step == Escape::kNoEscape ? Rgb{} : m_scheme.preparedColourOf(step);
    }
    m_hooks.pixelsReady(x, band.bandTop + first, done - first, m_colours.data() + first);
}

bool Render::pace(int x, int y)
{
    const RenderHooks::Pace answer = m_hooks.pace(x, y);
    m_lastPace = Clock::now();
    if (answer.abandoned)
        return false;
    if (answer.limit)
        m_limit = *answer.limit;
    return true;
}

// Computes the orbit for limit in slices, and then its table, pacing as
// the pixels do. False when the render was abandoned.
bool Render::completeOrbit(DeepView &deep, std::int32_t limit, std::shared_ptr<SkipTable> &table)
{
    m_hooks.orbitStarted();
    while (!advanceOrbit(deep))
        if (!paceOrbit(deep, limit))
            return false;
    if (!buildSkipTable(deep, limit, table))
        return false;
    m_hooks.orbitFinished();
    return true;
}

// The table of jumps for the finished orbit of deep, into table (null
// without skipping), in slices of a few milliseconds at most: a merge takes
// about as long as an MPFR step at 200 bits (SkipTable::advance), whatever
// the view's precision. False when the render was abandoned; table is then
// left as it was.
bool Render::buildSkipTable(const DeepView &deep, std::int32_t limit, std::shared_ptr<SkipTable> &table)
{
    if (!m_settings.deepSkipping) {
        table.reset();
        return true;
    }
    // A table kept with the view (DeepWorkCache.h) holds for it as it is.
    if (table && &table->view() == &deep && table->finished())
        return true;
    auto built = std::make_shared<SkipTable>(deep);
    while (!built->advance(DeepView::kOrbitSliceSteps))
        if (!paceOrbit(deep, limit))
            return false;
    table = std::move(built);
    return true;
}

// The orbit's pace between its slices or its table's. False when the
// render was abandoned.
bool Render::paceOrbit(const DeepView &deep, std::int32_t limit)
{
    if (!paceDue())
        return true;
    m_hooks.orbitProgress(static_cast<std::int64_t>(deep.orbit().coveredLimit()), limit);
    return pace(RenderHooks::kNoPixel, RenderHooks::kNoPixel);
}

// A deep view's orbit runs as far as the pixels of limit need, extended on
// a copy while the job goes on with the one it has. pace() may change the
// limit in force meanwhile; the render looks at it again at its next pace.
// False when the render was abandoned.
bool Render::coverLimit(std::int32_t limit)
{
    if (!m_deep || m_deep->covers(limit))
        return true;
    // The old table holds for the old view: the pixels of the extended one
    // jump along a table of its own.
    DeepWorkCache::Work extended{goingOn(*m_deep, limit), nullptr};
    if (!completeOrbit(*extended.view, limit, extended.skipTable))
        return false;
    adopt(std::move(extended));
    return true;
}

// Deep work whose orbit and table are complete becomes what the columns
// are computed from, and is kept.
void Render::adopt(DeepWorkCache::Work work)
{
    m_deep = std::move(work.view);
    m_skipTable = std::move(work.skipTable);
    keepDeepWork(m_deep, m_skipTable);
    m_workView.deep = m_deep;
    m_workView.skips = m_skipTable;
}

// A copy of deep whose orbit goes on from its steps to limit, kept at once.
std::shared_ptr<DeepView> Render::goingOn(const DeepView &deep, std::int32_t limit)
{
    auto copy = std::make_shared<DeepView>(deep);
    copy->setLimit(limit);
    keepDeepWork(copy, nullptr);
    return copy;
}

// One slice of the orbit; true when it is done. A slice that threw may
// have stopped inside a step (between the MPFR values and the stored
// point), and the cache must not hand that orbit on.
bool Render::advanceOrbit(DeepView &deep)
{
    DeepWorkCache *const cache = deepWork();
    const std::int32_t before = deep.orbit().coveredLimit();
    bool done = false;
    try {
        done = deep.advance(deep.orbitSliceSteps());
    } catch (...) {
        if (cache)
            cache->forget(deep);
        throw;
    }
    if (cache)
        cache->countSteps(deep.orbit().coveredLimit() - before);
    return done;
}

// The deep work of the corners at the render's limit: the one kept for
// them as it is (with its table) when its orbit covers the limit, else a
// copy of its view that goes on from the steps it has; a new view when none
// is kept.
DeepWorkCache::Work Render::deepWorkOf(const ParsedView::DeepCorners &c)
{
    if (DeepWorkCache *const cache = deepWork()) {
        DeepWorkCache::Work kept =
            cache->find(c.left, c.right, c.top, c.bottom, m_settings.width, m_settings.height);
        if (kept.view && kept.view->covers(m_limit))
            return kept;
        if (kept.view)
            return {goingOn(*kept.view, m_limit), nullptr};
    }
    auto made = std::make_shared<DeepView>(c.left, c.right, c.top, c.bottom, m_sharedOrbit, m_limit,
                                           m_settings.width, m_settings.height);
    keepDeepWork(made, nullptr);
    return {made, nullptr};
}

// Keeps a deep view's work for the renders to come: from its start, so
// that a render nested in this one (the draw button pressed again while the
// orbit runs) goes on from the steps computed so far, and again once its
// orbit is done, when its size is known.
void Render::keepDeepWork(const std::shared_ptr<DeepView> &deep, const std::shared_ptr<SkipTable> &table)
{
    if (DeepWorkCache *const cache = deepWork())
        cache->keep({deep, table});
}

} // namespace

bool render(RenderWorkers &workers, const ParsedView &view, const RenderSettings &settings,
            RenderHooks &hooks, const std::shared_ptr<ReferenceOrbit> &sharedOrbit)
{
    Render render(workers, settings, hooks, view, sharedOrbit);
    return render.run(view);
}
