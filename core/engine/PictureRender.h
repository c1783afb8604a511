#pragma once

#include "engine/RedoCount.h"
#include "engine/RenderWorkers.h"
#include "view/ParsedView.h"
#include "view/ViewFields.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ReferenceOrbit;

// Where a rendered picture's pixels go: rows top to bottom, a band of them
// at a time, 3 bytes a pixel (red, green, blue), width * 3 bytes a row.
class PictureRowSink {
public:
    virtual ~PictureRowSink() = default;
    virtual void writeRows(int firstRow, int rows, const std::uint8_t *rgb) = 0;
};

// Renders the view of the fields into a width x height picture (each
// 1 .. kMaxImageSide) with the window's arithmetic and colours: at
// 600 x 600 it is the window's picture. The picture is computed in bands of
// rows across its whole width on the render workers, so the memory it
// takes grows with the width, not with the area. After every column of a
// band, progress gets the number of pixels final so far; it may throw to
// stop the render. Errors are the window's (a text that is not a number,
// a value beyond a double, a deep view too deep), as
// exceptions, and the sink's own. Returns, for a view past the precision
// wall, its pixels computed again (RenderWorkers::Job::redoCount); nothing
// for one on the extended path. deepPath picks a deep view's inner loop;
// sharedOrbit, when given, is render()'s (RenderEngine.h); deepSkipping
// off renders without jumps along the orbit, to compare with.
std::optional<RedoCount> renderPicture(RenderWorkers &workers, const ViewFields &fields, int width,
                                       int height, PictureRowSink &sink,
                                       const std::function<void(std::int64_t pixelsDone)> &progress,
                                       DeepColumnEscaper::Path deepPath = DeepColumnEscaper::Path::Fast,
                                       const std::shared_ptr<ReferenceOrbit> &sharedOrbit = nullptr,
                                       bool deepSkipping = true);

// The same for a view already read (parseView), for a front-end that reads
// it for a purpose of its own too.
std::optional<RedoCount> renderPicture(RenderWorkers &workers, const ParsedView &view, int width, int height,
                                       PictureRowSink &sink,
                                       const std::function<void(std::int64_t pixelsDone)> &progress,
                                       DeepColumnEscaper::Path deepPath = DeepColumnEscaper::Path::Fast,
                                       const std::shared_ptr<ReferenceOrbit> &sharedOrbit = nullptr,
                                       bool deepSkipping = true);

// The rows of a band for a picture width pixels wide: a few hundred
// thousand pixels, enough for every thread to find columns of work.
int pictureBandRows(int width, int height);
