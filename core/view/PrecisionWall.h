#pragma once

#include "view/ViewRect.h"

// Where extended arithmetic stops resolving a view.
//
// The extended-precision renderer takes the view as doubles: left and top,
// and the width and height. A pixel of a view w wide lies w / 600 from the
// next, while left carries only 53 bits: once the pixel spacing comes near
// the double spacing at the view's corners (2^-52 of their magnitude, about
// 2.2e-16), neighbouring columns or rows fall on the same values and the
// picture turns into blocks; well before that, each pixel's point is off by
// a visible part of a pixel.
//
// So a view goes to the arbitrary-precision (deep) path when its width or
// height, in magnitude, is below kDeepPathRatio times its largest corner
// magnitude (the largest of |left|, |right|, |top|, |bottom|). At the ratio
// a pixel spans 5e-13 / 600, about 3.8 doubles at the largest corner: every
// view at least 1e-12 of its corners wide and high keeps the extended path
// and its arithmetic bit for bit, with room for the rounding of texts that
// say exactly 1e-12, and every view where columns or rows would merge (a
// pixel under one double) is deep. A view whose corners are all zero has
// nothing to resolve and stays.
inline constexpr long double kDeepPathRatio = 5e-13L;

bool needsDeepPath(const ViewRect &view);
