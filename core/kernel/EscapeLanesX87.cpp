#include "kernel/EscapeLanes.h"

#include <cstddef>

// runPortable (EscapeLanes.cpp) for three busy lanes, written out in x87
// code: the same operations on the same values in the same order, so every
// pixel gets the same result. (One liberty: t2 is computed as (zr*2)*zi
// instead of (zi*2)*zr. Doubling is exact, so both are the exact product
// 2*zr*zi rounded once: the same value.) GCC cannot keep three pixels in
// the eight x87 registers and spills them to memory at every step; here
// each lane lives in two fixed registers and the column's constants are
// read from memory where they are needed.
//
// Registers between lane steps (depth 0):
//   st(0) t1 of lane 0   st(1) v of lane 0
//   st(2) t1 of lane 1   st(3) v of lane 1
//   st(4) t1 of lane 2   st(5) v of lane 2
// A lane step works in place on its two registers with at most two more
// above the top: the step of lane 2 fills all eight.
//
// GNU assembler (AT&T) operand order: "fop %st(i), %st" is st(0) = st(0) op
// st(i); "fop %st, %st(i)" is st(i) = st(i) op st(0) for add and mul, but
// "fsubp %st, %st(i)" is st(i) = st(0) - st(i) (the AT&T mnemonics of the
// reversed subtractions are swapped).

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

static_assert(sizeof(long double) == 16, "the x87 code steps through long double arrays 16 bytes at a time");
static_assert((EscapeLanes::kCheckInterval & (EscapeLanes::kCheckInterval - 1)) == 0,
              "rounds are counted off against a mask");

