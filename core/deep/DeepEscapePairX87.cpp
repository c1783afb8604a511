#include "deep/DeepEscapeLoops.h"

#include "deep/X87Bound.h"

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

const double kRebaseFour = DeepEscape::kRebaseFour;
const float kHalf = 0.5f;

// What the x87 code reads from memory beside the orbit.
struct PairFeed {
    long double dcr;    // Re dc of the column
    long double dci[2]; // Im dc of each pixel's row
    std::int32_t last;  // the orbit's last index
    std::int32_t limit;
};

} // namespace

// clang-format off

// The offset d for the bound's A: as doubles scaled by the lane's 2^K, or
// as they are where K = 0 (no multiplication on either side).
#define QV_STORE_SCALED(K)                                                                     \
    "fld %%st(0)\n\t"                                                                          \
    "fmull 96*" K "(%[lanes])\n\t"                                                             \
    "fstpl 56+96*" K "(%[lanes])\n\t"                                                          \
    "fld %%st(1)\n\t"                                                                          \
    "fmull 96*" K "(%[lanes])\n\t"                                                             \
    "fstpl 64+96*" K "(%[lanes])\n\t"
#define QV_STORE_PLAIN(K)                                                                      \
    "fstl 56+96*" K "(%[lanes])\n\t"                                                           \
    "fxch %%st(1)\n\t"                                                                         \
    "fstl 64+96*" K "(%[lanes])\n\t"                                                           \
    "fxch %%st(1)\n\t"
#define QV_UNSCALE_SCALED(K) "mulsd 8+96*" K "(%[lanes]), %%xmm1\n\t"
#define QV_UNSCALE_PLAIN(K) ""

