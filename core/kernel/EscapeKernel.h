#pragma once

#include "base/ImageGeometry.h"
#include "kernel/EscapeLanes.h"
#include "numeric/Extended.h"

#include <cstdint>

// The escape-time iteration of one image column, z <- z^2 + c from z = 0 in
// x87 extended arithmetic, in exactly this order of operations per step:
//   t1 = zr*zr - zi*zi;  t2 = (zi*2)*zr;
//   zr = (cr + t1) + left;  zi = (ci + t2) + top;
//   escaped when zr*zr + zi*zi > 4.
// cr is fx*dx (fx = x/width rounded to double) and ci is (y/height)*dy,
// both rounded to extended, the window's image being 600 x 600
// (kImageSize); they are the same at every step, so they are computed once.
namespace Escape {

inline constexpr std::int32_t kNoEscape = EscapeLanes::kNoEscape;

// Iteration steps the renderer lets ColumnEscaper::advance() run between two
// looks at the clock: well under a millisecond of work, so that events never
// wait long however long a pixel takes. The benchmarks slice the same way.
inline constexpr std::uint64_t kSliceSteps = 1u << 17;

struct Column {
    long double cr = 0; // fx * dx
    double left = 0;
    double top = 0;
    double dy = 0;
    int height = kImageSize; // of the image, for the rows' fractions
};

// Column x of a view: fx = x/width evaluated in extended, stored as double.
Column column(int x, double dx, double dy, double left, double top, int width = kImageSize,
              int height = kImageSize);

// (y/height)*dy in extended.
long double rowOffset(int y, double dy, int height = kImageSize);

// Step at which pixel y of the column escapes, or kNoEscape. A limit of 1
// or less still runs one step.
std::int32_t escapeStep(const Column &column, int y, std::int32_t limit);

} // namespace Escape
