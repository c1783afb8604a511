#include "deep/DeepEscapeLoops.h"

#include "deep/X87Bound.h"

#include <algorithm>
#include <cstddef>

static_assert(sizeof(long double) == 16, "the x87 code steps through long double arrays 16 bytes at a time");

// Two pixels side by side in x87 code: one pixel's step is a chain of
// dependent operations, and a second chain beside it fills the unit while
// the first waits. Each step is runX87's (DeepEscapeX87.cpp), the same
// operations on the same values, but for the column's and the row's offsets,
// which are loaded from memory where they are added rather than kept in
// registers: the two pixels' offsets d fill four registers, and a step
// needs four more.
//
// Registers between steps (depth 4): the pixel whose step comes next in
// st(0) dr, st(1) di; the other one's in st(2), st(3). After each step the
// two pairs change places.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace DeepEscapeLoops {

namespace {

using X87Bound::kPairConstants;
using X87Bound::PairConstants;

// What the asm reads and writes beside the orbit: the offsets, each pixel's
// share of the bound's constants side by side (pixel 0 first, as packed
// doubles take them), and the slots where the x87 code hands values to the
// SSE code.
struct alignas(16) PairCall {
    long double d[4];   // dr, di of pixel 0, then of pixel 1
    long double dcr;    // Re dc of the column
    long double dci[2]; // Im dc of each pixel's row
    double inverseScale[2], twoInverseScale[2], scale[2], floor[2], cap[2], dcTerm[2];
    double excess[2]; // the x87 code's store of x, for the size a round later
    double square[2]; // |z|^2 where the size comes from z
    double error[2], twiceSize[2], bound[2];
    double re[2], im[2]; // d S
    const ReferenceOrbit::Point *orbit;
    std::int64_t last; // the orbit's last index
};

} // namespace

// The asm reads both structs at these offsets.
#define QV_C_DCR "64"
#define QV_C_DCI "80"
#define QV_C_INVERSE_SCALE "112"
#define QV_C_TWO_INVERSE_SCALE "128"
#define QV_C_SCALE "144"
#define QV_C_FLOOR "160"
#define QV_C_CAP "176"
#define QV_C_DC_TERM "192"
#define QV_C_EXCESS "208"
#define QV_C_SQUARE "224"
#define QV_C_ERROR "240"
#define QV_C_TWICE_SIZE "256"
#define QV_C_BOUND "272"
#define QV_C_RE "288"
#define QV_C_IM "304"
#define QV_C_ORBIT "320"
#define QV_C_LAST "328"
#define QV_K_ABS_MASK "0"
#define QV_K_SIZE_HALF "16"
#define QV_K_LOCAL_FACTOR "32"
#define QV_K_SQUARE_FLOOR "48"
#define QV_K_GROWTH "64"
#define QV_K_INFINITY "80"
#define QV_K_CLOSEST "96"
#define QV_K_REBASE_FOUR "104"
#define QV_K_NEAR_FOUR "112"
#define QV_K_REBASE_UNIT "120"
#define QV_K_SQUARE_SLACK "128"
#define QV_K_HALF "136"
static_assert(offsetof(PairCall, dcr) == 64 && offsetof(PairCall, dci) == 80 &&
              offsetof(PairCall, inverseScale) == 112 && offsetof(PairCall, twoInverseScale) == 128 &&
              offsetof(PairCall, scale) == 144 && offsetof(PairCall, floor) == 160 &&
              offsetof(PairCall, cap) == 176 && offsetof(PairCall, dcTerm) == 192 &&
              offsetof(PairCall, excess) == 208 && offsetof(PairCall, square) == 224 &&
              offsetof(PairCall, error) == 240 && offsetof(PairCall, twiceSize) == 256 &&
              offsetof(PairCall, bound) == 272 && offsetof(PairCall, re) == 288 &&
              offsetof(PairCall, im) == 304 && offsetof(PairCall, orbit) == 320 &&
              offsetof(PairCall, last) == 328);
static_assert(offsetof(PairConstants, absMask) == 0 && offsetof(PairConstants, sizeHalf) == 16 &&
              offsetof(PairConstants, localFactor) == 32 && offsetof(PairConstants, squareFloor) == 48 &&
              offsetof(PairConstants, growth) == 64 && offsetof(PairConstants, infinity) == 80 &&
              offsetof(PairConstants, closest) == 96 && offsetof(PairConstants, rebaseFour) == 104 &&
              offsetof(PairConstants, nearFour) == 112 && offsetof(PairConstants, rebaseUnit) == 120 &&
              offsetof(PairConstants, squareSlack) == 128 && offsetof(PairConstants, half) == 136);