// One step of the pixel on top (P its orbit point, N its index, I its
// steps, K its number 0 or 1, E, G, A its bound's registers), then the
// pairs change places. Ends with code D (decision for runPortable, depth 6
// or 4) or L (limit) for pixel K in [ended]. The bound as in runX87.
#define QV_PAIR_STEP(STORE, UNSCALE, P, N, I, K, E, G, A, DEC6, DEC4, LIM, RES, CAND, INC, REB)                                    \
    "fld %%st(0)\n\t"                                                                          \
    "faddl (%[" P "])\n\t"            /* 5: tr                                              */ \
    "fld %%st(2)\n\t"                                                                          \
    "faddl 8(%[" P "])\n\t"           /* 6: ti, tr, dr, di, o, o                            */ \
    "fld %%st(1)\n\t"                                                                          \
    "fmul %%st(3), %%st\n\t"          /* 7: tr*dr                                           */ \
    "fld %%st(1)\n\t"                                                                          \
    "fmul %%st(5), %%st\n\t"          /* 8: ti*di                                           */ \
    "fsubrp %%st, %%st(1)\n\t"        /* 7: tr*dr - ti*di, ti, tr, dr, di, o, o             */ \
    "fldt %c[f_dcr](%[feed])\n\t"                                                              \
    "faddp %%st, %%st(1)\n\t"         /* 7: nr                                              */ \
    "fxch %%st(2)\n\t"                /* 7: tr, ti, nr, dr, di, o, o                        */ \
    "fmul %%st(4), %%st\n\t"          /*    tr*di                                           */ \
    "fxch %%st(1)\n\t"                                                                         \
    "fmul %%st(3), %%st\n\t"          /*    ti*dr                                           */ \
    "faddp %%st, %%st(1)\n\t"         /* 6: tr*di + ti*dr, nr, dr, di, o, o                 */ \
    "fldt %c[f_dci]+16*" K "(%[feed])\n\t"                                                     \
    "faddp %%st, %%st(1)\n\t"         /* 6: ni                                              */ \
    "fstp %%st(3)\n\t"                                                                         \
    "fstp %%st(1)\n\t"                /* 4: nr, ni, o, o                                    */ \
    "addq $32, %[" P "]\n\t"                                                                   \
    "addl $1, %[" N "]\n\t"                                                                    \
    STORE(K)                                                                                \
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
    "fstl 72+96*" K "(%[lanes])\n\t"                                                           \
    "movsd -32(%[" P "]), %%xmm0\n\t" /* E = (G + E/S) E + (kLocal (b + 2 A/S) A + F)       */ \
    "andpd (%[constants]), %%xmm0\n\t"                                                         \
    "movsd -24(%[" P "]), %%xmm1\n\t"                                                          \
    "andpd (%[constants]), %%xmm1\n\t"                                                         \
    "addsd %%xmm1, %%xmm0\n\t"                                                                 \
    "movapd %%" A ", %%xmm1\n\t"                                                               \
    UNSCALE(K)                                                                                \
    "addsd %%xmm1, %%xmm1\n\t"                                                                 \
    "addsd %%xmm1, %%xmm0\n\t"                                                                 \
    "mulsd %%" A ", %%xmm0\n\t"                                                                \
    "mulsd 16(%[constants]), %%xmm0\n\t"                                                       \
    "addsd 16+96*" K "(%[lanes]), %%xmm0\n\t"                                                  \
    "movapd %%" E ", %%xmm1\n\t"                                                               \
    UNSCALE(K)                                                                                \
    "addsd %%" G ", %%xmm1\n\t"                                                                \
    "mulsd %%" E ", %%xmm1\n\t"                                                                \
    "addsd %%xmm1, %%xmm0\n\t"                                                                 \
    "movapd %%xmm0, %%" E "\n\t"                                                               \
    "fldl 56(%[constants])\n\t"                                                                \
    "fcomip %%st(1), %%st\n\t"        /* -2^-20 < excess, or unordered: runPortable decides */ \
    "jb " DEC6 "f\n\t"                                                                         \
    "faddl %[rebaseFour]\n\t"                                                                  \
    "fcomip %%st(1), %%st\n\t"                                                                 \
    "fstp %%st(0)\n\t"                /* 4: nr, ni, o, o                                    */ \
    "jb " CAND "f\n\t"                /* a rebase candidate                                 */ \
    "cmpl %c[f_last](%[feed]), %[" N "]\n\t"                                                   \
    "je " CAND "f\n\t"                                                                        \
    RES ":\n\t"                                                                                \
    "movsd 24+96*" K "(%[lanes]), %%xmm0\n\t"                                                  \
    "ucomisd %%" E ", %%xmm0\n\t"     /* the cap below E, or unordered                      */ \
    "jb " DEC4 "f\n\t"                                                                         \
    "movsd 56+96*" K "(%[lanes]), %%" A "\n\t"                                                 \
    "andpd (%[constants]), %%" A "\n\t"                                                        \
    "movsd 64+96*" K "(%[lanes]), %%xmm1\n\t"                                                  \
    "andpd (%[constants]), %%xmm1\n\t"                                                         \
    "addsd %%xmm1, %%" A "\n\t"                                                                \
    "movsd 72+96*" K "(%[lanes]), %%xmm1\n\t"                                                  \
    "mulsd 24(%[constants]), %%xmm1\n\t"                                                       \
    "addsd 32(%[constants]), %%xmm1\n\t"                                                       \
    "movsd 40(%[constants]), %%xmm0\n\t"                                                       \
    "ucomisd %%xmm1, %%xmm0\n\t"                                                               \
    "ja " DEC4 "f\n\t"                                                                         \
    "sqrtpd %%xmm1, %%" G "\n\t"                                                               \
    "mulsd 48(%[constants]), %%" G "\n\t"                                                      \
    INC ":\n\t"                                                                                \
    "addl $1, %[" I "]\n\t"                                                                    \
    "cmpl %c[f_limit](%[feed]), %[" I "]\n\t"                                                  \
    "jge " LIM "f\n\t"                                                                         \
    "fxch %%st(2)\n\t"                /* the pairs change places                            */ \
    "fxch %%st(1)\n\t"                                                                         \
    "fxch %%st(3)\n\t"                                                                         \
    "fxch %%st(1)\n\t"

