#include "InteriorProof.h"

#include "X87Mode.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace InteriorProof {

namespace {

// Unit roundoff of round to nearest with a 64-bit significand.
constexpr long double kUnitRoundoff = 0x1p-64L;
// Bounds the absolute error of a rounding into the subnormal range (half
// the spacing there, 2^-16446, is far below it).
constexpr long double kUnderflowError = 0x1p-16382L;
// Every bound is at least this, so that the products of two bounds, and u
// times a bound, stay normal numbers.
constexpr long double kTiny = 0x1p-8000L;
// 1 + 2^-62: a bound times this, rounded, is above the exact value.
constexpr long double kRaise = 1 + 0x1p-62L;
// The disks must stay within this radius (point 4 in the header).
constexpr long double kEscapeSafe = 2 - 0x1p-20L;

// An upper bound of e >= 0 from x, the rounding to nearest of e (the exact
// result of one +, *, sqrt or |difference| on bounds). If e is normal,
// x >= e (1 - u) and rn(x k) >= x k (1 - u) >= e (1 - u)^2 (1 + 4u) > e; if
// e is below the normal range, it is below kTiny. NaN stays NaN, so every
// later comparison fails.
long double up(long double x)
{
    const long double raised = x * kRaise;
    if (raised >= kTiny)
        return raised;
    return raised < kTiny ? kTiny : raised;
}

// |x| exactly, at least kTiny.
long double mag(long double x)
{
    const long double a = std::fabs(x);
    if (a >= kTiny)
        return a;
    return a < kTiny ? kTiny : a;
}

long double addUp(long double a, long double b)
{
    return up(a + b);
}

long double mulUp(long double a, long double b)
{
    return up(a * b);
}

long double sqrtUp(long double a)
{
    return up(std::sqrt(a));
}

// Bound of sqrt(x^2 + y^2) from bounds x, y of |Re|, |Im|.
long double hypotUp(long double x, long double y)
{
    return sqrtUp(addUp(mulUp(x, x), mulUp(y, y)));
}

long double modulusUp(Point p)
{
    return hypotUp(mag(p.re), mag(p.im));
}

// Bound of |p - q|: the rounded difference of two numbers is exact when it
// is subnormal, otherwise within u of the exact one, so up() bounds it.
long double distanceUp(Point p, Point q)
{
    return hypotUp(up(std::fabs(p.re - q.re)), up(std::fabs(p.im - q.im)));
}

// Guesses, in plain arithmetic: they only choose what to try.
struct Guess {
    long double re, im;
};

Guess times(Guess a, Guess b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

long double norm(Guess a)
{
    return a.re * a.re + a.im * a.im;
}

} // namespace

Point step(const Pixel &pixel, Point z)
{
    const long double zr2 = z.re * z.re;
    const long double zi2 = z.im * z.im;
    const long double t1 = zr2 - zi2;
    const long double v = pixel.ci + (z.im * 2) * z.re;
    return {(pixel.cr + t1) + pixel.left, v + pixel.top};
}

Point nextIterate(const Pixel &pixel, long double t1, long double v)
{
    return {(pixel.cr + t1) + pixel.left, v + pixel.top};
}

// With a = rn(x^2), b = rn(y^2), t1 = rn(a - b), t2 = rn((2y) x) (doubling
// is exact), v = rn(ci + t2), s = rn(cr + t1), zr' = rn(s + left),
// zi' = rn(v + top), each rounding errs by u |exact| + eta at most, so
//   zr' - Re f(z) = e(a) - e(b) + e(t1) + e(s) + e(zr'),
//   zi' - Im f(z) = e(t2) + e(v) + e(zi').
// The magnitudes the relative errors multiply are bounded by twice their
// exact bounds (which absorbs (1 + u) and eta, the bounds being >= kTiny):
//   |a| <= 2A, |b| <= 2B, |t1| <= T1 = 2(A + B), |t2| <= T2 = 4XY,
//   |v| <= V = 2(|ci| + T2), |s| <= S = 2(|cr| + T1).
// The complex error is at most the sum of the two parts' errors.
long double stepError(const Pixel &pixel, long double x, long double y)
{
    const long double cr = mag(pixel.cr), left = mag(pixel.left), ci = mag(pixel.ci), top = mag(pixel.top);
    const long double a = mulUp(x, x), b = mulUp(y, y);
    const long double t1 = mulUp(2, addUp(a, b));
    const long double xy2 = mulUp(2, mulUp(x, y));
    const long double t2 = mulUp(2, xy2);
    const long double v = mulUp(2, addUp(ci, t2));
    const long double s = mulUp(2, addUp(cr, t1));
    // e(a) + e(b) + e(t1) + e(s) + e(zr'): u (A + B + T1 + (|cr| + T1) + (S + |left|)) + 5 eta.
    long double real = addUp(a, b);
    real = addUp(real, mulUp(2, t1));
    real = addUp(real, cr);
    real = addUp(real, s);
    real = addUp(real, left);
    // e(t2) + e(v) + e(zi'): u (2XY + (|ci| + T2) + (V + |top|)) + 3 eta.
    long double imag = addUp(xy2, ci);
    imag = addUp(imag, t2);
    imag = addUp(imag, v);
    imag = addUp(imag, top);
    const long double realError = addUp(mulUp(kUnitRoundoff, real), 5 * kUnderflowError);
    const long double imagError = addUp(mulUp(kUnitRoundoff, imag), 3 * kUnderflowError);
    return addUp(realError, imagError);
}

bool diskInside(const Disk &inner, const Disk &outer)
{
    return addUp(distanceUp(inner.centre, outer.centre), inner.radius) <= outer.radius;
}

bool provesDisk(const Pixel &pixel, const Disk &disk, int period)
{
    if (!(disk.radius > 0) || period < 1)
        return false;
    Point centre = disk.centre;
    long double radius = disk.radius;
    for (int k = 0; k < period; ++k) {
        const long double modulus = modulusUp(centre);
        if (!(addUp(modulus, radius) <= kEscapeSafe))
            return false;
        const long double error =
            stepError(pixel, addUp(mag(centre.re), radius), addUp(mag(centre.im), radius));
        // r (2|c| + r) + 2E: the exact map's spread plus the rounding of
        // both F(z) and F(c_k).
        radius = addUp(mulUp(addUp(mulUp(2, modulus), radius), radius), mulUp(2, error));
        centre = step(pixel, centre);
    }
    return diskInside({centre, radius}, disk);
}

bool neverEscapes(const Pixel &pixel, Point z, int maxPeriod)
{
    // The proof is about the step rounded to nearest in extended precision,
    // which is what this thread computes only under that control word.
    if (!X87Mode::isExtendedRoundToNearest())
        return false;
    const int horizon = std::clamp(maxPeriod, 1, kMaxPeriod);
    std::array<Point, kMaxPeriod + 1> orbit;
    orbit[0] = z;
    // The period: the first near-return within twice the closest one.
    long double closest[kMaxPeriod + 1];
    long double best = INFINITY;
    for (int q = 1; q <= horizon; ++q) {
        orbit[q] = step(pixel, orbit[q - 1]);
        const Guess p{orbit[q].re, orbit[q].im};
        if (!(norm(p) <= 4))
            return false; // on its way out, or not yet settled
        closest[q] = norm({orbit[q].re - z.re, orbit[q].im - z.im});
        best = std::min(best, closest[q]);
    }
    int period = 1;
    while (closest[period] > 4 * best)
        ++period;

    // The cycle's multiplier and, from one Newton step, its point near z.
    Guess multiplier{1, 0};
    for (int k = 0; k < period; ++k)
        multiplier = times(multiplier, {2 * orbit[k].re, 2 * orbit[k].im});
    const long double contraction = norm(multiplier);
    if (!(contraction < 1))
        return false;
    const Guess oneMinus{1 - multiplier.re, -multiplier.im};
    const Guess offset{orbit[period].re - z.re, orbit[period].im - z.im};
    const long double denominator = norm(oneMinus);
    const Point cyclePoint{z.re + (offset.re * oneMinus.re + offset.im * oneMinus.im) / denominator,
                           z.im + (offset.im * oneMinus.re - offset.re * oneMinus.im) / denominator};

    // A disk around that point holding z, just larger than the distance
    // and the rounding errors the cycle adds up, and a few larger ones.
    const long double gap = distanceUp(z, cyclePoint);
    const long double roundingFloor = 64 * period * 0x1p-62L / (1 - std::sqrt(contraction));
    long double radius = 2 * std::max(gap, roundingFloor);
    for (int attempt = 0; attempt < 3; ++attempt, radius *= 4) {
        const Disk disk{cyclePoint, radius};
        if (diskInside({z, 0}, disk) && provesDisk(pixel, disk, period))
            return true;
    }
    return false;
}

} // namespace InteriorProof
