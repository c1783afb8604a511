#include "view/ZoomPath.h"

#include "numeric/MpfrValue.h"
#include "text/ExactText.h"
#include "text/NumberText.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>

namespace {

// Bits carried beyond what the frame's resolution and the power's
// amplification need (see precisionFor); far more than the few roundings of
// the arithmetic can eat.
constexpr mpfr_prec_t kGuardBits = 64;
// The written edge is accepted a little inside the bound, far above the
// rounding error of the arithmetic, so that it holds for the exact edge.
constexpr long kBoundMarginBits = 40;
// The part of a pixel an edge may be off: a thousandth, as a click's zoom.
constexpr unsigned long kPixelParts = 1000;

// Where the zoom's arithmetic starts: the texts read exactly enough to pick
// the working precision.
mpfr_prec_t textBits(std::initializer_list<const ZoomPath::Edges *> views, std::string_view separator)
{
    std::size_t digits = 1;
    for (const ZoomPath::Edges *view : views)
        for (const std::string &text : *view) {
            const auto shape = ExactText::shape(text, separator);
            if (!shape)
                throw NumberText::notANumber(text);
            digits = std::max(digits, shape->significantDigits);
        }
    return ExactText::bitsForDigits(digits);
}

struct Read {
    MpfrValue left, right, top, bottom;
};

Read readAt(const ZoomPath::Edges &view, std::string_view separator, mpfr_prec_t precision)
{
    const auto value = [&](ViewFields::Coordinate i) {
        return *ExactText::parse(view[i], separator, precision);
    };
    return {value(ViewFields::kLeft), value(ViewFields::kRight), value(ViewFields::kTop),
            value(ViewFields::kBottom)};
}

// |high - low|.
MpfrValue extent(const MpfrValue &low, const MpfrValue &high, mpfr_prec_t precision)
{
    MpfrValue result(precision);
    mpfr_sub(result.get(), high.get(), low.get(), MPFR_RNDN);
    mpfr_abs(result.get(), result.get(), MPFR_RNDN);
    return result;
}

// The binary exponent of a value (2^(e-1) <= |v| < 2^e), or none for zero.
std::optional<long> exponentOf(const MpfrValue &value)
{
    if (mpfr_zero_p(value.get()))
        return std::nullopt;
    return mpfr_get_exp(value.get());
}

// Bits of a non-negative count.
long bitLength(long value)
{
    return std::bit_width(static_cast<unsigned long>(std::max(value, 0L)));
}

// The working precision of a zoom whose frames are centred on (cx, cy),
// with heights from startHeight down to targetHeight, height rows high and
// at most `aspect` (W / H, rounded up) as wide as high.
//
// Every edge is at most |centre| + startHeight x aspect / 2 in magnitude,
// below 2^top; each must be known to far better than its bound, a
// thousandth of the frame's pixel, targetHeight / (1000 H) at the least,
// at or above 2^bottom. An edge's rounding errors are relative, so
// top - bottom bits resolve the bound. The height of frame k is
// exp(ln h_0 + t (ln h_last - ln h_0)), and exp turns an absolute error of
// its argument into a relative one of its value: the logarithms are as
// large as the heights' binary exponents (times ln 2), whose bits are
// added. kGuardBits then leave the few roundings of each step 2^-60 of the
// bound or less, well inside the margin formatWithin is given.
mpfr_prec_t precisionFor(const MpfrValue &cx, const MpfrValue &cy, const MpfrValue &startHeight,
                         const MpfrValue &targetHeight, int width, int height, mpfr_prec_t texts)
{
    const long aspectBits = bitLength((width + height - 1) / height);
    long top = *exponentOf(startHeight) + aspectBits;
    for (const MpfrValue *coordinate : {&cx, &cy})
        if (const auto exponent = exponentOf(*coordinate))
            top = std::max(top, *exponent);
    top += 1;
    const long bottom = *exponentOf(targetHeight) - 1 - bitLength(static_cast<long>(height) * kPixelParts);
    const long amplification =
        bitLength(std::max(std::labs(*exponentOf(startHeight)), std::labs(*exponentOf(targetHeight))) + 1);
    return std::max<mpfr_prec_t>(texts, top - bottom + amplification) + kGuardBits;
}

struct Centre {
    MpfrValue x, y;
};

Centre centreOf(const Read &view, mpfr_prec_t precision)
{
    Centre centre{MpfrValue(precision), MpfrValue(precision)};
    mpfr_add(centre.x.get(), view.left.get(), view.right.get(), MPFR_RNDN);
    mpfr_div_2ui(centre.x.get(), centre.x.get(), 1, MPFR_RNDN);
    mpfr_add(centre.y.get(), view.top.get(), view.bottom.get(), MPFR_RNDN);
    mpfr_div_2ui(centre.y.get(), centre.y.get(), 1, MPFR_RNDN);
    return centre;
}

// The edges of the frame of the given height about the target's centre,
// each written within a thousandth of the frame's pixel; where `kept` is
// given, its text stays wherever it is within that bound.
ZoomPath::Edges framed(const Read &target, const Centre &centre, const MpfrValue &frameHeight, int width,
                       int height, std::string_view separator, const ZoomPath::Edges *kept)
{
    const mpfr_prec_t precision = frameHeight.precision();
    MpfrValue halfWidth(precision), halfHeight(precision), bound(precision), margin(precision);
    mpfr_div_2ui(halfHeight.get(), frameHeight.get(), 1, MPFR_RNDN);
    mpfr_mul_ui(halfWidth.get(), halfHeight.get(), static_cast<unsigned long>(width), MPFR_RNDN);
    mpfr_div_ui(halfWidth.get(), halfWidth.get(), static_cast<unsigned long>(height), MPFR_RNDN);
    // A pixel is frameHeight / H high and as wide.
    mpfr_div_ui(bound.get(), frameHeight.get(), static_cast<unsigned long>(height) * kPixelParts, MPFR_RNDN);
    mpfr_mul_2si(margin.get(), bound.get(), -kBoundMarginBits, MPFR_RNDN);
    mpfr_sub(bound.get(), bound.get(), margin.get(), MPFR_RNDN);

    // The target's orientation: a view drawn right to left or bottom to top
    // stays so.
    const bool xReversed = mpfr_less_p(target.right.get(), target.left.get());
    const bool yReversed = mpfr_less_p(target.bottom.get(), target.top.get());
    if (xReversed)
        mpfr_neg(halfWidth.get(), halfWidth.get(), MPFR_RNDN);
    if (yReversed)
        mpfr_neg(halfHeight.get(), halfHeight.get(), MPFR_RNDN);

    ZoomPath::Edges edges;
    MpfrValue edge(precision);
    const auto write = [&](ViewFields::Coordinate i, const MpfrValue &middle, const MpfrValue &half,
                           int side) {
        if (side < 0)
            mpfr_sub(edge.get(), middle.get(), half.get(), MPFR_RNDN);
        else
            mpfr_add(edge.get(), middle.get(), half.get(), MPFR_RNDN);
        if (kept && ExactText::within((*kept)[i], edge.get(), bound.get(), separator))
            edges[i] = (*kept)[i];
        else
            edges[i] = ExactText::formatWithin(edge.get(), bound.get(), separator);
    };
    write(ViewFields::kLeft, centre.x, halfWidth, -1);
    write(ViewFields::kRight, centre.x, halfWidth, +1);
    write(ViewFields::kTop, centre.y, halfHeight, -1);
    write(ViewFields::kBottom, centre.y, halfHeight, +1);
    return edges;
}

void checkSize(int width, int height)
{
    if (width < 1 || height < 1)
        throw Error("Obrázek má aspoň jeden pixel na šířku i na výšku");
}

} // namespace