// clang-format off

// One x87 step of the pixel on top (P its orbit point, N its index, K its
// number 0 or 1), then the pairs change places: runX87's step, which stores
// its excess for the bound. Its decision "not escaped" is the x87 code's
// where x <= -2^-12, once the round's bound is below the cap; every other
// one is runPortable's, at [DEC]. A point whose |z| may be near 0 or below
// |d| (x + 4 - 2^-30 < |d|^2, which every rebase candidate passes), and
// the orbit's last point, set bit K of [flags] for the round's end.
#define QV_PAIR_STEP(P, N, K, DEC, NEAR, RES)                                                  \
    "fld %%st(0)\n\t"                                                                          \
    "faddl (%[" P "])\n\t"            /* 5: tr                                              */ \
    "fld %%st(2)\n\t"                                                                          \
    "faddl 8(%[" P "])\n\t"           /* 6: ti, tr, dr, di, o, o                            */ \
    "fld %%st(1)\n\t"                                                                          \
    "fmul %%st(3), %%st\n\t"          /* 7: tr*dr                                           */ \
    "fld %%st(1)\n\t"                                                                          \
    "fmul %%st(5), %%st\n\t"          /* 8: ti*di                                           */ \
    "fsubrp %%st, %%st(1)\n\t"        /* 7: tr*dr - ti*di, ti, tr, dr, di, o, o             */ \
    "fldt " QV_C_DCR "(%[call])\n\t"                                                           \
    "faddp %%st, %%st(1)\n\t"         /* 7: nr                                              */ \
    "fxch %%st(2)\n\t"                /* 7: tr, ti, nr, dr, di, o, o                        */ \
    "fmul %%st(4), %%st\n\t"          /*    tr*di                                           */ \
    "fxch %%st(1)\n\t"                                                                         \
    "fmul %%st(3), %%st\n\t"          /*    ti*dr                                           */ \
    "faddp %%st, %%st(1)\n\t"         /* 6: tr*di + ti*dr, nr, dr, di, o, o                 */ \
    "fldt " QV_C_DCI "+16*" K "(%[call])\n\t"                                                  \
    "faddp %%st, %%st(1)\n\t"         /* 6: ni                                              */ \
    "fstp %%st(3)\n\t"                                                                         \
    "fstp %%st(1)\n\t"                /* 4: nr, ni, o, o                                    */ \
    "addq $32, %[" P "]\n\t"                                                                   \
    "addq $1, %[" N "]\n\t"                                                                    \
    "fld %%st(0)\n\t"                                                                          \
    "fmul %%st(0), %%st\n\t"                                                                   \
    "fld %%st(2)\n\t"                                                                          \
    "fmul %%st(0), %%st\n\t"                                                                   \
    "faddp %%st, %%st(1)\n\t"         /* 5: d2, nr, ni, o, o                                */ \
    "fld %%st(1)\n\t"                                                                          \
    "fmull (%[" P "])\n\t"                                                                     \
    "fld %%st(3)\n\t"                                                                          \
    "fmull 8(%[" P "])\n\t"                                                                    \
    "faddp %%st, %%st(1)\n\t"         /* 6: zd2, d2, nr, ni, o, o                           */ \
    "fadd %%st(1), %%st\n\t"                                                                   \
    "fldt 16(%[" P "])\n\t"                                                                    \
    "faddp %%st, %%st(1)\n\t"         /* 6: excess, d2, nr, ni, o, o                        */ \
    "fstl " QV_C_EXCESS "+8*" K "(%[call])\n\t"                                                \
    "fldl " QV_K_CLOSEST "(%[constants])\n\t"                                                  \
    "fcomip %%st(1), %%st\n\t"        /* -2^-12 < excess, or unordered: runPortable decides */ \
    "jb " DEC "f\n\t"                                                                          \
    "faddl " QV_K_NEAR_FOUR "(%[constants])\n\t"                                               \
    "fcomip %%st(1), %%st\n\t"                                                                 \
    "fstp %%st(0)\n\t"                /* 4: nr, ni, o, o                                    */ \
    "jb " NEAR "f\n\t"                                                                         \
    "cmpq " QV_C_LAST "(%[call]), %[" N "]\n\t"                                                \
    "je " NEAR "f\n\t"                                                                         \
    RES ":\n\t"                                                                                \
    QV_SWAP_PAIRS

