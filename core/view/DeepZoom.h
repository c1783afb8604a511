#pragma once

#include "view/ParsedView.h"

#include <cstdint>
#include <string>
#include <string_view>

// The zoom of a click as new coordinate texts, exact enough for views of any
// depth.
//
// Which path the new view takes is decided on the texts today's zoom writes
// (zoomSquare on the view read in extended, each edge in NumberText's 15
// digits): the window reads those texts back into extended to draw, so when
// that view is on the extended path (needsDeepPath is false) the window
// draws exactly what it always has, and the texts are exactly those. Only
// when that view would go deep, where 15 digits no longer resolve a pixel,
// are the edges computed from the texts in arbitrary precision and written
// with the digits the new view needs. Those longer texts are at worst a
// thousandth of a pixel from the exact edges, so a view just at the wall may
// read back on either side of it; either path resolves such a view.
struct ZoomedView {
    std::string left, right, top, bottom;
    bool deep = false; // the texts were computed in arbitrary precision
};

// The view of the four texts narrowed to the selection square around the
// pointer (x, y), as zoomSquare defines it (pointer sums wrapping around in
// 32 bits), the texts read and written with the given separator.
//
// On the deep path each new edge is the exact value of zoomSquare's formula
// on the exact values of the texts (new left = left + (lowX / 600) x width,
// new right = right - (1 - highX / 600) x width, with rows the same way),
// written with the fewest significant digits that keep it within a
// thousandth of the new view's pixel (its width / 600 for left and right,
// its height / 600 for top and bottom); an axis of zero extent keeps its
// texts' values exactly.
//
// Errors are those of readViewRect: the ConvertError of the first text in
// the order right, left, bottom, top that is not a number, and
// FloatOverflowError for a width or height beyond a double.
ZoomedView zoomTexts(std::string_view left, std::string_view right, std::string_view top,
                     std::string_view bottom, std::int32_t x, std::int32_t y, std::string_view separator);

// The same for a view read once (parseView): its texts and its reading, with
// the current separator.
ZoomedView zoomView(const ParsedView &view, std::int32_t x, std::int32_t y);
