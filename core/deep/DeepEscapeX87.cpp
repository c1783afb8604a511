#include "deep/DeepEscapeLoops.h"

#include "deep/X87Bound.h"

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
// The error bound runs beside the chain in SSE doubles (DeepCertainty.h,
// "The x87 loops' bound"; X87Bound.h the lane it reads and writes): the x87
// code stores d S and the excess for it, and takes a decision itself only
// where that bound makes it certain. Every other one (near 0, a larger
// bound, a rebase, |z| near 0) it leaves to runPortable as a pending test,
// which computes the step's values again, identically, and decides in
// extended.
//
// Registers between steps (depth 4):
//   st(0) dr   st(1) di   st(2) dcr   st(3) dci
// SSE: xmm8 E, xmm9 G, xmm10 A (the lane's error, twiceSize and offset).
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

// The fast code's run ends: at the stop, or with the step's decision left
// to runPortable (DeepPixel::testPending).
enum class FastEnd { Stop, Decide };

// Runs the pixel from a state without a pending test until the stop or a
// decision it leaves to runPortable. The lane holds its bound.
FastEnd runFast(DeepPixel &pixel, const DeepFeed &feed, X87Bound::Lane &lane, std::int32_t stop)
{
    const ReferenceOrbit::Point *orbit = feed.orbit;
    const ReferenceOrbit::Point *point = orbit + pixel.n;
    std::int32_t n = pixel.n, i = pixel.i;
    std::int32_t decide = 0;
    // clang-format off
    asm volatile(
        "movsd 32(%[lane]), %%xmm8\n\t"
        "movsd 40(%[lane]), %%xmm9\n\t"
        "movsd 48(%[lane]), %%xmm10\n\t"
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
        "fld %%st(0)\n\t"                // the bound's a: d S as doubles
        "fmull 0(%[lane])\n\t"
        "fstpl 56(%[lane])\n\t"
        "fld %%st(1)\n\t"
        "fmull 0(%[lane])\n\t"
        "fstpl 64(%[lane])\n\t"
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
        "fstl 72(%[lane])\n\t"
        // The bound through the step just taken (SSE, beside the x87
        // chain): E = (G + E/S) E + (kLocal (b + 2 A/S) A + F), with b
        // from the step's point, the one before the current.
        "movsd -32(%[point]), %%xmm0\n\t"
        "andpd 0(%[constants]), %%xmm0\n\t"
        "movsd -24(%[point]), %%xmm1\n\t"
        "andpd 0(%[constants]), %%xmm1\n\t"
        "addsd %%xmm1, %%xmm0\n\t"       // b
        "movapd %%xmm10, %%xmm1\n\t"
        "mulsd 8(%[lane]), %%xmm1\n\t"
        "addsd %%xmm1, %%xmm1\n\t"
        "addsd %%xmm1, %%xmm0\n\t"       // b + 2 A/S
        "mulsd %%xmm10, %%xmm0\n\t"
        "mulsd 16(%[constants]), %%xmm0\n\t"
        "addsd 16(%[lane]), %%xmm0\n\t"
        "movapd %%xmm8, %%xmm1\n\t"
        "mulsd 8(%[lane]), %%xmm1\n\t"
        "addsd %%xmm9, %%xmm1\n\t"
        "mulsd %%xmm8, %%xmm1\n\t"       // (G + E/S) E
        "addsd %%xmm1, %%xmm0\n\t"
        "movapd %%xmm0, %%xmm8\n\t"      // E of the current point
        "fldl 56(%[constants])\n\t"
        "fcomip %%st(1), %%st\n\t"       // 6: -2^-12 < excess, or unordered: runPortable decides
        "jb 6f\n\t"
        "faddl %[rebaseFour]\n\t"        // 6: excess + kRebaseFour
        "fcomip %%st(1), %%st\n\t"       // 5: below d2: a rebase candidate
        "fstp %%st(0)\n\t"               // 4: nr, ni, dcr, dci
        "jb 5f\n\t"
        "cmpl %[last], %[n]\n\t"
        "je 4f\n\t"
        "3:\n\t"
        "movsd 24(%[lane]), %%xmm0\n\t"
        "ucomisd %%xmm8, %%xmm0\n\t"     // the cap below E, or unordered
        "jb 4f\n\t"
        "movsd 56(%[lane]), %%xmm10\n\t"
        "andpd 0(%[constants]), %%xmm10\n\t"
        "movsd 64(%[lane]), %%xmm1\n\t"
        "andpd 0(%[constants]), %%xmm1\n\t"
        "addsd %%xmm1, %%xmm10\n\t"      // A of the current point
        "movsd 72(%[lane]), %%xmm1\n\t"
        "mulsd 24(%[constants]), %%xmm1\n\t"
        "addsd 32(%[constants]), %%xmm1\n\t"
        "movsd 40(%[constants]), %%xmm0\n\t"
        "ucomisd %%xmm1, %%xmm0\n\t"
        "ja 4f\n\t"
        "sqrtpd %%xmm1, %%xmm9\n\t"
        "mulsd 48(%[constants]), %%xmm9\n\t" // G of the current point
        "addl $1, %[i]\n\t"
        "cmpl %[stop], %[i]\n\t"
        "jl 1b\n\t"
        "jmp 9f\n\t"
        "5:\n\t"                         // candidate: rebase at the end,
        "cmpl %[last], %[n]\n\t"         // or where |Z + d|^2 < d2
        "je 4f\n\t"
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
        "jae 3b\n\t"                     // no rebase; a rebase is runPortable's
        "jmp 4f\n\t"
        "6:\n\t"                         // 6 deep
        "fstp %%st(0)\n\t"
        "fstp %%st(0)\n\t"
        "4:\n\t"
        "movl $1, %[decide]\n\t"
        "9:\n\t"
        "fstpt %[dr]\n\t"
        "fstpt %[di]\n\t"
        "fstp %%st(0)\n\t"
        "fstp %%st(0)\n\t"
        "movsd %%xmm8, 32(%[lane])\n\t"
        "movsd %%xmm9, 40(%[lane])\n\t"
        "movsd %%xmm10, 48(%[lane])\n\t"
        : [point] "+r"(point), [n] "+r"(n), [i] "+r"(i), [decide] "+r"(decide),
          [dr] "+m"(pixel.dr), [di] "+m"(pixel.di)
        : [orbit] "r"(orbit), [stop] "r"(stop), [last] "r"(feed.lastIndex),
          [dcr] "m"(feed.dcr), [dci] "m"(feed.dci[pixel.row]), [rebaseFour] "m"(kRebaseFour),
          [half] "m"(kHalf), [lane] "r"(&lane), [constants] "r"(&X87Bound::kConstants)
        : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "xmm0", "xmm1",
          "xmm8", "xmm9", "xmm10");
    // clang-format on
    pixel.n = n;
    pixel.i = i;
    pixel.testPending = decide != 0;
    return decide ? FastEnd::Decide : FastEnd::Stop;
}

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
    // The pair hands back one pixel at a time: where both reach the limit in
    // the same round, the other one comes here at the limit.
    if (pixel.i >= feed.limit)
        return Escape::kNoEscape;
    const std::int32_t stop = static_cast<std::int32_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(feed.limit), static_cast<std::uint64_t>(pixel.i) + maxSteps));
    if (stop <= pixel.i)
        return kStillRunning;
    X87Bound::Lane lane;
    if (!X87Bound::setUp(lane, pixel, feed))
        return runPortable(pixel, feed, static_cast<std::uint64_t>(stop - pixel.i));
    for (;;) {
        if (!pixel.testPending) {
            X87Bound::load(lane, pixel);
            const FastEnd end = runFast(pixel, feed, lane, stop);
            X87Bound::leave(lane, pixel);
            if (end == FastEnd::Stop)
                return pixel.i >= feed.limit ? Escape::kNoEscape : kStillRunning;
        }
        const std::int32_t result = runPortable(pixel, feed, portableSteps(pixel, stop));
        if (result != kStillRunning || pixel.i >= stop)
            return result;
    }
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