namespace ZoomPath {

Edges frame(const Edges &start, const Edges &target, int frameCount, int k, int width, int height,
            std::string_view separator)
{
    checkSize(width, height);
    if (frameCount < 2 || k < 0 || k >= frameCount)
        throw Error("Zoom má aspoň dva snímky, číslované od 0");
    const mpfr_prec_t texts = textBits({&start, &target}, separator);
    // A first reading picks the precision, a second one works at it.
    const Read roughStart = readAt(start, separator, texts), roughTarget = readAt(target, separator, texts);
    const MpfrValue roughStartHeight = extent(roughStart.top, roughStart.bottom, texts);
    const MpfrValue roughTargetHeight = extent(roughTarget.top, roughTarget.bottom, texts);
    if (mpfr_zero_p(roughTargetHeight.get()))
        throw PathError("Výřez nemá žádnou výšku");
    if (mpfr_greater_p(roughTargetHeight.get(), roughStartHeight.get()))
        throw PathError("Cílový výřez je vyšší než výchozí, zoom by vedl ven");
    const Centre roughCentre = centreOf(roughTarget, texts);
    const mpfr_prec_t precision =
        precisionFor(roughCentre.x, roughCentre.y, roughStartHeight, roughTargetHeight, width, height, texts);

    const Read from = readAt(start, separator, precision), to = readAt(target, separator, precision);
    const MpfrValue startHeight = extent(from.top, from.bottom, precision);
    const MpfrValue targetHeight = extent(to.top, to.bottom, precision);
    MpfrValue frameHeight(precision);
    if (k == 0) {
        mpfr_set(frameHeight.get(), startHeight.get(), MPFR_RNDN);
    } else if (k == frameCount - 1) {
        mpfr_set(frameHeight.get(), targetHeight.get(), MPFR_RNDN);
    } else {
        // exp(ln h_0 + (k / (n - 1)) (ln h_last - ln h_0)).
        MpfrValue logStart(precision), logTarget(precision), step(precision);
        mpfr_log(logStart.get(), startHeight.get(), MPFR_RNDN);
        mpfr_log(logTarget.get(), targetHeight.get(), MPFR_RNDN);
        mpfr_sub(step.get(), logTarget.get(), logStart.get(), MPFR_RNDN);
        mpfr_mul_ui(step.get(), step.get(), static_cast<unsigned long>(k), MPFR_RNDN);
        mpfr_div_ui(step.get(), step.get(), static_cast<unsigned long>(frameCount - 1), MPFR_RNDN);
        mpfr_add(step.get(), step.get(), logStart.get(), MPFR_RNDN);
        mpfr_exp(frameHeight.get(), step.get(), MPFR_RNDN);
    }
    return framed(to, centreOf(to, precision), frameHeight, width, height, separator,
                  k == frameCount - 1 ? &target : nullptr);
}

Edges fitted(const Edges &view, int width, int height, std::string_view separator)
{
    return frame(view, view, 2, 1, width, height, separator);
}

} // namespace ZoomPath
