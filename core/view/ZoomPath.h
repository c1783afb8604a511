#pragma once

#include "base/Errors.h"
#include "view/ViewFields.h"

#include <array>
#include <string>
#include <string_view>

// The views of a zoom movie: frame k of n, from a start view down to a
// target, every frame centred on the target's centre and shaped like the
// picture, so that nothing is stretched.
//
// Frame k's height is h_0 (h_last / h_0)^(k / (n - 1)), h_0 the start's
// height and h_last the target's: the same factor from each frame to the
// next, so the zoom looks steady. Its width is the height times W / H. The
// last frame is the target widened or narrowed about its centre to the
// picture's aspect, which is what --fit does to a single view. Each frame
// keeps the target's orientation (the signs of its width and height).
//
// Edges are computed from the texts in arbitrary precision and written
// with the fewest digits that keep each within a thousandth of the frame's
// pixel of the exact edge, as a click's zoom writes them; so a deep frame
// is a deep view with all the digits it needs, and the frames depend on the
// texts, n, k and the size alone, the same on every machine.
namespace ZoomPath {

using Edges = std::array<std::string, ViewFields::kCoordinateCount>; // in ViewFields' order

// A target that cannot end a zoom from the start: said after the target's
// file name.
class PathError : public Error {
public:
    using Error::Error;
};

// Frame k (0 .. frameCount - 1, frameCount at least 2) of the zoom from
// start to target for a width x height picture, the texts read and written
// with the separator. Errors: the ConvertError of a text that is not a
// number, PathError for a target without height or taller than the start.
Edges frame(const Edges &start, const Edges &target, int frameCount, int k, int width, int height,
            std::string_view separator);

// The view widened or narrowed about its centre to the picture's aspect,
// its height kept: the last frame of any zoom ending in it. An edge whose
// text is already within the bound keeps its text, so a view that has the
// picture's aspect comes out as it went in. PathError for a view without
// height.
Edges fitted(const Edges &view, int width, int height, std::string_view separator);

} // namespace ZoomPath
