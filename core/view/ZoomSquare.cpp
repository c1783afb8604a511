/*
 * Shifts each old edge by a fraction of the view's stored width or height, the fraction being the
 * square's distance from that image border.
 */
#include "view/ZoomSquare.h"

#include "base/ImageGeometry.h"
#include "numeric/Add32.h"

ViewEdges zoomSquare(const ViewRect &view, std::int32_t x, std::int32_t y)
{
    const long double size = kImageSize;
    const long double lowX = add32(x, -kHalfSquare), highX = add32(x, kHalfSquare);
    const long double lowY = add32(y, -kHalfSquare), highY = add32(y, kHalfSquare);
    const ViewEdges &old = view.edges;
    // At x = 49, lowX is 0 and the left edge stays exactly the old one.
    return {old.left + (lowX / size) * view.dx, old.right - (1 - highX / size) * view.dx,
            old.top + (lowY / size) * view.dy, old.bottom - (1 - highY / size) * view.dy};
}