#define QV_SWAP_PAIRS                                                                          \
    "fxch %%st(2)\n\t"                                                                         \
    "fxch %%st(1)\n\t"                                                                         \
    "fxch %%st(3)\n\t"                                                                         \
    "fxch %%st(1)\n\t"

// Both pixels' bound through the round's step, a round behind the x87 code
// so that its square roots wait on no recent store: xmm9 holds the excess x
// of the point n the step started from (the round's first loads), xmm11 an
// override of that point's size (infinity where the formula's holds), xmm8
// E and xmm10 M at n; into xmm9 G_n, xmm8 E_{n+1}, xmm10 M_{n+1}, and eax
// the pixels whose E_{n+1} is above the cap (or NaN). |W_n| is at
// twiceModuli[N - 1], N the index after the step.
#define QV_BOUND(OVERRIDE)                                                                     \
    "addpd " QV_K_SQUARE_FLOOR "(%[constants]), %%xmm9\n\t"                                    \
    "sqrtpd %%xmm9, %%xmm9\n\t"                                                                \
    "mulpd " QV_K_GROWTH "(%[constants]), %%xmm9\n\t"                                          \
    OVERRIDE                          /* G = min(2 sqrt(x + 4 + 2^-40) (1 + 2^-48), O)      */ \
    "movsd -8(%[moduli],%[na],8), %%xmm0\n\t"                                                  \
    "movhpd -8(%[moduli],%[nb],8), %%xmm0\n\t" /* |W|, about                                 */ \
    "movapd %%xmm0, %%xmm2\n\t"                                                                \
    "addpd %%xmm9, %%xmm0\n\t"                                                                 \
    "mulpd " QV_K_SIZE_HALF "(%[constants]), %%xmm0\n\t" /* t = (G + |W|) (1 + 2^-48)/2     */ \
    "movapd %%xmm0, %%xmm1\n\t"                                                                \
    "mulpd " QV_C_SCALE "(%[call]), %%xmm1\n\t"                                                \
    "minpd %%xmm1, %%xmm10\n\t"       /* M = min(M, t S)                                    */ \
    "movapd %%xmm10, %%xmm3\n\t"                                                               \
    "mulpd " QV_C_TWO_INVERSE_SCALE "(%[call]), %%xmm3\n\t"                                    \
    "addpd %%xmm2, %%xmm3\n\t"                                                                 \
    "mulpd %%xmm10, %%xmm3\n\t"                                                                \
    "mulpd " QV_K_LOCAL_FACTOR "(%[constants]), %%xmm3\n\t" /* 2 kLocal (|W| + 2 M/S) M     */ \
    "mulpd %%xmm10, %%xmm0\n\t"                                                                \
    "movapd %%xmm0, %%xmm10\n\t"                                                               \
    "addpd " QV_C_DC_TERM "(%[call]), %%xmm10\n\t" /* M' = t M + D                          */ \
    "movapd %%xmm8, %%xmm1\n\t"                                                                \
    "mulpd " QV_C_INVERSE_SCALE "(%[call]), %%xmm1\n\t"                                        \
    "addpd %%xmm9, %%xmm1\n\t"                                                                 \
    "mulpd %%xmm1, %%xmm8\n\t"                                                                 \
    "addpd %%xmm3, %%xmm8\n\t"                                                                 \
    "addpd " QV_C_FLOOR "(%[call]), %%xmm8\n\t" /* E' = (G + E/S) E + the local term + F   */ \
    "movapd %%xmm8, %%xmm1\n\t"                                                                \
    "cmpnlepd " QV_C_CAP "(%[call]), %%xmm1\n\t"                                               \
    "movmskpd %%xmm1, %%eax\n\t"

