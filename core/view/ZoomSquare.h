#pragma once

#include "view/ViewRect.h"

#include <cstdint>

// The selection square around the pointer (cx, cy): columns cx - kHalfSquare
// to cx + kHalfSquare - 1 and the same rows, kSquareSide pixels on each side.
inline constexpr int kHalfSquare = 49;
inline constexpr int kSquareSide = 2 * kHalfSquare;

// The view narrowed to the selection square around the pointer, in image
// pixels: the new left and right edges are the real parts of columns
// x - kHalfSquare and x + kHalfSquare of the old view, the new top and bottom
// the imaginary parts of those rows, each computed in extended from the old
// edge and the stored width or height (the divisor is the image size on both
// axes). Pointer sums wrap around in 32 bits. Nothing is clamped: a square
// reaching beyond the image takes in area outside the old view.
ViewEdges zoomSquare(const ViewRect &view, std::int32_t x, std::int32_t y);
