/*
 * Weighs the smaller of a view's width and height against its largest corner magnitude to choose
 * between extended and deep arithmetic.
 */
#include "view/PrecisionWall.h"

#include <algorithm>
#include <cmath>

bool needsDeepPath(const ViewRect &view)
{
    const ViewEdges &e = view.edges;
    const long double largestCorner =
        std::max({std::fabs(e.left), std::fabs(e.right), std::fabs(e.top), std::fabs(e.bottom)});
    const long double narrowest =
        std::min(std::fabs(static_cast<long double>(view.dx)), std::fabs(static_cast<long double>(view.dy)));
    // With a largest corner of 2 the limit is 1e-12. Corners that are all zero give 0 < 0, so they
    // stay extended.
    return narrowest < kDeepPathRatio * largestCorner;
}
