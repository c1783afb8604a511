#pragma once

#include <mpfr.h>

#include <cstdint>

// A plain per-pixel escape-time loop in GNU MPFR, written apart from the
// program's deep path, that the deep path's tests check it against. Slow:
// every operation at the given precision, nothing kept between pixels.

// The view's four corners as C-notation texts (decimal, or hexadecimal with
// a 0x prefix and a binary exponent), read at cornerPrecision bits.
struct MpfrCornerTexts {
    const char *left, *right, *top, *bottom;
    mpfr_prec_t cornerPrecision;
};

inline constexpr std::int32_t kMpfrReferenceNoEscape = -1;

// Pixel (x, y) of the width x height image (600 x 600 unless told) is
// c = left + (x/width)(right - left) + i (top + (y/height)(bottom - top)),
// each operation rounded to precision bits.
// Returns the number of steps of z <- z^2 + c from z = 0 before the one
// after which |z|^2 > 4 (so 0 when the first step escapes), or
// kMpfrReferenceNoEscape when none of the first limit steps does. A limit
// of 1 or less still runs one step.
std::int32_t mpfrReferenceStep(const MpfrCornerTexts &corners, int x, int y, std::int32_t limit,
                               mpfr_prec_t precision, int width = 600, int height = 600);
