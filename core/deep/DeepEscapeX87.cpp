#include "deep/DeepEscapeLoops.h"

#include <algorithm>
#include <cstddef>

// runPortable (DeepEscapeLoops.cpp) written out in x87 code: the same
// operations on the same values, so every pixel gets the same result
// (sums and products are taken with their operands swapped here and there,
// which gives the same value). GCC keeps the pixel's offset, the column's
// and row's offsets and the current point's 2 Z in registers and spills
// two of them at every step; here the offsets live in four fixed registers
// and 2 Z is an operand from memory (a double: fadd and fmul take it as
// they are).
//
// Registers between steps (depth 4):
//   st(0) dr   st(1) di   st(2) dcr   st(3) dci
//
// GNU assembler (AT&T) operand order: "fop %st(i), %st" is st(0) = st(0) op
// st(i); "fop %st, %st(i)" is st(i) = st(i) op st(0) for add and mul, and
// "fsubrp %st, %st(i)" is st(i) = st(i) - st(0), then pops. "fcomip
// %st(1), %st" compares st(0) with st(1) (CF set when st(0) < st(1) or
// unordered) and pops st(0).

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace DeepEscapeLoops {

namespace {

const double kRebaseFour = DeepEscape::kRebaseFour;
const float kHalf = 0.5f;

} // namespace

static_assert(sizeof(ReferenceOrbit::Point) == 32 && offsetof(ReferenceOrbit::Point, twiceIm) == 8 &&
                  offsetof(ReferenceOrbit::Point, excess) == 16,
              "the x87 code reads orbit points at these offsets");

bool hasX87()
{
    return true;
}

std::int32_t runX87(DeepPixel &pixel, const DeepFeed &feed, std::uint64_t maxSteps)
{
    const ReferenceOrbit::Point *orbit = feed.orbit;
    const ReferenceOrbit::Point *point = orbit + pixel.n;
    std::int32_t n = pixel.n, i = pixel.i;
    const std::int32_t stop = static_cast<std::int32_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(feed.limit), static_cast<std::uint64_t>(i) + maxSteps));
    std::int32_t escaped = 0;
    // clang-format off
    asm volatile(
        "fldt %[dci]\n\t"
        "fldt %[dcr]\n\t"
        "fldt %[di]\n\t"
        "fldt %[dr]\n\t"                 // 4: dr di dcr dci
        ".p2align 4\n\t"
        "1:\n\t"
        "fld %%st(0)\n\t"
        "faddl (%[point])\n\t"           // 5: tr = wr + dr
        "fld %%st(2)\n\t"
        "faddl 8(%[point])\n\t"          // 6: ti = wi + di, tr, dr, di, dcr, dci
        "fld %%st(1)\n\t"
        "fmul %%st(3), %%st\n\t"         // 7: tr*dr
        "fld %%st(1)\n\t"
        "fmul %%st(5), %%st\n\t"         // 8: ti*di, tr*dr, ti, tr, dr, di, dcr, dci
        "fsubrp %%st, %%st(1)\n\t"       // 7: tr*dr - ti*di
        "fadd %%st(5), %%st\n\t"         // 7: nr = (tr*dr - ti*di) + dcr, ti, tr, dr, di, dcr, dci
        "fxch %%st(2)\n\t"               // 7: tr, ti, nr, dr, di
        "fmul %%st(4), %%st\n\t"         //    tr*di
        "fxch %%st(1)\n\t"               //    ti, tr*di
        "fmul %%st(3), %%st\n\t"         //    ti*dr
        "faddp %%st, %%st(1)\n\t"        // 6: tr*di + ti*dr, nr, dr, di, dcr, dci
        "fadd %%st(5), %%st\n\t"         // 6: ni
        "fstp %%st(3)\n\t"               // 5: nr, dr, ni, dcr, dci
        "fstp %%st(1)\n\t"               // 4: nr, ni, dcr, dci
        "addq $32, %[point]\n\t"
        "addl $1, %[n]\n\t"
        "fld %%st(0)\n\t"
        "fmul %%st(0), %%st\n\t"         // 5: nr*nr
        "fld %%st(2)\n\t"
        "fmul %%st(0), %%st\n\t"         // 6: ni*ni
        "faddp %%st, %%st(1)\n\t"        // 5: d2, nr, ni, dcr, dci
        "fld %%st(1)\n\t"
        "fmull (%[point])\n\t"           // 6: wr*nr (of the next point)
        "fld %%st(3)\n\t"
        "fmull 8(%[point])\n\t"          // 7: wi*ni
        "faddp %%st, %%st(1)\n\t"        // 6: zd2, d2, nr, ni, dcr, dci
        "fadd %%st(1), %%st\n\t"         // 6: zd2 + d2
        "fldt 16(%[point])\n\t"
        "faddp %%st, %%st(1)\n\t"        // 6: excess = e + (zd2 + d2), d2, nr, ni, dcr, dci
        "fldz\n\t"
        "fcomip %%st(1), %%st\n\t"       // 6: 0 < excess, or unordered: escaped
        "jb 5f\n\t"
        "faddl %[rebaseFour]\n\t"        // 6: excess + kRebaseFour
        "fcomip %%st(1), %%st\n\t"       // 5: below d2: a candidate
        "fstp %%st(0)\n\t"               // 4: nr, ni, dcr, dci
        "jb 4f\n\t"
        "cmpl %[last], %[n]\n\t"
        "je 3f\n\t"
        "2:\n\t"
        "addl $1, %[i]\n\t"
        "cmpl %[stop], %[i]\n\t"
        "jl 1b\n\t"
        "jmp 9f\n\t"
        "4:\n\t"                         // candidate: rebase at the end,
        "cmpl %[last], %[n]\n\t"         // or where |Z + d|^2 < d2
        "je 3f\n\t"
        "fld %%st(0)\n\t"
        "fmul %%st(0), %%st\n\t"
        "fld %%st(2)\n\t"
        "fmul %%st(0), %%st\n\t"
        "faddp %%st, %%st(1)\n\t"        // 5: d2, nr, ni, dcr, dci
        "fldl (%[point])\n\t"
        "fmuls %[half]\n\t"
        "fadd %%st(2), %%st\n\t"         // 6: zr = wr*0.5 + nr, d2, nr, ni
        "fmul %%st(0), %%st\n\t"
        "fldl 8(%[point])\n\t"
        "fmuls %[half]\n\t"
        "fadd %%st(4), %%st\n\t"         // 7: zi = wi*0.5 + ni, zr*zr, d2, nr, ni
        "fmul %%st(0), %%st\n\t"
        "faddp %%st, %%st(1)\n\t"        // 6: |z|^2, d2, nr, ni, dcr, dci
        "fcomip %%st(1), %%st\n\t"
        "fstp %%st(0)\n\t"               // 4: nr, ni, dcr, dci
        "jae 2b\n\t"
        "3:\n\t"                         // rebase: d = Z + d from Z_0
        "fldl (%[point])\n\t"
        "fmuls %[half]\n\t"
        "faddp %%st, %%st(1)\n\t"        // 4: wr*0.5 + nr, ni, dcr, dci
        "fldl 8(%[point])\n\t"
        "fmuls %[half]\n\t"
        "faddp %%st, %%st(2)\n\t"        // 4: dr, di = wi*0.5 + ni, dcr, dci
        "movq %[orbit], %[point]\n\t"
        "xorl %[n], %[n]\n\t"
        "jmp 2b\n\t"
        "5:\n\t"                         // escaped: 6 deep
        "fstp %%st(0)\n\t"
        "fstp %%st(0)\n\t"
        "movl $1, %[escaped]\n\t"
        "9:\n\t"
        "fstpt %[dr]\n\t"
        "fstpt %[di]\n\t"
        "fstp %%st(0)\n\t"
        "fstp %%st(0)\n\t"
        : [point] "+r"(point), [n] "+r"(n), [i] "+r"(i), [escaped] "+r"(escaped),
          [dr] "+m"(pixel.dr), [di] "+m"(pixel.di)
        : [orbit] "r"(orbit), [stop] "r"(stop), [last] "r"(feed.lastIndex),
          [dcr] "m"(feed.dcr), [dci] "m"(feed.dci[pixel.row]), [rebaseFour] "m"(kRebaseFour),
          [half] "m"(kHalf)
        : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    // clang-format on
    pixel.n = n;
    if (escaped) {
        pixel.i = i + 1;
        return i;
    }
    pixel.i = i;
    return i >= feed.limit ? Escape::kNoEscape : kStillRunning;
}

} // namespace DeepEscapeLoops

#else

namespace DeepEscapeLoops {

bool hasX87()
{
    return false;
}

std::int32_t runX87(DeepPixel &pixel, const DeepFeed &feed, std::uint64_t maxSteps)
{
    return runPortable(pixel, feed, maxSteps);
}

} // namespace DeepEscapeLoops

#endif