// The size from z itself for the pixel on top, as explicitSize() takes it:
// xmm0 b, xmm1 rebaseSpread, xmm2 A, xmm3 2 explicitSize.
#define QV_EXPLICIT_SIZE(P, K)                                                                 \
    "movsd (%[" P "]), %%xmm0\n\t"                                                             \
    "andpd " QV_K_ABS_MASK "(%[constants]), %%xmm0\n\t"                                        \
    "movsd 8(%[" P "]), %%xmm1\n\t"                                                            \
    "andpd " QV_K_ABS_MASK "(%[constants]), %%xmm1\n\t"                                        \
    "addsd %%xmm1, %%xmm0\n\t"        /* b                                                  */ \
    "movsd " QV_C_RE "+8*" K "(%[call]), %%xmm2\n\t"                                           \
    "andpd " QV_K_ABS_MASK "(%[constants]), %%xmm2\n\t"                                        \
    "movsd " QV_C_IM "+8*" K "(%[call]), %%xmm1\n\t"                                           \
    "andpd " QV_K_ABS_MASK "(%[constants]), %%xmm1\n\t"                                        \
    "addsd %%xmm1, %%xmm2\n\t"        /* A of d                                             */ \
    "movapd %%xmm2, %%xmm1\n\t"                                                                \
    "mulsd " QV_C_INVERSE_SCALE "+8*" K "(%[call]), %%xmm1\n\t"                                \
    "addsd %%xmm0, %%xmm1\n\t"                                                                 \
    "mulsd " QV_K_REBASE_UNIT "(%[constants]), %%xmm1\n\t" /* rebaseSpread = 2^-53 (b + a)  */ \
    "movsd " QV_C_SQUARE "+8*" K "(%[call]), %%xmm3\n\t"                                       \
    "addsd " QV_K_SQUARE_SLACK "(%[constants]), %%xmm3\n\t"                                    \
    "sqrtsd %%xmm3, %%xmm3\n\t"                                                                \
    "addsd %%xmm1, %%xmm3\n\t"                                                                 \
    "mulsd " QV_K_GROWTH "(%[constants]), %%xmm3\n\t"

