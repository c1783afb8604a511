#pragma once

#include "Bitmap.h"

#include <cstdint>

class MainWindow;

// What the window's handlers and its renders share. Renders nest (a handler
// run inside a render's event processing may start another, or tell the one
// around it to stop), and every render of the window reads and writes this
// one copy: that is how they coordinate. Only the window thread touches it.
struct RenderState {
    // The off-screen picture: 600 x 600 once the first render has started.
    Bitmap picture;
    // True while a render runs, and after one that failed until the draw
    // button clears it. A render that finds it cleared is abandoned; the zoom
    // and the selection square do nothing while it is set.
    bool busy = false;
    // The iteration limit as last taken from the limit field. It may change
    // under a running render only while that render processes events: the
    // defaults command rewrites it, and a nested render sets it at its start
    // (one that then fails leaves its limit to the render around it). The
    // render uses the new value from the pixel in progress on.
    std::int32_t limit = 0;
};

// Renders the view in the window's fields into its picture, column by
// column, showing it as it grows and processing events along the way. The
// picture's description tells how far it got, a long reference orbit's
// share of steps included.
// Errors (a text that is not a number, a deep view out of reach) end it as exceptions, leaving
// RenderState::busy set.
void renderView(MainWindow &window);
