#include "deep/X87Bound.h"

#include "deep/DeepCertainty.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace X87Bound {

namespace {

// The double at or above v.
double roundedUp(long double v)
{
    double d = static_cast<double>(v);
    if (static_cast<long double>(d) < v)
        d = std::nextafter(d, std::numeric_limits<double>::infinity());
    return d;
}

} // namespace

const Constants kConstants = {
    {std::bit_cast<double>(std::uint64_t{0x7fffffffffffffff}),
     std::bit_cast<double>(std::uint64_t{0x7fffffffffffffff})},
    static_cast<double>(DeepCertainty::kLocal),
    4,
    DeepCertainty::kSquareFloor,
    DeepCertainty::kSmallestSquare,
    DeepCertainty::kShadowGrowth,
    -DeepCertainty::kClosestDecision,
    0x1p-53,
    0x1p-1070,
};

const PairConstants kPairConstants = {
    {std::bit_cast<double>(std::uint64_t{0x7fffffffffffffff}),
     std::bit_cast<double>(std::uint64_t{0x7fffffffffffffff})},
    {0x1.000000000001p-1, 0x1.000000000001p-1},
    {2 * static_cast<double>(DeepCertainty::kLocal), 2 * static_cast<double>(DeepCertainty::kLocal)},
    {4 + 0x1p-40, 4 + 0x1p-40},
    {2 * DeepCertainty::kShadowGrowth, 2 * DeepCertainty::kShadowGrowth},
    {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
    -DeepCertainty::kClosestDecision,
    DeepEscape::kRebaseFour,
    4 - 0x1p-30,
    0x1p-53,
    0x1p-1070,
    0.5f,
};

bool setUp(Lane &lane, const DeepPixel &pixel, const DeepFeed &feed)
{
    const long double dci = feed.dci[pixel.row];
    const long double floor =
        DeepCertainty::offsetFloor(feed.dcr, dci, feed.referenceUnit, feed.referenceSize);
    const int exponent = DeepCertainty::shadowExponent(floor);
    if (exponent < 0)
        return false;
    lane.scale = std::ldexp(1.0, exponent);
    lane.inverseScale = std::ldexp(1.0, -exponent);
    lane.floor = roundedUp(std::ldexp(floor, exponent)) + DeepCertainty::kShadowFloor;
    lane.cap = std::ldexp(static_cast<double>(DeepCertainty::kShadowCap), exponent);
    // |dc'| <= |dcr| + |dci|; the factor covers the step's roundings' share
    // of it (2^-60.6) and the majorant's last sum (2^-53).
    lane.dcTerm = roundedUp(std::ldexp((std::fabs(feed.dcr) + std::fabs(dci)) * (1 + 0x1p-50L), exponent)) +
                  DeepCertainty::kShadowFloor;
    return true;
}

void load(Lane &lane, const DeepPixel &pixel)
{
    const long double scale = lane.scale; // exact
    lane.error = roundedUp(pixel.error * scale);
    lane.twiceSize = roundedUp(2 * pixel.size);
    lane.offset = roundedUp((std::fabs(pixel.dr) + std::fabs(pixel.di)) * scale);
}

void leave(const Lane &lane, DeepPixel &pixel)
{
    // Both exact: a power of two's scaling in the extended range, and a
    // halving.
    pixel.error = static_cast<long double>(lane.error) * static_cast<long double>(lane.inverseScale);
    pixel.size = static_cast<long double>(lane.twiceSize) / 2;
}

} // namespace X87Bound