// Pixel K (on top) near 0 or a rebase candidate, after the round's bound:
// its next size from z, into its half of xmm11 (MERGE moves a low half
// there), and its rebase where runPortable rebases (at the orbit's last
// point, or where x + kRebaseFour < |d|^2 and |z|^2 < |d|^2, with the same
// operations): E' + rebaseSpread S (ADD_E adds xmm0 to its half of xmm8),
// M' infinite (the next round caps it by t S, |Z_0| = 0), its excess slot
// infinite (the size is the override's alone).
#define QV_NEAR(P, N, K, MERGE, ADD_E, NOREB, REB, DONE)                                       \
    "fld %%st(0)\n\t"                                                                          \
    "fmull " QV_C_SCALE "+8*" K "(%[call])\n\t"                                                \
    "fstpl " QV_C_RE "+8*" K "(%[call])\n\t"                                                   \
    "fld %%st(1)\n\t"                                                                          \
    "fmull " QV_C_SCALE "+8*" K "(%[call])\n\t"                                                \
    "fstpl " QV_C_IM "+8*" K "(%[call])\n\t" /* d S                                         */ \
    "fld %%st(0)\n\t"                                                                          \
    "fmul %%st(0), %%st\n\t"                                                                   \
    "fld %%st(2)\n\t"                                                                          \
    "fmul %%st(0), %%st\n\t"                                                                   \
    "faddp %%st, %%st(1)\n\t"         /* 5: d2, dr, di, o, o                                */ \
    "fld %%st(1)\n\t"                                                                          \
    "fmull (%[" P "])\n\t"                                                                     \
    "fld %%st(3)\n\t"                                                                          \
    "fmull 8(%[" P "])\n\t"                                                                    \
    "faddp %%st, %%st(1)\n\t"                                                                  \
    "fadd %%st(1), %%st\n\t"                                                                   \
    "fldt 16(%[" P "])\n\t"                                                                    \
    "faddp %%st, %%st(1)\n\t"         /* 6: excess, d2, dr, di, o, o                        */ \
    "faddl " QV_K_REBASE_FOUR "(%[constants])\n\t"                                             \
    "fcomip %%st(1), %%st\n\t"        /* 5: d2, dr, di, o, o                                */ \
    "setb %%cl\n\t"                   /* a rebase candidate                                 */ \
    "fldl (%[" P "])\n\t"                                                                      \
    "fmuls " QV_K_HALF "(%[constants])\n\t"                                                    \
    "fadd %%st(2), %%st\n\t"                                                                   \
    "fmul %%st(0), %%st\n\t"          /* 6: zr*zr, d2, dr, di, o, o                         */ \
    "fldl 8(%[" P "])\n\t"                                                                     \
    "fmuls " QV_K_HALF "(%[constants])\n\t"                                                    \
    "fadd %%st(4), %%st\n\t"                                                                   \
    "fmul %%st(0), %%st\n\t"                                                                   \
    "faddp %%st, %%st(1)\n\t"         /* 6: |z|^2, d2, dr, di, o, o                         */ \
    "fstl " QV_C_SQUARE "+8*" K "(%[call])\n\t"                                                \
    "fcomip %%st(1), %%st\n\t"                                                                 \
    "fstp %%st(0)\n\t"                /* 4: dr, di, o, o                                    */ \
    "jae " NOREB "f\n\t"                                                                       \
    "testb %%cl, %%cl\n\t"                                                                     \
    "jnz " REB "f\n\t"                                                                         \
    NOREB ":\n\t"                                                                              \
    "cmpq " QV_C_LAST "(%[call]), %[" N "]\n\t"                                                \
    "je " REB "f\n\t"                                                                          \
    QV_EXPLICIT_SIZE(P, K)                                                                     \
    MERGE " %%xmm3, %%xmm11\n\t"                                                               \
    "jmp " DONE "f\n\t"                                                                        \
    REB ":\n\t"                                                                                \
    QV_EXPLICIT_SIZE(P, K)                                                                     \
    "addsd %%xmm1, %%xmm3\n\t"                                                                 \
    "addsd %%xmm1, %%xmm3\n\t"        /* + 2 rebaseSpread                                   */ \
    MERGE " %%xmm3, %%xmm11\n\t"                                                               \
    "mulsd " QV_C_SCALE "+8*" K "(%[call]), %%xmm0\n\t"                                        \
    "addsd %%xmm2, %%xmm0\n\t"                                                                 \
    "mulsd " QV_K_REBASE_UNIT "(%[constants]), %%xmm0\n\t" /* rebaseSpread S               */ \
    ADD_E                                                                                      \
    "movsd " QV_K_INFINITY "(%[constants]), %%xmm0\n\t"                                        \
    MERGE " %%xmm0, %%xmm10\n\t"                                                               \
    "movsd %%xmm0, " QV_C_EXCESS "+8*" K "(%[call])\n\t"                                       \
    "fldl (%[" P "])\n\t"             /* d = Z + d from Z_0                                 */ \
    "fmuls " QV_K_HALF "(%[constants])\n\t"                                                    \
    "faddp %%st, %%st(1)\n\t"                                                                  \
    "fldl 8(%[" P "])\n\t"                                                                     \
    "fmuls " QV_K_HALF "(%[constants])\n\t"                                                    \
    "faddp %%st, %%st(2)\n\t"                                                                  \
    "movq " QV_C_ORBIT "(%[call]), %[" P "]\n\t"                                               \
    "xorl %k[" N "], %k[" N "]\n\t"                                                            \
    DONE ":\n\t"

// The size's override (xmm11), then infinity again: always at the ends, and
// in the loop only where bit 2 of [flags] says a size from z or the lane's
// own is in it (xmm11 is infinite otherwise).
#define QV_OVERRIDE                                                                            \
    "minpd %%xmm11, %%xmm9\n\t"                                                                 \
    "movapd " QV_K_INFINITY "(%[constants]), %%xmm11\n\t"
#define QV_OVERRIDE_IF_SET                                                                     \
    "testl $4, %[flags]\n\t"                                                                   \
    "jnz 86f\n\t"                                                                              \
    "87:\n\t"

#define QV_LOAD_EXCESS                                                                         \
    "movsd " QV_C_EXCESS "(%[call]), %%xmm9\n\t"                                               \
    "movhpd " QV_C_EXCESS "+8(%[call]), %%xmm9\n\t"

