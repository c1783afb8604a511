#pragma once

#include <string_view>

// The rectangle of the complex plane the image shows, as the four coordinate
// fields give it: the real parts of the left and right edges, the imaginary
// parts of the top and bottom edges.
struct ViewEdges {
    long double left = 0, right = 0, top = 0, bottom = 0;
};

// The edges and the width and height that the renderer and the zoom take
// from them: right - left and bottom - top, subtracted in extended and
// stored as double.
struct ViewRect {
    ViewEdges edges;
    double dx = 0, dy = 0;
};

// Reads the four coordinate texts with the current decimal separator, in the
// order the program always reads them: right and left, then the width;
// bottom and top, then the height. So the first bad text in that order is
// the one reported (ConvertError), and a width that does not fit a double
// (FloatOverflowError) is reported before the bottom and top are read.
ViewRect readViewRect(std::string_view left, std::string_view right, std::string_view top,
                      std::string_view bottom);
// As above, with the given separator.
ViewRect readViewRect(std::string_view left, std::string_view right, std::string_view top,
                      std::string_view bottom, std::string_view separator);
