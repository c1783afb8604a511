#pragma once

#include "numeric/MpfrValue.h"
#include "view/ViewFields.h"
#include "view/ViewRect.h"

#include <cstdint>
#include <memory>

// A view read once from its fields by the command that takes it: a render,
// a click's zoom. Everything after the reading (the engine, the zoom, the
// history) works from this one value, so they all agree on what the texts
// said and fail at the same text.
//
// It is one of two grids. On the extended path (deep empty) a pixel's point
// comes from the edges in extended and the width and height as doubles, as
// the program has always drawn. Past the precision wall (needsDeepPath) the
// grid is the four corners read exactly, which the deep path divides into
// pixels itself; the extended values are still read, for the zoom and for
// the errors, which are the same on both paths.
struct ParsedView {
    // The corners of a deep view at the precision that holds every digit of
    // their texts (and kTextGuardBits more).
    struct DeepCorners {
        MpfrValue left, right, top, bottom;
    };

    // The fields as they were read: the texts as typed, the limit, the
    // colour indices. The history keeps these, not the values.
    ViewFields fields;
    // The edges in extended and the width and height stored as doubles.
    ViewRect rect;
    // Set for a view past the extended path. Shared: copies of a view are
    // cheap whatever the length of its texts.
    std::shared_ptr<const DeepCorners> deep;

    std::int32_t limit() const { return fields.limit; }
    bool isDeep() const { return deep != nullptr; }
};

// Reads the fields with the current decimal separator. Errors are those of
// readViewRect, in its order (ConvertError for the first text that is
// not a number, FloatOverflowError for a width or height beyond a double);
// a deep view's corners read exactly once its texts have read as numbers.
ParsedView parseView(const ViewFields &fields);
