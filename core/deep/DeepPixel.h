#pragma once

#include "deep/DeepInteriorProof.h"
#include "deep/ReferenceOrbit.h"

#include <cstdint>

class SkipTable;

// What the deep path's inner loops (DeepEscapeLoops.h) work on: one pixel's
// perturbation state between two slices, and the orbit and offsets they
// read. DeepColumnEscaper.h tells the method.

// The pixel in flight between two slices.
struct DeepPixel {
    long double dr = 0, di = 0; // d_n
    // The bound on the orbit's error and on |z_n| (DeepCertainty.h), where
    // the loop carries them; z_0 = 0 is exact.
    long double error = 0, size = 0;
    std::int32_t n = 0; // index into the orbit
    std::int32_t i = 0; // steps run
    // Of those, the steps jumped over, and the jumps (SkipTable.h).
    std::int32_t skipped = 0, jumps = 0;
    int row = -1;
    // The x87 loops hand a step's decision to runPortable where their own
    // bound cannot settle it (DeepCertainty.h): d, n and error are then
    // those after the step, and the escape test at n is still to be made.
    bool testPending = false;
    // The attempts to prove that it never escapes (DeepInteriorProof.h).
    DeepInteriorProof::Attempt proof;
};

// What the loop reads.
struct DeepFeed {
    const ReferenceOrbit::Point *orbit = nullptr;
    const double *twiceModuli = nullptr; // ReferenceOrbit::twiceModuli(), for the x87 pair
    std::int32_t lastIndex = 0;          // of the stored orbit, >= 1
    long double dcr = 0;                 // Re dc of the column
    const long double *dci = nullptr;
    std::int32_t limit = 1;
    // 2^-p for the reference's precision p, and |Re C| + |Im C|: the
    // reference's share of the error bound (DeepCertainty.h).
    long double referenceUnit = 0, referenceSize = 0;
    // The jumps the portable loop may take along the orbit; null: single
    // steps only.
    const SkipTable *skips = nullptr;
    // Whether the portable loop tries to prove long-running pixels
    // interior (DeepInteriorProof.h).
    bool interiorProof = false;
};

namespace DeepEscape {

// 4 - 2^-50, exact in a double: the test excess + kRebaseFour < |d|^2 lets
// through every pixel with |z|^2 < |d|^2. Its error against |z|^2 is at
// most 2^-61 from the roundings near -4 and 2^-52 |Z| |d| from the double
// 2 Z in 2 Re(conj(Z) d); with |Z| <= |z| + |d| < 2 |d| that is below
// 2^-61 + 2^-51 |d|^2, within the margin for every |d| < 1 and otherwise
// off only where |z| and |d| agree to 2^-51, where either way is right.
// Candidates are rare: only where |z| < |d| or |z| < 2^-25, about.
inline constexpr double kRebaseFour = 4 - 0x1p-50;

} // namespace DeepEscape