// Where the pixel passes near 0 (a rebase candidate) its size comes from
// z itself, as explicitSize() takes it: the decision's cap checked, A of the
// current point, xmm1 = rebaseSpread, G = 2 explicitSize; xmm0 = b.
#define QV_EXPLICIT_SIZE(UNSCALE, P, K, E, G, A, DEC4)                                                  \
    "movsd 24+96*" K "(%[lanes]), %%xmm0\n\t"                                           \
    "ucomisd %%" E ", %%xmm0\n\t"                                                              \
    "jb " DEC4 "f\n\t"                                                                         \
    "movsd (%[" P "]), %%xmm0\n\t"                                                             \
    "andpd (%[constants]), %%xmm0\n\t"                                                         \
    "movsd 8(%[" P "]), %%xmm1\n\t"                                                            \
    "andpd (%[constants]), %%xmm1\n\t"                                                         \
    "addsd %%xmm1, %%xmm0\n\t"       /* b                                                  */ \
    "movsd 56+96*" K "(%[lanes]), %%" A "\n\t"                                                 \
    "andpd (%[constants]), %%" A "\n\t"                                                        \
    "movsd 64+96*" K "(%[lanes]), %%xmm1\n\t"                                                  \
    "andpd (%[constants]), %%xmm1\n\t"                                                         \
    "addsd %%xmm1, %%" A "\n\t"      /* A of d_n                                           */ \
    "movapd %%" A ", %%xmm1\n\t"                                                               \
    UNSCALE(K)                                                                                \
    "addsd %%xmm0, %%xmm1\n\t"                                                                 \
    "mulsd 64(%[constants]), %%xmm1\n\t" /* rebaseSpread = 2^-53 (b + a)                    */ \
    "movsd 80+96*" K "(%[lanes]), %%" G "\n\t"                                                 \
    "addsd 72(%[constants]), %%" G "\n\t"                                                      \
    "sqrtpd %%" G ", %%" G "\n\t"                                                              \
    "addsd %%xmm1, %%" G "\n\t"                                                                \
    "addsd %%" G ", %%" G "\n\t"                                                               \
    "mulsd 48(%[constants]), %%" G "\n\t" /* 2 explicitSize                                */

// Out of line: pixel K leaves its decision to runPortable (depth 6 or 4) or
// has reached the limit (depth 4), with its pair on top.
#define QV_PAIR_END(STORE, UNSCALE, P, N, K, E, G, A, DEC6, DEC4, LIM, RES, CAND, INC, REB)                                      \
    CAND ":\n\t"                     /* rebase at the end, or where |Z + d|^2 < d2         */ \
    "fld %%st(0)\n\t"                                                                          \
    "fmul %%st(0), %%st\n\t"                                                                   \
    "fld %%st(2)\n\t"                                                                          \
    "fmul %%st(0), %%st\n\t"                                                                   \
    "faddp %%st, %%st(1)\n\t"         /* 5: d2, nr, ni, o, o                                */ \
    "fldl (%[" P "])\n\t"                                                                      \
    "fmuls %[half]\n\t"                                                                        \
    "fadd %%st(2), %%st\n\t"                                                                   \
    "fmul %%st(0), %%st\n\t"          /* 6: zr*zr, d2, nr, ni, o, o                         */ \
    "fldl 8(%[" P "])\n\t"                                                                     \
    "fmuls %[half]\n\t"                                                                        \
    "fadd %%st(4), %%st\n\t"                                                                   \
    "fmul %%st(0), %%st\n\t"                                                                   \
    "faddp %%st, %%st(1)\n\t"         /* 6: |z|^2, d2, nr, ni, o, o                         */ \
    "fstl 80+96*" K "(%[lanes])\n\t"                                                           \
    "fcomip %%st(1), %%st\n\t"                                                                 \
    "fstp %%st(0)\n\t"                /* 4: nr, ni, o, o                                    */ \
    "jb " REB "f\n\t"                                                                          \
    "cmpl %c[f_last](%[feed]), %[" N "]\n\t"                                                   \
    "je " REB "f\n\t"                                                                          \
    QV_EXPLICIT_SIZE(UNSCALE, P, K, E, G, A, DEC4)                                                      \
    "jmp " INC "b\n\t"              /* no rebase                                          */ \
    REB ":\n\t"                      /* rebase: the decision as above, the size from z     */ \
    QV_EXPLICIT_SIZE(UNSCALE, P, K, E, G, A, DEC4)                                                      \
    "addsd %%xmm1, %%" G "\n\t"                                                                \
    "addsd %%xmm1, %%" G "\n\t"      /* + 2 rebaseSpread                                   */ \
    "mulsd 96*" K "(%[lanes]), %%xmm0\n\t"                                                     \
    "addsd %%" A ", %%xmm0\n\t"                                                                \
    "mulsd 64(%[constants]), %%xmm0\n\t"                                                       \
    "addsd %%xmm0, %%" E "\n\t"      /* E + rebaseSpread S                                 */ \
    "fldl (%[" P "])\n\t"            /* d = Z + d from Z_0                                 */ \
    "fmuls %[half]\n\t"                                                                        \
    "faddp %%st, %%st(1)\n\t"                                                                  \
    "fldl 8(%[" P "])\n\t"                                                                     \
    "fmuls %[half]\n\t"                                                                        \
    "faddp %%st, %%st(2)\n\t"                                                                  \
    STORE(K)                                                                                \
    "movsd 56+96*" K "(%[lanes]), %%" A "\n\t"                                                 \
    "andpd (%[constants]), %%" A "\n\t"                                                        \
    "movsd 64+96*" K "(%[lanes]), %%xmm1\n\t"                                                  \
    "andpd (%[constants]), %%xmm1\n\t"                                                         \
    "addsd %%xmm1, %%" A "\n\t"      /* A of the new d                                     */ \
    "movq %[orbit], %[" P "]\n\t"                                                              \
    "xorl %[" N "], %[" N "]\n\t"                                                              \
    "jmp " INC "b\n\t"                                                                         \
    DEC6 ":\n\t"                                                                               \
    "fstp %%st(0)\n\t"                                                                         \
    "fstp %%st(0)\n\t"                                                                         \
    DEC4 ":\n\t"                                                                               \
    "movl $1+2*" K ", %[ended]\n\t"                                                            \
    "jmp 8" K "f\n\t"                                                                          \
    LIM ":\n\t"                                                                                \
    "movl $2+2*" K ", %[ended]\n\t"                                                            \
    "8" K ":\n\t"

