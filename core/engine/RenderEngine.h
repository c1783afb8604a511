#pragma once

#include "base/ImageGeometry.h"
#include "colour/ColourScheme.h"
#include "deep/DeepColumnEscaper.h"
#include "engine/RedoCount.h"
#include "view/ParsedView.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class DeepWorkCache;
class ReferenceOrbit;
class RenderWorkers;

// The program's one render: a view's picture computed on the render
// workers and handed to a front-end, pixel runs at a time, in colour. The
// window, --render and the icon tool are front-ends of it; each tells it
// what to do with the pixels through RenderHooks.
//
// The picture is width x height pixels, computed in bands of bandRows rows
// across the whole width, column by column from the left within a band and
// row by row from the top within a column: that is the order the pixels
// are handed on in. A view past the extended path first has its reference
// orbit computed, in slices of a few milliseconds, unless the front-end
// kept it (RenderSettings::deepWork).
//
// Between slices of work the render calls the front-end's pace(), at least
// every paceInterval while it computes or waits, and after a column when
// columnDone() asks for it. The window lets its events in there; its
// handlers may start a nested render, abandon this one or change the limit,
// and the answer says which. A new limit holds from the pixel in progress
// on: it and every later one are computed again with it (a deep view's
// orbit extended first when it falls short), the pixels before it stay.
//
// The colours are the scheme's colour of a pixel's escape step under the
// limit in force when it was handed on, black for a pixel that did not
// escape; they are made here and nowhere else.
//
// Every hook is called on the thread that called render(). Any may throw:
// the render ends, and the workers let go of its columns before render()
// passes the exception on.
class RenderHooks {
public:
    // pace()'s answer.
    struct Pace {
        // Stop now: render() returns false, handing on nothing more.
        bool abandoned = false;
        // The limit from the pixel in progress on, when it changed.
        std::optional<std::int32_t> limit;
    };
    // pace()'s x and y when no pixel is in progress.
    static constexpr int kNoPixel = -1;

    virtual ~RenderHooks() = default;

    // The view's values are taken: the left and top edges as doubles read
    // (FloatOverflowError before this), and the limit, which is the
    // render's from now until pace() changes it. A deep view's own checks
    // come next (DeepViewTooDeepError).
    virtual void valuesTaken(std::int32_t /*limit*/) {}
    // The view can be drawn: the render starts computing.
    virtual void started() {}

    // Between slices. (x, y) is the pixel in progress, y in the image's
    // rows, or kNoPixel for both during a reference orbit and after a
    // column.
    virtual Pace pace(int x, int y) = 0;

    // A band's computation has started on the workers; the band handed on
    // before it is complete.
    virtual void bandStarted(const ImageFrame & /*band*/) {}
    // Rows firstRow .. firstRow + rows - 1 of column x (image rows) are
    // final, colours[0 .. rows - 1] from the top.
    virtual void pixelsReady(int x, int firstRow, int rows, const Rgb *colours) = 0;
    // Column x of the band is complete. True asks for pace() now.
    virtual bool columnDone(int /*x*/, const ImageFrame & /*band*/) { return false; }
    // On a deep view only, just before columnDone(): the pixels of column
    // x of the band that the error bound left unsure and that were
    // computed again (RenderWorkers::Job::redoCount).
    virtual void deepColumnRedone(int /*x*/, const RedoCount & /*count*/) {}

    // A deep view's reference orbit starts, or goes on to a higher limit.
    // It finishes with the table of jumps along it (SkipTable.h), built
    // after it in slices of its own.
    virtual void orbitStarted() {}
    // Between its slices, when a pace() is due, just before it: the steps
    // computed so far of the limit's (all of them while the table is
    // built).
    virtual void orbitProgress(std::int64_t /*stepsDone*/, std::int32_t /*limit*/) {}
    virtual void orbitFinished() {}
};

// What a front-end asks of a render besides its view.
struct RenderSettings {
    int width = kImageSize; // 1 .. kMaxImageSide
    int height = kImageSize;
    // Rows computed at once across the whole width: the whole height for
    // a picture shown as it grows, a few for one streamed to a file.
    int bandRows = kImageSize;
    // The longest the render goes without a pace() while it computes.
    std::chrono::milliseconds paceInterval{15};
    // A deep view's inner loop. The portable one carries the error bound
    // on every processor, and so redoes pixels where the fast one does not
    // yet.
    DeepColumnEscaper::Path deepPath = DeepColumnEscaper::Path::Fast;
    // Where a deep view's work is taken from when it was kept, and kept for
    // the renders to come (DeepWorkCache.h): the window's, which draws the
    // same views again. Null: the render computes its own and keeps none.
    // A render given a shared orbit (below) does not use it.
    DeepWorkCache *deepWork = nullptr;
    // Whether a deep view's pixels jump along its orbit (SkipTable.h): the
    // table is built after the orbit, in its slices, and again for an
    // extended orbit. Off only to compare with.
    bool deepSkipping = true;
};

// Renders the view. True when every pixel was handed on, false when pace()
// answered abandoned. Errors: those named in RenderHooks (the view's), a
// deep limit beyond the orbit's cap (DeepLimitTooHighError), and whatever
// a hook throws.
//
// sharedOrbit is an orbit that views at the same point share, a zoom's
// frames: a deep view takes it when it serves it (DeepView.h), extends it
// in place when its limit needs more steps, and leaves it to the next
// render. Renders that share one run one after another. Null: the view
// computes an orbit of its own.
bool render(RenderWorkers &workers, const ParsedView &view, const RenderSettings &settings,
            RenderHooks &hooks, const std::shared_ptr<ReferenceOrbit> &sharedOrbit = nullptr);
