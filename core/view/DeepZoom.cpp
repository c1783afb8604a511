#include "view/DeepZoom.h"

#include "base/ImageGeometry.h"
#include "numeric/Add32.h"
#include "text/DecimalSeparator.h"
#include "text/ExactText.h"
#include "text/NumberText.h"
#include "view/PrecisionWall.h"
#include "view/ViewRect.h"
#include "view/ZoomSquare.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

namespace {

// Digits beyond the texts' own span that the arithmetic carries: the pointer
// factor (up to 2^32 / 600, 7 digits), the pixel of a square 98/600 of the
// view wide (6 digits), the thousandth of it (3) and what the written digits
// themselves need, with room to spare for the rounding of every step.
constexpr std::size_t kExtraDigits = 40;
// The written edge is accepted a little inside the bound, far above the
// rounding error of the arithmetic, so that it holds for the exact edge.
constexpr long kBoundMarginBits = 40;

// Whether the view of these texts goes deep, as the window would decide it.
// A text that does not read or a width beyond a double leaves the view to
// today's handling on the next reading.
bool readsAsDeep(const ZoomedView &view, std::string_view separator)
{
    const std::optional<long double> left = NumberText::parse(view.left, separator);
    const std::optional<long double> right = NumberText::parse(view.right, separator);
    const std::optional<long double> top = NumberText::parse(view.top, separator);
    const std::optional<long double> bottom = NumberText::parse(view.bottom, separator);
    if (!left || !right || !top || !bottom)
        return false;
    const long double width = *right - *left, height = *bottom - *top;
    if (!(std::fabs(width) <= DBL_MAX && std::fabs(height) <= DBL_MAX))
        return false;
    return needsDeepPath(
        ViewRect{{*left, *right, *top, *bottom}, static_cast<double>(width), static_cast<double>(height)});
}

// Decimal digits from the leading digit of the larger text to the last digit
// of either: what the width between them may need. Where that exceeds both
// texts' digits together (plus two), the smaller text lies wholly below the
// larger one's last digit, the width is near the larger text and needs no
// more than their digits.
std::size_t axisSpan(const ExactText::Shape &a, const ExactText::Shape &b)
{
    if (a.significantDigits == 0 || b.significantDigits == 0)
        return std::max(a.significantDigits, b.significantDigits);
    const auto lowest = [](const ExactText::Shape &s) {
        return s.leadingExponent - static_cast<std::int64_t>(s.significantDigits) + 1;
    };
    const std::int64_t span =
        std::max(a.leadingExponent, b.leadingExponent) - std::min(lowest(a), lowest(b)) + 1;
    const auto limit = static_cast<std::int64_t>(a.significantDigits + b.significantDigits + 2);
    return static_cast<std::size_t>(std::min(span, limit));
}

// One axis of the zoom: the new low and high edges from the texts of the
// old ones and the pixel offsets of the square's first and one-past-last
// columns (or rows).
std::pair<std::string, std::string> zoomAxis(std::string_view lowText, std::string_view highText,
                                             std::int32_t lowPixel, std::int32_t highPixel,
                                             std::string_view separator)
{
    const ExactText::Shape lowShape = *ExactText::shape(lowText, separator);
    const ExactText::Shape highShape = *ExactText::shape(highText, separator);
    const mpfr_prec_t precision = ExactText::bitsForDigits(axisSpan(lowShape, highShape) + kExtraDigits);
    const MpfrValue low = *ExactText::parse(lowText, separator, precision);
    const MpfrValue high = *ExactText::parse(highText, separator, precision);

    MpfrValue extent(precision), step(precision), newLow(precision), newHigh(precision);
    mpfr_sub(extent.get(), high.get(), low.get(), MPFR_RNDN);
    if (mpfr_zero_p(extent.get())) {
        // Every edge of the axis is the texts' value: write it in full.
        const std::size_t digits =
            std::max<std::size_t>({lowShape.significantDigits, highShape.significantDigits, std::size_t{1}});
        return {ExactText::format(low.get(), digits, separator),
                ExactText::format(high.get(), digits, separator)};
    }
    // low + lowPixel x extent / 600 and high - (600 - highPixel) x extent / 600.
    mpfr_mul_si(step.get(), extent.get(), lowPixel, MPFR_RNDN);
    mpfr_div_ui(step.get(), step.get(), kImageSize, MPFR_RNDN);
    mpfr_add(newLow.get(), low.get(), step.get(), MPFR_RNDN);
    mpfr_mul_si(step.get(), extent.get(), kImageSize - static_cast<long>(highPixel), MPFR_RNDN);
    mpfr_div_ui(step.get(), step.get(), kImageSize, MPFR_RNDN);
    mpfr_sub(newHigh.get(), high.get(), step.get(), MPFR_RNDN);

    // A thousandth of the new pixel, taken a little smaller for safety.
    MpfrValue bound(precision);
    mpfr_sub(bound.get(), newHigh.get(), newLow.get(), MPFR_RNDN);
    mpfr_abs(bound.get(), bound.get(), MPFR_RNDN);
    mpfr_div_ui(bound.get(), bound.get(), kImageSize * 1000UL, MPFR_RNDN);
    mpfr_mul_2si(step.get(), bound.get(), -kBoundMarginBits, MPFR_RNDN);
    mpfr_sub(bound.get(), bound.get(), step.get(), MPFR_RNDN);
    return {ExactText::formatWithin(newLow.get(), bound.get(), separator),
            ExactText::formatWithin(newHigh.get(), bound.get(), separator)};
}

} // namespace

namespace {

// The zoom of the view old read from the four texts.
ZoomedView zoomRead(const ViewRect &old, std::string_view left, std::string_view right, std::string_view top,
                    std::string_view bottom, std::int32_t x, std::int32_t y, std::string_view separator)
{
    const ViewEdges zoomed = zoomSquare(old, x, y);
    ZoomedView today{NumberText::format(zoomed.left, separator), NumberText::format(zoomed.right, separator),
                     NumberText::format(zoomed.top, separator), NumberText::format(zoomed.bottom, separator)};
    if (!readsAsDeep(today, separator))
        return today;

    ZoomedView deep;
    deep.deep = true;
    std::tie(deep.left, deep.right) =
        zoomAxis(left, right, add32(x, -kHalfSquare), add32(x, kHalfSquare), separator);
    std::tie(deep.top, deep.bottom) =
        zoomAxis(top, bottom, add32(y, -kHalfSquare), add32(y, kHalfSquare), separator);
    return deep;
}

} // namespace

ZoomedView zoomTexts(std::string_view left, std::string_view right, std::string_view top,
                     std::string_view bottom, std::int32_t x, std::int32_t y, std::string_view separator)
{
    return zoomRead(readViewRect(left, right, top, bottom, separator), left, right, top, bottom, x, y,
                    separator);
}

ZoomedView zoomView(const ParsedView &view, std::int32_t x, std::int32_t y)
{
    const auto &texts = view.fields.coordinates;
    return zoomRead(view.rect, texts[ViewFields::kLeft], texts[ViewFields::kRight], texts[ViewFields::kTop],
                    texts[ViewFields::kBottom], x, y, decimalSeparator());
}