int runX87Pair(DeepPixel (&pixels)[2], X87Bound::Lane (&lanes)[2], const DeepFeed &feed, std::int32_t maxRounds)
{
    for (int k = 0; k < 2; ++k)
        if (pixels[k].testPending)
            return 1 + 2 * k;
    for (int k = 0; k < 2; ++k)
        if (pixels[k].i >= feed.limit)
            return 2 + 2 * k;
    PairCall call{};
    call.d[0] = pixels[0].dr;
    call.d[1] = pixels[0].di;
    call.d[2] = pixels[1].dr;
    call.d[3] = pixels[1].di;
    call.dcr = feed.dcr;
    call.orbit = feed.orbit;
    call.last = feed.lastIndex;
    for (int k = 0; k < 2; ++k) {
        const X87Bound::Lane &lane = lanes[k];
        call.dci[k] = feed.dci[pixels[k].row];
        call.inverseScale[k] = lane.inverseScale;
        call.twoInverseScale[k] = 2 * lane.inverseScale;
        call.scale[k] = lane.scale;
        call.floor[k] = lane.floor;
        call.cap[k] = lane.cap;
        call.dcTerm[k] = lane.dcTerm;
        call.excess[k] = kPairConstants.infinity[0]; // the size is the lane's
        call.error[k] = lane.error;
        call.twiceSize[k] = lane.twiceSize;
        call.bound[k] = lane.offset;
    }
    const ReferenceOrbit::Point *pa = feed.orbit + pixels[0].n, *pb = feed.orbit + pixels[1].n;
    std::int64_t na = pixels[0].n, nb = pixels[1].n;
    // Both pixels step once a round: the rounds end where the first of them
    // reaches the limit.
    const std::int32_t rounds = std::min({maxRounds, feed.limit - pixels[0].i, feed.limit - pixels[1].i});
    // flags: bits 0 and 1 the pixels whose size comes from z at the round's
    // end, bit 2 a size in the override (the lanes' own, to begin with).
    std::int32_t left = rounds, ended = 0, flags = 4;
    asm volatile(
        "movapd " QV_C_ERROR "(%[call]), %%xmm8\n\t"
        "movapd " QV_C_TWICE_SIZE "(%[call]), %%xmm11\n\t"
        "movapd " QV_C_BOUND "(%[call]), %%xmm10\n\t"
        "fldt 48(%[call])\n\t"
        "fldt 32(%[call])\n\t"
        "fldt 16(%[call])\n\t"
        "fldt (%[call])\n\t"              // 4: pixel 0, pixel 1
        ".p2align 4\n\t"
        "1:\n\t"
        QV_LOAD_EXCESS                    // of the points the steps start from
        QV_PAIR_STEP("pa", "na", "0", "20", "60", "50")
        QV_PAIR_STEP("pb", "nb", "1", "21", "61", "51")
        QV_BOUND(QV_OVERRIDE_IF_SET)
        "testl %%eax, %%eax\n\t"
        "jnz 70f\n\t"
        "testl $3, %[flags]\n\t"
        "jnz 80f\n\t"
        "81:\n\t"
        "subl $1, %[left]\n\t"
        "jnz 1b\n\t"
        QV_LOAD_EXCESS                    // the size at the points reached
        "addpd " QV_K_SQUARE_FLOOR "(%[constants]), %%xmm9\n\t"
        "sqrtpd %%xmm9, %%xmm9\n\t"
        "mulpd " QV_K_GROWTH "(%[constants]), %%xmm9\n\t"
        QV_OVERRIDE
        "jmp 90f\n\t"
        "60:\n\t"
        "orl $1, %[flags]\n\t"
        "jmp 50b\n\t"
        "61:\n\t"
        "orl $2, %[flags]\n\t"
        "jmp 51b\n\t"
        "86:\n\t"
        QV_OVERRIDE
        "andl $-5, %[flags]\n\t"
        "jmp 87b\n\t"
        "80:\n\t"                         // pixels near 0, or candidates
        "testl $1, %[flags]\n\t"
        "jz 82f\n\t"
        QV_NEAR("pa", "na", "0", "movsd", "addsd %%xmm0, %%xmm8\n\t", "30", "31", "32")
        "82:\n\t"
        "testl $2, %[flags]\n\t"
        "jz 83f\n\t"
        QV_SWAP_PAIRS
        QV_NEAR("pb", "nb", "1", "unpcklpd",
                "xorpd %%xmm4, %%xmm4\n\t" "unpcklpd %%xmm0, %%xmm4\n\t" "addpd %%xmm4, %%xmm8\n\t",
                "33", "34", "35")
        QV_SWAP_PAIRS
        "83:\n\t"
        "movl $4, %[flags]\n\t"          // the sizes from z for the next round
        "jmp 81b\n\t"
        "20:\n\t"                         // pixel 0's decision for runPortable (depth 6)
        "fstp %%st(0)\n\t"
        "fstp %%st(0)\n\t"
        "movapd %%xmm8, %%xmm7\n\t"
        "addq $1, %[nb]\n\t"              // pixel 1's |W| at its own point
        QV_BOUND(QV_OVERRIDE)
        "subq $1, %[nb]\n\t"
        "movsd %%xmm8, %%xmm7\n\t"        // pixel 0's E after the step, pixel 1's before
        "movapd %%xmm7, %%xmm8\n\t"
        "movl $1, %[ended]\n\t"
        "jmp 90f\n\t"
        "21:\n\t"                         // pixel 1's (depth 6): both steps taken
        "fstp %%st(0)\n\t"
        "fstp %%st(0)\n\t"
        QV_SWAP_PAIRS
        QV_BOUND(QV_OVERRIDE)
        "70:\n\t"                         // or a bound above the cap: both tests are runPortable's
        "movl $3, %[ended]\n\t"
        "90:\n\t"
        "fstpt (%[call])\n\t"
        "fstpt 16(%[call])\n\t"
        "fstpt 32(%[call])\n\t"
        "fstpt 48(%[call])\n\t"
        "movapd %%xmm8, " QV_C_ERROR "(%[call])\n\t"
        "movapd %%xmm9, " QV_C_TWICE_SIZE "(%[call])\n\t"
        : [pa] "+r"(pa), [pb] "+r"(pb), [na] "+r"(na), [nb] "+r"(nb), [left] "+r"(left), [ended] "+r"(ended),
          [flags] "+r"(flags)
        : [call] "r"(&call), [constants] "r"(&kPairConstants), [moduli] "r"(feed.twiceModuli)
        : "cc", "memory", "rax", "rcx", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)",
          "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11");
    pixels[0].dr = call.d[0];
    pixels[0].di = call.d[1];
    pixels[1].dr = call.d[2];
    pixels[1].di = call.d[3];
    pixels[0].n = static_cast<std::int32_t>(na);
    pixels[1].n = static_cast<std::int32_t>(nb);
    const std::int32_t done = rounds - left;
    for (int k = 0; k < 2; ++k) {
        pixels[k].i += done;
        lanes[k].error = call.error[k];
        lanes[k].twiceSize = call.twiceSize[k];
    }
    switch (ended) {
    case 1:
        pixels[0].testPending = true;
        return 1;
    case 3:
        // Both pixels have taken the round's step, and neither its end.
        pixels[0].testPending = pixels[1].testPending = true;
        return 1;
    default:
        for (int k = 0; k < 2; ++k)
            if (pixels[k].i >= feed.limit)
                return 2 + 2 * k;
        return 0;
    }
}

