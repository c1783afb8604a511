#include "kernel/InteriorProof.h"

#include "numeric/X87Mode.h"

#include <algorithm>
#include <cmath>

namespace InteriorProof {

namespace {

// Unit roundoff of round to nearest with a 64-bit significand.
constexpr long double kUnitRoundoff = 0x1p-64L;
// Bounds the absolute error of a rounding into the subnormal range (half
// the spacing there, 2^-16446, is far below it).
constexpr long double kUnderflowError = 0x1p-16382L;
// Every bound is at least this, so that products of up to three bounds,
// and u times such a product, stay normal numbers.
constexpr long double kTiny = 0x1p-5000L;
// 1 + 2^-56: raises a short chain's rounded result above its exact value.
constexpr long double kRaise = 1 + 0x1p-56L;
// A return of the orbit this close to z counts as a sign of a cycle.
constexpr long double kNearReturn = 0x1p-5L;
// The disks must stay within this radius (point 4 in the header).
constexpr long double kEscapeSafe = 2 - 0x1p-20L;

// An upper bound of e >= 0 from x, e's value computed in round to nearest
// by a chain of at most 32 operations (+, *, sqrt) on numbers >= 0 whose
// every result is normal (they are made of bounds >= kTiny). Each rounding
// scales by a factor within [1 - u, 1 + u] and the chain is monotone, so
// x >= e (1 - u)^32, and rn(x k) >= e (1 - u)^33 (1 + 2^-56) > e; NaN stays
// NaN, so every later comparison fails. The result is at least kTiny.
long double raise(long double x)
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

// Bound of sqrt(x^2 + y^2) from bounds x, y >= kTiny of |Re|, |Im|: four
// roundings.
long double hypotUp(long double x, long double y)
{
    return raise(std::sqrt(x * x + y * y));
}

// Bound of |p - q|. The rounded difference of two numbers is exact when it
// is subnormal, otherwise within u of the exact one: with the floor at
// kTiny, a chain of five.
long double distanceUp(Point p, Point q)
{
    return hypotUp(mag(p.re - q.re), mag(p.im - q.im));
}

// The part of stepError() that depends on the pixel alone:
// 3|cr| + |left| + 3|ci| + |top|, exactly rounded up to a bound (a chain of
// seven).
long double pixelErrorTerm(const Pixel &pixel)
{
    return raise(3 * mag(pixel.cr) + mag(pixel.left) + 3 * mag(pixel.ci) + mag(pixel.top));
}

// stepError() with that part given: u (16 (x^2 + y^2) + term) + 8 eta, a
// chain of eight on bounds.
long double stepErrorWith(long double term, long double x, long double y)
{
    return raise(kUnitRoundoff * (16 * (x * x + y * y) + term) + 8 * kUnderflowError);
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
//   |v| <= V = 2(|ci| + T2), |s| <= S = 2(|cr| + T1),
// with A = X^2, B = Y^2. Adding up:
//   real: u (A + B + T1 + (|cr| + T1) + (S + |left|)) + 5 eta
//         = u (9 (A + B) + 3|cr| + |left|) + 5 eta,
//   imaginary: u (2XY + (|ci| + T2) + (V + |top|)) + 3 eta
//         = u (14 XY + 3|ci| + |top|) + 3 eta,
// and with 2XY <= A + B the complex error is at most the sum of both,
//   u (16 (A + B) + 3|cr| + |left| + 3|ci| + |top|) + 8 eta.
long double stepError(const Pixel &pixel, long double x, long double y)
{
    return stepErrorWith(pixelErrorTerm(pixel), mag(x), mag(y));
}

bool diskInside(const Disk &inner, const Disk &outer)
{
    return raise(distanceUp(inner.centre, outer.centre) + mag(inner.radius)) <= outer.radius;
}

bool provesDisk(const Pixel &pixel, const Disk &disk, int period)
{
    if (!(disk.radius > 0) || period < 1)
        return false;
    const long double term = pixelErrorTerm(pixel);
    Point centre = disk.centre;
    long double radius = mag(disk.radius);
    for (int k = 0; k < period; ++k) {
        const long double x = mag(centre.re), y = mag(centre.im);
        const long double modulus = hypotUp(x, y);
        if (!(raise(modulus + radius) <= kEscapeSafe))
            return false;
        const long double error = stepErrorWith(term, x + radius, y + radius);
        // r (2|c| + r) + 2E: the exact map's spread plus the rounding of
        // both F(z) and F(c_k). A chain of five on bounds, x + r and y + r
        // adding two to the eight of E's.
        radius = raise((2 * modulus + radius) * radius + 2 * error);
        centre = step(pixel, centre);
    }
    return diskInside({centre, radius}, disk);
}

Verdict attempt(const Pixel &pixel, Point z, int maxPeriod, long double *gapOut)
{
    // The proof is about the step rounded to nearest in extended precision,
    // which is what this thread computes only under that control word.
    if (!X87Mode::isExtendedRoundToNearest())
        return Verdict::Wandering;
    const int horizon = std::clamp(maxPeriod, 1, kMaxPeriod);
    // The orbit from z, in plain arrays: nothing to initialise.
    long double orbitRe[kMaxPeriod + 1], orbitIm[kMaxPeriod + 1], closest[kMaxPeriod + 1];
    orbitRe[0] = z.re;
    orbitIm[0] = z.im;
    long double best = INFINITY;
    Point w = z;
    for (int q = 1; q <= horizon; ++q) {
        w = step(pixel, w);
        if (!(norm({w.re, w.im}) <= 4))
            return Verdict::Wandering; // on its way out, or not yet settled
        orbitRe[q] = w.re;
        orbitIm[q] = w.im;
        closest[q] = norm({w.re - z.re, w.im - z.im});
        best = std::min(best, closest[q]);
    }
    if (!(best <= kNearReturn * kNearReturn))
        return Verdict::Wandering;
    // The period: the first near-return within twice the closest one.
    int period = 1;
    while (closest[period] > 4 * best)
        ++period;

    // The cycle's multiplier and, from one Newton step, its point near z.
    Guess multiplier{1, 0};
    for (int k = 0; k < period; ++k)
        multiplier = times(multiplier, {2 * orbitRe[k], 2 * orbitIm[k]});
    const long double contraction = norm(multiplier);
    if (!(contraction < 1))
        return Verdict::Wandering; // near a repelling cycle at best
    const Guess oneMinus{1 - multiplier.re, -multiplier.im};
    const Guess offset{orbitRe[period] - z.re, orbitIm[period] - z.im};
    const long double denominator = norm(oneMinus);
    const Point cyclePoint{z.re + (offset.re * oneMinus.re + offset.im * oneMinus.im) / denominator,
                           z.im + (offset.im * oneMinus.re - offset.re * oneMinus.im) / denominator};

    // A disk around that point holding z, just larger than the distance
    // and the rounding errors the cycle adds up, and a few larger ones. For
    // period 1 the quadratic term rules out disks wider than about
    // 1 - |multiplier|; an orbit still farther from its cycle is not ready.
    const long double shrink = 1 - std::sqrt(contraction);
    const long double gap = distanceUp(z, cyclePoint);
    if (gapOut)
        *gapOut = gap;
    if (!(gap <= shrink / 2))
        return Verdict::Settling;
    const long double roundingFloor = 64 * period * 0x1p-62L / shrink;
    long double radius = 2 * std::max(gap, roundingFloor);
    // The centre must come back within the disk for the disk to come back
    // inside itself: a few plain steps rule out most orbits that only
    // shadow a cycle (and escape after all) before the costlier bounds.
    Point centreAhead = cyclePoint;
    for (int k = 0; k < period; ++k)
        centreAhead = step(pixel, centreAhead);
    const long double ahead = norm({centreAhead.re - cyclePoint.re, centreAhead.im - cyclePoint.im});
    for (int tries = 0; tries < 2; ++tries, radius *= 8) {
        if (!(ahead < radius * radius))
            continue;
        // z is in the disk: its radius is at least twice the distance bound.
        if (provesDisk(pixel, {cyclePoint, radius}, period))
            return Verdict::Proved;
    }
    return Verdict::Settling;
}

} // namespace InteriorProof
