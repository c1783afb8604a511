#pragma once

#include "deep/DeepPixel.h"

#include <cstddef>

// The error bound of DeepCertainty.h as the x87 loops carry it beside their
// chain: in SSE doubles, which run in registers of their own and on no
// operation the offset's next step waits for. DeepCertainty.h gives the
// argument ("The x87 loops' bound"); this is the layout the x87 code reads.
namespace X87Bound {

// What the bound needs of one pixel: its scale 2^K, the scaled constants,
// and the scaled state the loop carries from step to step.
struct alignas(16) Lane {
    double scale = 1, inverseScale = 1; // 2^K, 2^-K
    double floor = 0;                   // the offset's floor, scaled, rounded up
    double cap = 0;                     // 2^-15, scaled
    double error = 0;                   // e_n, scaled, rounded up
    double twiceSize = 0;               // 2 g_n, rounded up
    double offset = 0;                  // a_n = |Re d_n| + |Im d_n|, scaled, rounded up
    double re = 0, im = 0, excess = 0;  // the x87 code's stores for the SSE code:
    double square = 0;                  // d S, x, and |z|^2 where it rebases
    double dcTerm = 0;                  // the pair's majorant of |d|: its dc share, scaled, rounded up
};
static_assert(sizeof(Lane) == 96, "the x87 code steps through lanes 96 bytes at a time");

// The constants both loops read.
struct alignas(16) Constants {
    double absMask[2];
    double kLocal, four, squareFloor, smallestSquare, growth, closest;
    double rebaseUnit;  // 2^-53: rebaseSpread()'s factor
    double squareSlack; // 2^-1070: |z|^2's rounding to a double where it is subnormal
};

extern const Constants kConstants;

// The pair's constants, the packed ones twice (one for each pixel):
// DeepCertainty.h's "The pair's majorant of |d|" gives them.
struct alignas(16) PairConstants {
    double absMask[2];
    double sizeHalf[2];    // (1 + 2^-48)/2, rounded up: t = (G + |W|) sizeHalf
    double localFactor[2]; // 2 kLocal
    double squareFloor[2]; // 4 + 2^-40
    double growth[2];      // 2 (1 + 2^-48)
    double infinity[2];
    double closest;     // -2^-12
    double rebaseFour;  // DeepEscape::kRebaseFour
    double nearFour;    // 4 - 2^-30: |z|^2 below |d|^2 + 2^-30 about
    double rebaseUnit;  // 2^-53
    double squareSlack; // 2^-1070
    float half;         // 0.5
};

extern const PairConstants kPairConstants;

// The x87 code reads both at these offsets.
static_assert(offsetof(Lane, scale) == 0 && offsetof(Lane, inverseScale) == 8 &&
              offsetof(Lane, floor) == 16 && offsetof(Lane, cap) == 24 && offsetof(Lane, error) == 32 &&
              offsetof(Lane, twiceSize) == 40 && offsetof(Lane, offset) == 48 && offsetof(Lane, re) == 56 &&
              offsetof(Lane, im) == 64 && offsetof(Lane, excess) == 72 && offsetof(Lane, square) == 80);
static_assert(offsetof(Constants, absMask) == 0 && offsetof(Constants, kLocal) == 16 &&
              offsetof(Constants, four) == 24 && offsetof(Constants, squareFloor) == 32 &&
              offsetof(Constants, smallestSquare) == 40 && offsetof(Constants, growth) == 48 &&
              offsetof(Constants, closest) == 56 && offsetof(Constants, rebaseUnit) == 64 &&
              offsetof(Constants, squareSlack) == 72);

// Sets up the lane's constants for the pixel (its scale from its floor).
// False when the pixel's scale would leave the double range, where the
// loop cannot carry its bound; runPortable then runs it.
bool setUp(Lane &lane, const DeepPixel &pixel, const DeepFeed &feed);

// Loads the pixel's bound into a lane set up for it, rounded up.
void load(Lane &lane, const DeepPixel &pixel);

// Hands the lane's state back to the pixel.
void leave(const Lane &lane, DeepPixel &pixel);

} // namespace X87Bound