namespace EscapeLanes {

namespace {

const float kEscapeRadiusSquared = 4.0f;

} // namespace

bool hasX87Lanes()
{
    return true;
}

// clang-format off

// Operands: a field of lane K in Lanes (element size SIZE), a field of the
// ColumnFeed. Both structures are reached through a base register, with
// offsetof() constants.
#define QV_LANE(FIELD, SIZE, K) "%c[" #FIELD "]+" #SIZE "*" K "(%[lanes])"
#define QV_FEED(FIELD) "%c[f_" #FIELD "](%[feed])"

// One step of lane K, whose t1 and v are in st(A) and st(B), with cr
// already added to t1 (so st(A) holds u = cr + t1). B, C, D are A+1, A+2,
// A+3: the assembler takes no arithmetic in register names. The comments
// give the stack depth and where the lane's values are. Ends with ZF set
// when the pixel escaped (zr2 + zi2 > 4), for the branch that follows.
#define QV_LANE_STEP(K, A, B, C, D)                                                            \
    "fldl " QV_FEED(left) "\n\t"           /* d1                                            */ \
    "faddp %%st, %%st(" B ")\n\t"          /* d0  st(A) zr = u + left                       */ \
    "fldl " QV_FEED(top) "\n\t"            /* d1                                            */ \
    "faddp %%st, %%st(" C ")\n\t"          /* d0  st(B) zi = v + top                        */ \
    "fld %%st(" A ")\n\t"                  /* d1  st0 zr; zr in st(B), zi in st(C)          */ \
    "fadd %%st(0), %%st\n\t"               /* d1  st0 zr*2                                  */ \
    "fmul %%st(" C "), %%st\n\t"           /* d1  st0 t2 = (zr*2)*zi                        */ \
    "fldt " QV_LANE(ci, 16, K) "\n\t"      /* d2                                            */ \
    "faddp %%st, %%st(1)\n\t"              /* d1  st0 v' = ci + t2                          */ \
    "fxch %%st(" C ")\n\t"                 /* d1  st0 zi; v' in st(C)                       */ \
    "fmul %%st(0), %%st\n\t"               /* d1  st0 zi2                                   */ \
    "fxch %%st(" B ")\n\t"                 /* d1  st0 zr; zi2 in st(B)                      */ \
    "fmul %%st(0), %%st\n\t"               /* d1  st0 zr2                                   */ \
    "fld %%st(0)\n\t"                      /* d2  zi2 in st(C)                              */ \
    "fadd %%st(" C "), %%st\n\t"           /* d2  st0 zr2 + zi2                             */ \
    "fcomps %[four]\n\t"                   /* d1  compared with 4                           */ \
    "fnstsw %%ax\n\t"                                                                          \
    "fsubp %%st, %%st(" B ")\n\t"          /* d0  st(A) t1' = zr2 - zi2; st(B) v'           */ \
    "testw $0x4500, %%ax\n\t"              /* C3, C2, C0 all clear: greater than 4          */

// After lane K's step: on to ESCAPED when it escaped, to LIMIT when that was
// its last step; RESUME is where the round goes on.
#define QV_LANE_CHECK(K, ESCAPED, LIMIT, RESUME)                                               \
    "jz " ESCAPED "f\n\t"                                                                      \
    "subl $1, " QV_LANE(stepsLeft, 4, K) "\n\t"                                                \
    "jz " LIMIT "f\n\t"                                                                        \
    RESUME ":\n\t"

// Lane K's pixel has ended: store the result, then refill the lane as
// refill() does (t1 = 0 in st(A), v = ci + 0 in st(B); AP1, BP1 are A+1 and
// B+1) and go back to RESUME; or, with no rows left, make the lane idle and
// stop at the end of the round.
#define QV_LANE_END(K, AP1, BP1, ESCAPED, LIMIT, RESUME)                                       \
    ESCAPED ":\n\t"                                                                            \
    "movl " QV_FEED(limit) ", %%eax\n\t"                                                       \
    "subl " QV_LANE(stepsLeft, 4, K) ", %%eax\n\t" /* the step run: limit - stepsLeft     */ \
    "jmp 3" K "f\n\t"                                                                          \
    LIMIT ":\n\t"                                                                              \
    "movl $-1, %%eax\n\t"                                                                      \
    "3" K ":\n\t"                                                                              \
    "movslq " QV_LANE(row, 4, K) ", %%rcx\n\t"                                                 \
    "movq " QV_FEED(steps) ", %%rdx\n\t"                                                       \
    "movl %%eax, (%%rdx,%%rcx,4)\n\t"      /* steps[row] = result                           */ \
    "movslq " QV_FEED(nextRow) ", %%rcx\n\t"                                                   \
    "cmpl " QV_FEED(rows) ", %%ecx\n\t"                                                        \
    "jge 4" K "f\n\t"                                                                          \
    "movl %%ecx, " QV_LANE(row, 4, K) "\n\t"                                                   \
    "addl $1, " QV_FEED(nextRow) "\n\t"                                                        \
    "movl " QV_FEED(limit) ", %%eax\n\t"                                                       \
    "movl %%eax, " QV_LANE(stepsLeft, 4, K) "\n\t"                                             \
    "movl " QV_FEED(firstDueLeft) ", %%eax\n\t"                                                \
    "movl %%eax, " QV_LANE(dueLeft, 4, K) "\n\t"                                               \
    "movl %[quiet], " QV_LANE(looks, 4, K) "\n\t"                                             \
    "shlq $4, %%rcx\n\t"                                                                       \
    "addq " QV_FEED(ci) ", %%rcx\n\t"      /* &ci[row]                                      */ \
    "movdqu (%%rcx), %%xmm0\n\t"           /* the lane's copy of ci, in one store, which    */ \
    "movdqu %%xmm0, " QV_LANE(ci, 16, K) "\n\t" /* the next fldt can take its data from  */ \
    "fldz\n\t"                                                                                 \
    "fstp %%st(" AP1 ")\n\t"               /* t1 = 0                                        */ \
    "fldt (%%rcx)\n\t"                                                                         \
    "fldz\n\t"                                                                                 \
    "faddp %%st, %%st(1)\n\t"              /* ci + 0                                        */ \
    "fstp %%st(" BP1 ")\n\t"               /* v                                             */ \
    "jmp " RESUME "b\n\t"                                                                      \
    "4" K ":\n\t"                                                                              \
    "movl $-1, " QV_LANE(row, 4, K) "\n\t"                                                     \
    "movl $1, %[stop]\n\t"                 /* not now: the round has added cr to every lane */ \
    "jmp " RESUME "b\n\t"

// Between two rounds, lane K (t1 in st(A), v in st(B); AP1, BP1 are A+1
// and B+1) looks for a repeated state as repeatsState() in EscapeLanes.cpp
// does: counts the look, goes on to CYCLE when (t1, v) equals the snapshot,
// and moves the snapshot after 1, 2, 4, ... looks. fucomip pops the
// snapshot it compares with; unordered (NaN) sets ZF and PF.
#define QV_LANE_CYCLE(K, A, B, AP1, BP1, CYCLE, RESUME)                                       \
    "movl " QV_LANE(looks, 4, K) ", %%eax\n\t"                                                 \
    "addl $1, %%eax\n\t"                                                                       \
    "movl %%eax, " QV_LANE(looks, 4, K) "\n\t"                                                 \
    "jle " RESUME "f\n\t"                 /* still quiet                                   */ \
    "cmpl $1, %%eax\n\t"                                                                       \
    "je 6" K "f\n\t"                      /* the first snapshot                            */ \
    "fldt " QV_LANE(seenT1, 16, K) "\n\t" /* d1                                            */ \
    "fucomip %%st(" AP1 "), %%st\n\t"     /* d0                                            */ \
    "jne 7" K "f\n\t"                                                                          \
    "jp 7" K "f\n\t"                                                                           \
    "fldt " QV_LANE(seenV, 16, K) "\n\t"  /* d1                                            */ \
    "fucomip %%st(" BP1 "), %%st\n\t"     /* d0                                            */ \
    "jne 7" K "f\n\t"                                                                          \
    "jp 7" K "f\n\t"                                                                           \
    "jmp " CYCLE "f\n\t"                                                                       \
    "7" K ":\n\t"                                                                              \
    "leal -1(%%rax), %%ecx\n\t"                                                                \
    "testl %%eax, %%ecx\n\t"                                                                   \
    "jnz " RESUME "f\n\t"                 /* not a power of two                           */ \
    "6" K ":\n\t"                                                                              \
    "fld %%st(" A ")\n\t"                                                                      \
    "fstpt " QV_LANE(seenT1, 16, K) "\n\t"                                                     \
    "fld %%st(" B ")\n\t"                                                                      \
    "fstpt " QV_LANE(seenV, 16, K) "\n\t"                                                      \
    RESUME ":\n\t"

// After the looks: sets stop when lane K's pixel is due for a proof
// attempt (stepsLeft <= dueLeft).
#define QV_LANE_DUE(K)                                                                         \
    "movl " QV_LANE(stepsLeft, 4, K) ", %%eax\n\t"                                             \
    "cmpl " QV_LANE(dueLeft, 4, K) ", %%eax\n\t"                                               \
    "setle %%cl\n\t"                                                                          \
    "movzbl %%cl, %%ecx\n\t"                                                                  \
    "orl %%ecx, %[stop]\n\t"

std::uint64_t runX87(Lanes &lanes, ColumnFeed &column, std::int32_t maxRounds)
{
    std::int32_t rounds = maxRounds;
    std::int32_t stop = 0;
    asm volatile(
        // Lane 2 first, so that lane 0 ends on top.
        "fldt " QV_LANE(v, 16, "2") "\n\t"
        "fldt " QV_LANE(t1, 16, "2") "\n\t"
        "fldt " QV_LANE(v, 16, "1") "\n\t"
        "fldt " QV_LANE(t1, 16, "1") "\n\t"
        "fldt " QV_LANE(v, 16, "0") "\n\t"
        "fldt " QV_LANE(t1, 16, "0") "\n\t"
        ".p2align 4\n\t"                 // the loop starts on a fetch block
        "1:\n\t"
        // A round: cr + t1 of every lane, with one load of cr, then a step
        // of each lane.
        "fldt " QV_FEED(cr) "\n\t"
        "fadd %%st, %%st(1)\n\t"
        "fadd %%st, %%st(3)\n\t"
        "fadd %%st, %%st(5)\n\t"
        "fstp %%st(0)\n\t"
        QV_LANE_STEP("0", "0", "1", "2", "3")
        QV_LANE_CHECK("0", "10", "20", "11")
        QV_LANE_STEP("1", "2", "3", "4", "5")
        QV_LANE_CHECK("1", "12", "22", "13")
        QV_LANE_STEP("2", "4", "5", "6", "7")
        QV_LANE_CHECK("2", "14", "24", "15")
        "subl $1, %[rounds]\n\t"
        "jz 9f\n\t"
        "testl %[checkMask], %[rounds]\n\t"
        "jz 5f\n\t"
        "testl %[stop], %[stop]\n\t"
        "jz 1b\n\t"
        "jmp 9f\n\t"
        QV_LANE_END("0", "1", "2", "10", "20", "11")
        QV_LANE_END("1", "3", "4", "12", "22", "13")
        QV_LANE_END("2", "5", "6", "14", "24", "15")
        // Every kCheckInterval rounds: each lane looks for a repeated state;
        // a lane that found one ends as at the limit. Then the run stops if
        // a lane's pixel is due for a proof attempt. All lanes are busy
        // here (a lane that became idle has stopped the loop above), and a
        // lane that becomes idle now only stops it at the end of the looks.
        "5:\n\t"
        "testl %[stop], %[stop]\n\t"
        "jnz 9f\n\t"
        QV_LANE_CYCLE("0", "0", "1", "1", "2", "80", "90")
        QV_LANE_CYCLE("1", "2", "3", "3", "4", "81", "91")
        QV_LANE_CYCLE("2", "4", "5", "5", "6", "82", "92")
        QV_LANE_DUE("0")
        QV_LANE_DUE("1")
        QV_LANE_DUE("2")
        "testl %[stop], %[stop]\n\t"
        "jz 1b\n\t"
        "jmp 9f\n\t"
        QV_LANE_END("0", "1", "2", "50", "80", "90")
        QV_LANE_END("1", "3", "4", "51", "81", "91")
        QV_LANE_END("2", "5", "6", "52", "82", "92")
        "9:\n\t"
        "fstpt " QV_LANE(t1, 16, "0") "\n\t"
        "fstpt " QV_LANE(v, 16, "0") "\n\t"
        "fstpt " QV_LANE(t1, 16, "1") "\n\t"
        "fstpt " QV_LANE(v, 16, "1") "\n\t"
        "fstpt " QV_LANE(t1, 16, "2") "\n\t"
        "fstpt " QV_LANE(v, 16, "2") "\n\t"
        : [rounds] "+r"(rounds), [stop] "+r"(stop)
        : [lanes] "r"(&lanes), [feed] "r"(&column),
          [four] "m"(kEscapeRadiusSquared),
          [t1] "i"(offsetof(Lanes, t1)), [v] "i"(offsetof(Lanes, v)), [ci] "i"(offsetof(Lanes, ci)),
          [row] "i"(offsetof(Lanes, row)), [stepsLeft] "i"(offsetof(Lanes, stepsLeft)),
          [seenT1] "i"(offsetof(Lanes, seenT1)), [seenV] "i"(offsetof(Lanes, seenV)),
          [looks] "i"(offsetof(Lanes, looks)),
          [dueLeft] "i"(offsetof(Lanes, dueLeft)), [checkMask] "i"(kCheckInterval - 1),
          [quiet] "i"(-kQuietLooks),
          [f_cr] "i"(offsetof(ColumnFeed, cr)), [f_left] "i"(offsetof(ColumnFeed, left)),
          [f_top] "i"(offsetof(ColumnFeed, top)), [f_ci] "i"(offsetof(ColumnFeed, ci)),
          [f_steps] "i"(offsetof(ColumnFeed, steps)), [f_nextRow] "i"(offsetof(ColumnFeed, nextRow)),
          [f_rows] "i"(offsetof(ColumnFeed, rows)), [f_limit] "i"(offsetof(ColumnFeed, limit)),
          [f_firstDueLeft] "i"(offsetof(ColumnFeed, firstDueLeft))
        : "rax", "rcx", "rdx", "xmm0", "cc", "memory",
          "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    // A round is counted down when it has run to its end, the one in which
    // a lane became idle too.
    return 3 * static_cast<std::uint64_t>(maxRounds - rounds);
}

// clang-format on

#undef QV_LANE
#undef QV_FEED
#undef QV_LANE_STEP
#undef QV_LANE_CHECK
#undef QV_LANE_END
#undef QV_LANE_CYCLE
#undef QV_LANE_DUE

} // namespace EscapeLanes

#else

namespace EscapeLanes {

bool hasX87Lanes()
{
    return false;
}

std::uint64_t runX87(Lanes &lanes, ColumnFeed &column, std::int32_t maxRounds)
{
    return runPortable(lanes, column, maxRounds);
}

} // namespace EscapeLanes

#endif
