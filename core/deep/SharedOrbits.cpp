#include "deep/SharedOrbits.h"

void SharedOrbits::include(const MpfrValue &left, const MpfrValue &right, const MpfrValue &top,
                           const MpfrValue &bottom, int width, int height)
{
    DeepView::Reference reference = DeepView::referenceOf(left, right, top, bottom, width, height);
    Kind &kind = kindOf(reference);
    // Of two views equally precise, the later (a zoom's deeper) one.
    if (!kind.deepest || reference.precision >= kind.deepest->precision)
        kind.deepest = std::move(reference);
}

std::shared_ptr<ReferenceOrbit> SharedOrbits::orbitFor(const MpfrValue &left, const MpfrValue &right,
                                                       const MpfrValue &top, const MpfrValue &bottom,
                                                       int width, int height, std::int32_t limit)
{
    Kind &kind = kindOf(DeepView::referenceOf(left, right, top, bottom, width, height));
    if (!kind.deepest)
        return nullptr;
    if (!kind.orbit)
        kind.orbit = std::make_shared<ReferenceOrbit>(kind.deepest->re, kind.deepest->im,
                                                      kind.deepest->precision, limit);
    return kind.orbit;
}
