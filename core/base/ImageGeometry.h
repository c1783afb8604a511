#pragma once

// The window's image is a fixed square of pixels, the same for the bitmap,
// the display surface, the escape kernel and the zoom. Column x lies
// x / width of the way across the view's rectangle and row y lies y / height of
// the way down: the grid puts each pixel's top-left corner on its point.
inline constexpr int kImageSize = 600;

// The largest width and height an exported picture may have: pixel indices
// and the kernel's fractions stay well inside int, a row of it fits any
// encoder, and a deep view's offsets need 16 bits for a pixel's place.
inline constexpr int kMaxImageSide = 65535;

// An image of width x height pixels, of which a render computes the rows
// bandTop .. bandTop + bandRows - 1 of every column: the window's picture
// is one band of all its 600 rows; an export goes band by band to keep its
// memory to a few rows. Rows inside a band are numbered from 0.
struct ImageFrame {
    int width = kImageSize;
    int height = kImageSize;
    int bandTop = 0;
    int bandRows = kImageSize;

    friend bool operator==(const ImageFrame &, const ImageFrame &) = default;
};