#define QV_PAIR_ASM(STORE, UNSCALE)                                                                                               \
    asm volatile(                                                                                                                 \
        "movsd 32(%[lanes]), %%xmm8\n\t"                                                                                          \
        "movsd 40(%[lanes]), %%xmm9\n\t"                                                                                          \
        "movsd 48(%[lanes]), %%xmm10\n\t"                                                                                         \
        "movsd 32+96(%[lanes]), %%xmm11\n\t"                                                                                      \
        "movsd 40+96(%[lanes]), %%xmm12\n\t"                                                                                      \
        "movsd 48+96(%[lanes]), %%xmm13\n\t"                                                                                      \
        "fldt 48(%[d])\n\t"                                                                                                       \
        "fldt 32(%[d])\n\t"                                                                                                       \
        "fldt 16(%[d])\n\t"                                                                                                       \
        "fldt (%[d])\n\t"                 /* 4: pixel 0, pixel 1 */                                                               \
        ".p2align 4\n\t"                                                                                                          \
        "1:\n\t"                                                                                                                  \
        QV_PAIR_STEP(STORE, UNSCALE, "pa", "na", "ia", "0", "xmm8", "xmm9", "xmm10", "20", "30", "40", "50", "60", "74", "72")    \
        QV_PAIR_STEP(STORE, UNSCALE, "pb", "nb", "ib", "1", "xmm11", "xmm12", "xmm13", "21", "31", "41", "51", "61", "75", "73")  \
        "subl $1, %[rounds]\n\t"                                                                                                  \
        "jnz 1b\n\t"                                                                                                              \
        "jmp 90f\n\t"                                                                                                             \
        QV_PAIR_END(STORE, UNSCALE, "pa", "na", "0", "xmm8", "xmm9", "xmm10", "20", "30", "40", "50", "60", "74", "72")           \
        "jmp 90f\n\t"                     /* pixel 0 on top */                                                                    \
        QV_PAIR_END(STORE, UNSCALE, "pb", "nb", "1", "xmm11", "xmm12", "xmm13", "21", "31", "41", "51", "61", "75", "73")         \
        "fxch %%st(2)\n\t"                /* pixel 1 on top: back in order */                                                     \
        "fxch %%st(1)\n\t"                                                                                                        \
        "fxch %%st(3)\n\t"                                                                                                        \
        "fxch %%st(1)\n\t"                                                                                                        \
        "90:\n\t"                                                                                                                 \
        "fstpt (%[d])\n\t"                                                                                                        \
        "fstpt 16(%[d])\n\t"                                                                                                      \
        "fstpt 32(%[d])\n\t"                                                                                                      \
        "fstpt 48(%[d])\n\t"                                                                                                      \
        "movsd %%xmm8, 32(%[lanes])\n\t"                                                                                          \
        "movsd %%xmm9, 40(%[lanes])\n\t"                                                                                          \
        "movsd %%xmm10, 48(%[lanes])\n\t"                                                                                         \
        "movsd %%xmm11, 32+96(%[lanes])\n\t"                                                                                      \
        "movsd %%xmm12, 40+96(%[lanes])\n\t"                                                                                      \
        "movsd %%xmm13, 48+96(%[lanes])\n\t"                                                                                      \
        : [pa] "+r"(pa), [pb] "+r"(pb), [na] "+r"(na), [nb] "+r"(nb), [ia] "+r"(ia), [ib] "+r"(ib),                               \
          [rounds] "+r"(rounds), [ended] "+r"(ended)                                                                              \
        : [d] "r"(d), [orbit] "r"(orbit), [feed] "r"(&pair), [rebaseFour] "m"(kRebaseFour), [half] "m"(kHalf),                    \
          [lanes] "r"(lanes), [constants] "r"(&X87Bound::kConstants),                                                             \
          [f_dcr] "i"(offsetof(PairFeed, dcr)), [f_dci] "i"(offsetof(PairFeed, dci)),                                             \
          [f_last] "i"(offsetof(PairFeed, last)), [f_limit] "i"(offsetof(PairFeed, limit))                                        \
        : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)", "xmm0", "xmm1",                    \
          "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13");

