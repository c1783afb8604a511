#pragma once

#include <algorithm>
#include <cmath>

// When a deep pixel's escape step is certain: a running bound on how far
// the orbit the loops compute (DeepColumnEscaper.h) may be from the exact
// orbit of the pixel's point, and the test that every escape decision is
// clear of it. A pixel with a decision that is not clear is computed again
// in MPFR (DeepRedo.h).
//
// What is bounded. Let c be the pixel's point exactly (DeepView.h), z_n its
// exact orbit, Zh_n the reference's MPFR values (before the rounding to
// double), d_n the loop's offset and zc_n = Zh_n + d_n, the point the loop
// stands for. The error is e_n >= |zc_n - z_n|. With W_n the stored
// double of 2 Zh_n, dc' the offset as the loop holds it (rounded to
// extended), and s_n = Zh_{n+1} - (Zh_n^2 + C) the reference's own step
// defect,
//   d_{n+1} = (W_n + d_n) d_n + dc' + r_n      (r_n: the step's roundings)
//   zc_{n+1} = zc_n^2 + c + s_n + (W_n - 2 Zh_n) d_n + (dc' - dc) + r_n,
// and z_{n+1} = z_n^2 + c, so, exactly,
//   zc_{n+1} - z_{n+1} = (2 zc_n - (zc_n - z_n)) (zc_n - z_n) + l_n,
//   e_{n+1} = (2 |zc_n| + e_n) e_n + |l_n|.
// The first term is the growth through the step (it grows as the orbit's
// derivative does, and is kept whole: its square term e_n^2 costs one
// operation and spares an argument about e_n << |z|). The local term l_n:
//  - the stored reference's rounding: |W_n - 2 Zh_n| <= 2^-53 b_n in each
//    part, with b_n = |Re W_n| + |Im W_n|, so at most 2^-53 b_n a_n, with
//    a_n = |Re d_n| + |Im d_n| >= |d_n|;
//  - the step's own extended roundings r_n: ten (five a part), each at
//    most 2^-64 of a value below 2 (b_n + 2 a_n) a_n + |dc|_1, in all
//    below 2^-58 (b_n + 2 a_n) a_n + 2^-60.6 |dc|_1;
//  - the offset's rounding to extended: |dc' - dc| <= 2^-64 |dc|_1;
//  - the reference's defect: six MPFR roundings at its precision p (the
//    squares of Zh_n's parts among them), each at most 2^-p of a value
//    below |Zh_n|^2 + |C| <= 16 + |C|_1 (a pixel
//    steps from a stored point only below the orbit's end, where
//    |Zh_n| <= 4).
// Hence |l_n| <= kLocal (b_n + 2 a_n) a_n + floor, with kLocal = 2^-52
// (above 2^-53 + 2^-58) and floor = 2^-60 |dc|_1 + 2^(3-p) (16 + |C|_1)
// (above 2^-60.6 + 2^-64, and 6 2^-p), the pixel's own constant
// (offsetFloor()).
//
// |zc_n| is not known; the escape test gives it. The loop's excess x_n
// (the sum (|Z|^2 - 4) + 2 Re(conj Z d) + |d|^2 as it rounds) is within
// t_n = 2^-62 |x_n| + 2^-51 (b_n + a_n) a_n + 2^-p (2 b_n^2 + 4)
// of |zc_n|^2 - 4: the double 2 Z in 2 Re(conj Z d) errs by 2^-53 b a,
// the five extended roundings by 2^-62 of (b + a) a or of |x|, and the
// stored |Z|^2 - 4 by 2^-p of |Zh|^2 + 4 (three MPFR roundings) and 2^-64
// of itself (testSpread()). Then
//   |zc_n| <= g_n = sqrt(x_n + 4 + t_n) (1 + 2^-60)   (sizeBound()).
// Near 0 that is far too coarse: the excess is held to 2^-62 of 4, so
// that g_n cannot come below 2^-30, while orbits near a minibrot pass
// within 1e-25 of 0 once a period, and the bound would grow there by 2^50
// where the orbit's derivative shrinks. So where |zc_n| < 1 (x_n < -3) the
// loop also takes zc_n = W_n/2 + d_n as it rounds, whose modulus is within
// 2^-53 (b_n + a_n) of |zc_n| (explicitSize()), and g_n is the smaller
// of the two.
// Rebasing takes d = Zh_n + d_n from the orbit's start, where Zh_0 = 0;
// the new offset, computed as W/2 + d, errs by 2^-54 b_n plus its own two
// roundings, so the bound carries over with 2^-53 (b_n + a_n) added
// (rebaseSpread()), and g_n with it.
//
// The decision. The exact |z_n|^2 - 4 differs from x_n by at most
//   m_n = (2 g_n + e_n) e_n + t_n     (margin()),
// since | |z|^2 - |zc|^2 | <= (2 |zc| + e) e. The step's decision, "escaped
// now" (x_n > 0) as well as "not escaped yet" (x_n <= 0), is certain when
// |x_n| > m_n: the exact orbit then decides the same. A pixel whose every
// decision is certain has the exact orbit's escape step; the first that is
// not marks it unsure, and the loop hands it back.
//
// What is neglected: the bound is itself computed in extended, rounded to
// nearest. Each of its values is off by a few 2^-64 of itself; the constants
// above carry a factor of about 2 to spare against that, and the factor
// 1 + 2^-60 in g_n covers the growth's own roundings at every step, so that
// they do not add up over a long orbit. Products of two roundings (2^-104
// and smaller) are in the same slack. A NaN or infinite excess is never
// clear (the comparison fails), so overflowing orbits are redone too.
//
// The x87 loops' bound. The x87 code (DeepEscapeX87.cpp) has no register
// to spare for the bound, and extended operations on it would wait in the
// same unit as the offset's chain; so it carries the same recurrence in SSE
// doubles beside its chain (X87Bound.h), and takes only the plain
// decisions itself, handing every other step to the extended code above
// (runPortable). Doubles end near 2^-1074, above the offsets of views past
// 1e-300, so a pixel's bound is scaled by S = 2^K (exact in both formats),
// K chosen so that its floor lands near 2^-900 (shadowExponent()):
//   E_{n+1} = (G_n + E_n/S) E_n + kLocal (b_n + 2 A_n/S) A_n + F,
// E = e S, G = 2 g, A = a S (a from the double of d S that the x87 code
// stores, d S being exact), F = floor S rounded up plus 2^-1060.
// Each double operation rounds by 2^-53 of its value or, below 2^-1022, by
// at most 2^-1075: the relative roundings of the growth term (the sum
// G + E/S, the product, the two sums: four) are covered by the factor
// 1 + 2^-48 on G, those of the local term (a dozen) by kLocal's factor of
// 1.9 over the argument's 2^-53 + 2^-58, and the absolute ones (at most a
// dozen a step, 2^-1071 in all) by F's 2^-1060, which is added at every step:
// so E stays at or above e S by induction. The loop takes a step's decision
// itself only when
//   x_n <= -2^-12 and E_n <= 2^-15 S and n < the orbit's last index,
// and it is then certain "not escaped": before the orbit's end |Zh_n| <= 2,
// |d_n| <= |zc_n| + |Zh_n| <= 4 (with x_n <= 0, |zc_n|^2 <= 4 + t_n), so
// that a_n, b_n <= 5.7 and t_n < 2^-60 + 2^-45 + 2^-57 < 2^-44, and
//   m_n = (2 g_n + e_n) e_n + t_n <= (4.0001 + 2^-15) 2^-15 + 2^-44 < 2^-12.
// The size for the next step, from the same t_n and the double x' of x_n
// (|x' - x| <= 2^-51):
//   G_n = 2 sqrt(x' + 4 + 2^-40) (1 + 2^-48) >= 2 sqrt(x_n + 4 + t_n),
// (the same as sqrt(4 x' + 16 + 2^-38) (1 + 2^-48): scaling by 4 is exact
// and commutes with sqrt's rounding), taken only where x' + 4 >= 2^-30
// (nowhere else is it tight enough); sqrt and the sum round by 2^-53 each,
// in the same factor. Where the pixel passes near 0 (a rebase candidate)
// the code takes the size from z itself, as explicitSize()
// does: G = 2 (sqrt(q + 2^-1070) + 2^-53 (b + a)) (1 + 2^-48), q the double
// of |z|^2 as it rounds (2^-1070 covers its rounding below 2^-1022), and at
// a rebase adds 2 rebaseSpread() to G and rebaseSpread() S to E. Every other
// step (a decision within 2^-12, a larger bound, a rebase in the one-pixel
// code, |z| below 2^-15 elsewhere) goes to runPortable with e_n = E_n / S,
// exactly, and comes back with E = e S, G = 2 g and A rounded up.
//
// The pair's majorant of |d|. The pair (DeepEscapePairX87.cpp) stores no
// offset: it carries M >= S |d_n| instead, and a_n <= sqrt(2) |d_n|,
// b_n <= sqrt(2) |W_n| give the local term
//   kLocal (b_n + 2 a_n) a_n <= 2 kLocal (|W_n| + 2 M_n/S) M_n / S,
// four more roundings within kLocal's factor. The orbit stores beside each
// point sigma_n >= |W_n| (1 - 2^-51) (ReferenceOrbit::twiceModuli()), and
// with t_n = (G_n + sigma_n) (1 + 2^-48)/2 as it rounds (two roundings and
// sigma's 2^-51 within the factor, 2^-48.5 to spare),
//   t_n >= (g_n + |W_n|/2 (1 + 2^-53)) (1 + 2^-48.5),
// which is at least g_n + |Zh_n| (|W_n/2 - Zh_n| <= 2^-53 |W_n|/2). So
//  - |d_n| = |zc_n - Zh_n| <= g_n + |Zh_n| <= t_n: M is first capped to
//    t_n S (exact; infinite past the double range, which caps nothing),
//    which keeps it tight once the orbit has left the reference's;
//  - d_{n+1} = (W_n + d_n) d_n + dc' + r_n, with |W_n + d_n| <= |W_n|/2 +
//    |W_n/2 - Zh_n| + |zc_n| <= g_n + |W_n|/2 (1 + 2^-53), and |r_n| <= 2^-58
//    (b_n + 2 a_n) a_n + 2^-60.6 |dc'|_1, where (b_n + 2 a_n) a_n <= 2 (|W_n|
//    + 2 |d_n|) |d_n| <= 8 (g_n + |W_n|/2 (1 + 2^-54)) |d_n|, so
//      |d_{n+1}| <= (g_n + |W_n|/2 (1 + 2^-53)) (1 + 2^-54.9) |d_n| + |dc'|_1 (1 + 2^-60.6),
//    and M_{n+1} = t_n M_n + D, D = S |dc'|_1 (1 + 2^-50) rounded up plus
//    2^-1060: its two roundings are within t's spare 2^-48.5 and D's factor,
//    their absolute parts within D's 2^-1060.
// M starts from a_n S rounded up (load()); after a rebase it restarts at
// infinity, and the next cap, t S with sigma_0 = 2^-536, holds it to the
// rebased size. The pair takes G_n as above: the formula and, at the points
// it marks, explicitSize(), the smaller (after a rebase the latter alone).
// It marks every point where x + 4 - 2^-30 < |d|^2 in extended: each rebase
// candidate, and each point where x' + 4 may be below 2^-30. It computes
// the bound through a step after the x87 code has taken the step (it needs
// only step n's values, stored a round before, so that its square roots
// never wait on a fresh store), and before the step's decision counts: a
// pixel whose E_{n+1} is above the cap goes to runPortable with its test at
// n + 1 pending.
namespace DeepCertainty {

inline constexpr long double kLocal = 0x1p-52L;

// The x87 loops' bound (above): their decisions' distance from 0, the
// bound's cap that makes such a decision certain, and the constants of the
// size and of the floor.
inline constexpr double kClosestDecision = 0x1p-12;
inline constexpr long double kShadowCap = 0x1p-15L;
inline constexpr double kSquareFloor = 16 + 0x1p-38;
inline constexpr double kSmallestSquare = 0x1p-28;
inline constexpr double kShadowGrowth = 1 + 0x1p-48;
inline constexpr double kShadowFloor = 0x1p-1060;

// K for a pixel with the given floor: its floor scaled to about 2^-900,
// where neither the floor nor the cap (2^-15 S) leaves the double range;
// -1 where no K does that (a floor below 2^-2038, views past about 1e-600).
inline int shadowExponent(long double floor)
{
    if (!(floor > 0))
        return 0;
    const int exponent = std::max(0, -std::ilogb(floor) - 900);
    if (exponent <= 1038)
        return exponent;
    return std::ilogb(floor) + 1038 >= -1000 ? 1038 : -1;
}

// The pixel's constant share of l_n: its offset's roundings and the
// reference's defect, referenceUnit being 2^-p.
inline long double offsetFloor(long double dcr, long double dci, long double referenceUnit,
                               long double referenceSize)
{
    return 0x1p-60L * (std::fabs(dcr) + std::fabs(dci)) + 8 * referenceUnit * (16 + referenceSize);
}

// e_{n+1} from e_n, g_n, a_n, b_n.
inline long double nextError(long double error, long double size, long double a, long double b,
                             long double floor)
{
    return (2 * size + error) * error + (kLocal * ((b + 2 * a) * a) + floor);
}

// t_n, from the excess and the new point's a and b.
inline long double testSpread(long double excess, long double a, long double b, long double referenceUnit)
{
    return 0x1p-62L * std::fabs(excess) + 0x1p-51L * ((b + a) * a) + referenceUnit * (2 * b * b + 4);
}

inline long double sizeBound(long double excess, long double spread)
{
    const long double square = excess + 4 + spread;
    return square > 0 ? std::sqrt(square) * (1 + 0x1p-60L) : 0;
}

// Above |zc_n| from zc_n as it rounds, zr and zi its parts.
inline long double explicitSize(long double zr, long double zi, long double a, long double b)
{
    return (std::sqrt(zr * zr + zi * zi) + 0x1p-53L * (b + a)) * (1 + 0x1p-60L);
}

// Where |zc_n| < 1, the smaller of the two sizes is taken.
inline bool needsExplicitSize(long double excess)
{
    return excess < -3;
}

inline long double rebaseSpread(long double a, long double b)
{
    return 0x1p-53L * (b + a);
}

inline long double margin(long double size, long double error, long double spread)
{
    return (2 * size + error) * error + spread;
}

// Not for NaN.
inline bool isClear(long double excess, long double margin)
{
    return std::fabs(excess) > margin;
}

} // namespace DeepCertainty
