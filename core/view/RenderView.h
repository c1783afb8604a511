#pragma once

#include "base/ImageGeometry.h"
#include "deep/DeepView.h"
#include "view/ViewFields.h"

#include <cstdint>
#include <memory>

// What a render takes from a view's fields at its start: the window's
// renders and an exported picture read them the same way, so they fail
// the same way and draw the same pixels.
struct RenderView {
    double dx = 0, dy = 0, left = 0, top = 0;
    std::int32_t limit = 0;
    std::uint8_t indexR = 0, indexG = 0, indexB = 0; // low bytes of the colour fields
    bool deep = false;                               // past the extended path (needsDeepPath)
};

// Reads the fields in the order whose first failure is the one reported
// (ConvertError for a text that is not a number, FloatOverflowError).
RenderView readRenderView(const ViewFields &fields);

// The corners of a deep view read exactly from texts that readRenderView
// took, at the precision that holds every digit the texts have, with its
// offsets for a width x height image. Its orbit is still to be computed.
// Throws DeepViewTooDeepError.
std::shared_ptr<DeepView> deepViewOf(const ViewFields &fields, std::int32_t limit, int width = kImageSize,
                                     int height = kImageSize);
