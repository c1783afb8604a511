/*
 * Reads the four coordinate texts in extended first and, only if the resulting rectangle lies past
 * the precision wall, a second time as MPFR corners. A text that is not a number therefore fails
 * in the extended reading, before any exact work starts.
 */
#include "view/ParsedView.h"

#include "text/DecimalSeparator.h"
#include "text/ExactText.h"
#include "view/PrecisionWall.h"

#include <algorithm>

namespace {

// Bits beyond the texts' own digits when they are read exactly.
constexpr mpfr_prec_t kTextGuardBits = 64;

std::shared_ptr<const ParsedView::DeepCorners> exactCorners(const ViewFields &fields)
{
    const std::string_view separator = decimalSeparator();
    mpfr_prec_t bits = 0;
    // One precision serves all four corners, set by the text with the most significant digits; a
    // text without a shape adds nothing to the maximum.
    for (const std::string &text : fields.coordinates)
        if (const auto shape = ExactText::shape(text, separator))
            bits = std::max(bits, ExactText::bitsForDigits(shape->significantDigits));
    bits += kTextGuardBits;
    const auto corner = [&](ViewFields::Coordinate i) {
        return ExactText::toMpfr(fields.coordinates[i], bits);
    };
    return std::make_shared<const ParsedView::DeepCorners>(
        ParsedView::DeepCorners{corner(ViewFields::kLeft), corner(ViewFields::kRight),
                                corner(ViewFields::kTop), corner(ViewFields::kBottom)});
}

} // namespace

ParsedView parseView(const ViewFields &fields)
{
    const auto &texts = fields.coordinates;
    ParsedView view{fields,
                    readViewRect(texts[ViewFields::kLeft], texts[ViewFields::kRight], texts[ViewFields::kTop],
                                 texts[ViewFields::kBottom]),
                    nullptr};
    // The corners stay null on the extended path, and isDeep() tests exactly that.
    if (needsDeepPath(view.rect))
        view.deep = exactCorners(fields);
    return view;
}
