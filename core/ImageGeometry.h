#pragma once

// The image is a fixed square of pixels, the same for the bitmap, the display
// surface, the escape kernel and the zoom. Column x lies x / kImageSize of the
// way across the view window and row y lies y / kImageSize of the way down:
// the grid puts each pixel's top-left corner on its point.
inline constexpr int kImageSize = 600;
