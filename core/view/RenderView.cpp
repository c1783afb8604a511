/*
 * Turns a view's text fields into the inputs of a render. readRenderView yields doubles, the
 * limit, the colour bytes and the choice of path; deepViewOf goes back to the same texts for
 * corners at a precision taken from their digits, since the doubles cannot hold them.
 */
#include "view/RenderView.h"

#include "deep/ReferenceOrbit.h"
#include "numeric/Extended.h"
#include "text/DecimalSeparator.h"
#include "text/ExactText.h"
#include "view/PrecisionWall.h"
#include "view/ViewWindow.h"

#include <algorithm>

namespace {

std::uint8_t lowByte(std::int32_t value)
{
    // Wraps modulo 256 and does not clamp: 256 becomes 0 and -1 becomes 255.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value));
}

// Bits beyond the texts' own digits when they are read exactly.
constexpr mpfr_prec_t kTextGuardBits = 64;

} // namespace

RenderView readRenderView(const ViewFields &fields)
{
    const auto &texts = fields.coordinates;
    const ViewWindow window = readViewWindow(texts[ViewFields::kLeft], texts[ViewFields::kRight],
                                             texts[ViewFields::kTop], texts[ViewFields::kBottom]);
    RenderView view;
    view.dx = window.dx;
    view.dy = window.dy;
    // Narrowed only after the whole window has been read, so a bad text or an oversized width or
    // height is reported before an edge that does not fit a double.
    view.left = toDoubleChecked(window.edges.left);
    view.top = toDoubleChecked(window.edges.top);
    view.limit = fields.limit;
    view.indexR = lowByte(fields.scheme[ViewFields::kRed]);
    view.indexG = lowByte(fields.scheme[ViewFields::kGreen]);
    view.indexB = lowByte(fields.scheme[ViewFields::kBlue]);
    // Judged on the window's extended edges, not on the doubles just stored.
    view.deep = needsDeepPath(window);
    return view;
}

std::shared_ptr<DeepView> deepViewOf(const ViewFields &fields, std::int32_t limit, int width, int height)
{
    mpfr_prec_t bits = 0;
    // The text with the most significant digits sets the precision of all four corners, so the
    // shorter ones are read with bits to spare.
    for (const std::string &text : fields.coordinates)
        if (const auto shape = ExactText::shape(text, decimalSeparator()))
            bits = std::max(bits, ExactText::bitsForDigits(shape->significantDigits));
    bits += kTextGuardBits;
    const auto corner = [&](ViewFields::Coordinate i) {
        return ExactText::toMpfr(fields.coordinates[i], bits);
    };
    return std::make_shared<DeepView>(corner(ViewFields::kLeft), corner(ViewFields::kRight),
                                      corner(ViewFields::kTop), corner(ViewFields::kBottom), limit,
                                      ReferenceOrbit::kMaxStoredSteps, width, height);
}