int runX87Pair(DeepPixel (&pixels)[2], X87Bound::Lane (&lanes)[2], const DeepFeed &feed, std::int32_t maxRounds)
{
    const PairFeed pair{feed.dcr, {feed.dci[pixels[0].row], feed.dci[pixels[1].row]}, feed.lastIndex,
                        feed.limit};
    for (int k = 0; k < 2; ++k)
        if (pixels[k].testPending)
            return 1 + 2 * k;
    const ReferenceOrbit::Point *orbit = feed.orbit;
    const ReferenceOrbit::Point *pa = orbit + pixels[0].n, *pb = orbit + pixels[1].n;
    std::int32_t na = pixels[0].n, nb = pixels[1].n, ia = pixels[0].i, ib = pixels[1].i;
    std::int32_t rounds = maxRounds, ended = 0;
    long double d[4] = {pixels[0].dr, pixels[0].di, pixels[1].dr, pixels[1].di};
    if (lanes[0].scale == 1 && lanes[1].scale == 1)
        QV_PAIR_ASM(QV_STORE_PLAIN, QV_UNSCALE_PLAIN)
    else
        QV_PAIR_ASM(QV_STORE_SCALED, QV_UNSCALE_SCALED)
    pixels[0].dr = d[0];
    pixels[0].di = d[1];
    pixels[1].dr = d[2];
    pixels[1].di = d[3];
    pixels[0].n = na;
    pixels[1].n = nb;
    pixels[0].i = ia;
    pixels[1].i = ib;
    if (ended % 2)
        pixels[(ended - 1) / 2].testPending = true;
    return ended;
}

// clang-format on

#undef QV_PAIR_ASM
#undef QV_STORE_SCALED
#undef QV_STORE_PLAIN
#undef QV_UNSCALE_SCALED
#undef QV_UNSCALE_PLAIN
#undef QV_EXPLICIT_SIZE
#undef QV_PAIR_STEP
#undef QV_PAIR_END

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
