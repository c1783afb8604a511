#include "deep/DeepEscapeLoops.h"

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

// One step of the pixel on top (P its orbit point, N its index, I its
// steps, K its number 0 or 1), then the pairs change places. Ends with
// code E (escaped) or L (limit) for pixel K in [ended].
#define QV_PAIR_STEP(P, N, I, K, ESC, LIM, REB, RES, CAND)                                         \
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
    "fldz\n\t"                                                                                 \
    "fcomip %%st(1), %%st\n\t"                                                                 \
    "jb " ESC "f\n\t"                                                                          \
    "faddl %[rebaseFour]\n\t"                                                                  \
    "fcomip %%st(1), %%st\n\t"                                                                 \
    "fstp %%st(0)\n\t"                /* 4: nr, ni, o, o                                    */ \
    "jb " CAND "f\n\t"                                                                         \
    "cmpl %c[f_last](%[feed]), %[" N "]\n\t"                                                   \
    "je " REB "f\n\t"                                                                          \
    RES ":\n\t"                                                                                \
    "addl $1, %[" I "]\n\t"                                                                    \
    "cmpl %c[f_limit](%[feed]), %[" I "]\n\t"                                                  \
    "jge " LIM "f\n\t"                                                                         \
    "fxch %%st(2)\n\t"                /* the pairs change places                            */ \
    "fxch %%st(1)\n\t"                                                                         \
    "fxch %%st(3)\n\t"                                                                         \
    "fxch %%st(1)\n\t"

// Out of line: pixel K rebases (depth 4) and goes back to RES; or it has
// escaped (depth 6) or reached the limit (depth 4), with its pair on top.
#define QV_PAIR_END(P, N, K, ESC, LIM, REB, RES, CAND)                                         \
    CAND ":\n\t"                     /* rebase at the end, or where |Z + d|^2 < d2         */ \
    "cmpl %c[f_last](%[feed]), %[" N "]\n\t"                                                   \
    "je " REB "f\n\t"                                                                          \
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
    "fcomip %%st(1), %%st\n\t"                                                                 \
    "fstp %%st(0)\n\t"                /* 4: nr, ni, o, o                                    */ \
    "jae " RES "b\n\t"                                                                         \
    REB ":\n\t"                                                                                \
    "fldl (%[" P "])\n\t"                                                                      \
    "fmuls %[half]\n\t"                                                                        \
    "faddp %%st, %%st(1)\n\t"                                                                  \
    "fldl 8(%[" P "])\n\t"                                                                     \
    "fmuls %[half]\n\t"                                                                        \
    "faddp %%st, %%st(2)\n\t"                                                                  \
    "movq %[orbit], %[" P "]\n\t"                                                              \
    "xorl %[" N "], %[" N "]\n\t"                                                              \
    "jmp " RES "b\n\t"                                                                         \
    ESC ":\n\t"                                                                                \
    "fstp %%st(0)\n\t"                                                                         \
    "fstp %%st(0)\n\t"                                                                         \
    "movl $1+2*" K ", %[ended]\n\t"                                                            \
    "jmp 8" K "f\n\t"                                                                          \
    LIM ":\n\t"                                                                                \
    "movl $2+2*" K ", %[ended]\n\t"                                                            \
    "8" K ":\n\t"

int runX87Pair(DeepPixel (&pixels)[2], const DeepFeed &feed,
               std::int32_t maxRounds)
{
    const PairFeed pair{feed.dcr, {feed.dci[pixels[0].row], feed.dci[pixels[1].row]}, feed.lastIndex,
                        feed.limit};
    const ReferenceOrbit::Point *orbit = feed.orbit;
    const ReferenceOrbit::Point *pa = orbit + pixels[0].n, *pb = orbit + pixels[1].n;
    std::int32_t na = pixels[0].n, nb = pixels[1].n, ia = pixels[0].i, ib = pixels[1].i;
    std::int32_t rounds = maxRounds, ended = 0;
    long double d[4] = {pixels[0].dr, pixels[0].di, pixels[1].dr, pixels[1].di};
    asm volatile(
        "fldt 48(%[d])\n\t"
        "fldt 32(%[d])\n\t"
        "fldt 16(%[d])\n\t"
        "fldt (%[d])\n\t"                 // 4: pixel 0, pixel 1
        ".p2align 4\n\t"
        "1:\n\t"
        QV_PAIR_STEP("pa", "na", "ia", "0", "20", "30", "40", "50", "60")
        QV_PAIR_STEP("pb", "nb", "ib", "1", "21", "31", "41", "51", "61")
        "subl $1, %[rounds]\n\t"
        "jnz 1b\n\t"
        "jmp 90f\n\t"
        QV_PAIR_END("pa", "na", "0", "20", "30", "40", "50", "60")
        "jmp 90f\n\t"                     // pixel 0 on top
        QV_PAIR_END("pb", "nb", "1", "21", "31", "41", "51", "61")
        "fxch %%st(2)\n\t"                // pixel 1 on top: back in order
        "fxch %%st(1)\n\t"
        "fxch %%st(3)\n\t"
        "fxch %%st(1)\n\t"
        "90:\n\t"
        "fstpt (%[d])\n\t"
        "fstpt 16(%[d])\n\t"
        "fstpt 32(%[d])\n\t"
        "fstpt 48(%[d])\n\t"
        : [pa] "+r"(pa), [pb] "+r"(pb), [na] "+r"(na), [nb] "+r"(nb), [ia] "+r"(ia), [ib] "+r"(ib),
          [rounds] "+r"(rounds), [ended] "+r"(ended)
        : [d] "r"(d), [orbit] "r"(orbit), [feed] "r"(&pair), [rebaseFour] "m"(kRebaseFour),
          [half] "m"(kHalf),
          [f_dcr] "i"(offsetof(PairFeed, dcr)), [f_dci] "i"(offsetof(PairFeed, dci)),
          [f_last] "i"(offsetof(PairFeed, last)), [f_limit] "i"(offsetof(PairFeed, limit))
        : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    pixels[0].dr = d[0];
    pixels[0].di = d[1];
    pixels[1].dr = d[2];
    pixels[1].di = d[3];
    pixels[0].n = na;
    pixels[1].n = nb;
    pixels[0].i = ia;
    pixels[1].i = ib;
    return ended;
}

// clang-format on

#undef QV_PAIR_STEP
#undef QV_PAIR_END

} // namespace DeepEscapeLoops

#else

namespace DeepEscapeLoops {

// Never called: DeepColumnEscaper pairs pixels only where hasX87().
int runX87Pair(DeepPixel (&)[2], const DeepFeed &, std::int32_t)
{
    return 0;
}

} // namespace DeepEscapeLoops

#endif