// clang-format on

#undef QV_PAIR_STEP
#undef QV_SWAP_PAIRS
#undef QV_BOUND
#undef QV_EXPLICIT_SIZE
#undef QV_NEAR
#undef QV_LOAD_EXCESS
#undef QV_OVERRIDE
#undef QV_OVERRIDE_IF_SET
#undef QV_C_DCR
#undef QV_C_DCI
#undef QV_C_INVERSE_SCALE
#undef QV_C_TWO_INVERSE_SCALE
#undef QV_C_SCALE
#undef QV_C_FLOOR
#undef QV_C_CAP
#undef QV_C_DC_TERM
#undef QV_C_EXCESS
#undef QV_C_SQUARE
#undef QV_C_ERROR
#undef QV_C_TWICE_SIZE
#undef QV_C_BOUND
#undef QV_C_RE
#undef QV_C_IM
#undef QV_C_ORBIT
#undef QV_C_LAST
#undef QV_K_ABS_MASK
#undef QV_K_SIZE_HALF
#undef QV_K_LOCAL_FACTOR
#undef QV_K_SQUARE_FLOOR
#undef QV_K_GROWTH
#undef QV_K_INFINITY
#undef QV_K_CLOSEST
#undef QV_K_REBASE_FOUR
#undef QV_K_NEAR_FOUR
#undef QV_K_REBASE_UNIT
#undef QV_K_SQUARE_SLACK
#undef QV_K_HALF

} // namespace DeepEscapeLoops

#else

namespace DeepEscapeLoops {

// Never called: DeepColumnEscaper pairs pixels only where hasX87().
int runX87Pair(DeepPixel (&)[2], X87Bound::Lane (&)[2], const DeepFeed &, std::int32_t)
{
    return 0;
}

} // namespace DeepEscapeLoops

#endif
