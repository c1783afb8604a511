#pragma once

#include <cstdint>

// Proves that a pixel of the extended path never escapes, long before its
// orbit repeats a state exactly, so that it can end as at the limit with
// the very result running on would give, for every limit.
//
// The map proved about is the kernel's rounded step (EscapeKernel.h), as a
// function of the iterate z = (zr, zi) the escape test looks at:
//   zr' = (cr + (zr*zr - zi*zi)) + left;  zi' = (ci + (zi*2)*zr) + top,
// each operation rounded to nearest in the 64-bit significand. F below is
// that rounded map, f the same formula in exact arithmetic: f(z) = z^2 + c
// with c = (cr + left) + i(ci + top) taken exactly.
//
// The argument, for a period p and closed disks D_k = disk(c_k, r_k):
//  1. |F(z) - f(z)| <= E(X, Y) whenever |Re z| <= X, |Im z| <= Y: each of
//     the step's eight roundings errs by at most u |exact| + eta, with
//     u = 2^-64 and eta the smallest normal (which covers the absolute error
//     of gradual underflow), and stepError() adds up bounds on all eight.
//  2. f(z) - f(w) = (z - w)(z + w) exactly, so for z in D_k
//       |F(z) - F(c_k)| <= 2 E + r_k (2 |c_k| + r_k) =: r_{k+1},
//     where c_{k+1} = F(c_k) is computed by the same rounded step.
//  3. Hence F(D_k) is inside D_{k+1}; if moreover D_p is inside D_0, the
//     iterates of any point of D_0 stay in D_0 u ... u D_{p-1} for ever.
//  4. If every D_k lies within |z| <= 2 - 2^-20, the rounded escape test
//     zr*zr + zi*zi > 4 is false on all of them (three roundings cannot
//     lift |z|^2 <= 4 - 2^-18 above 4).
//  5. So if the pixel's next iterate is in D_0 it never escapes.
// All of the bounds (radii, |c_k|, distances, E) are computed in round to
// nearest and then raised past their roundings by raise() (see the .cpp): no
// change of rounding mode, and the control word is only read. The centres,
// the period and the radius tried are guesses from the orbit; a wrong guess
// makes the proof fail, never succeed wrongly.
//
// The deep path has its own proof (deep/DeepInteriorProof.h): its step is
// not one map iterated, since the offset's step at index n uses the stored,
// rounded reference point Z_n, so it proves a disk about the exact map, as
// carried by the deep error bound, between two rebases to the orbit's start.
namespace InteriorProof {

// The pixel's constants as the kernel holds them.
struct Pixel {
    long double cr = 0; // fx * dx
    double left = 0;
    long double ci = 0; // (y/600) * dy
    double top = 0;
};

struct Point {
    long double re = 0, im = 0;
};

struct Disk {
    Point centre;
    long double radius = 0;
};

// Longest period tried.
inline constexpr int kMaxPeriod = 512;

// The kernel's rounded step F.
Point step(const Pixel &pixel, Point z);

// The iterate a lane's next step tests, from its state (t1, v) (EscapeLanes.h).
Point nextIterate(const Pixel &pixel, long double t1, long double v);

// A bound on |F(z) - f(z)| for every z with |Re z| <= x, |Im z| <= y
// (x, y > 0 upper bounds).
long double stepError(const Pixel &pixel, long double x, long double y);

// True only if every point of inner is in outer.
bool diskInside(const Disk &inner, const Disk &outer);

// True only if F maps disk(centre, radius) into itself after period steps,
// with every iterate staying inside the escape disk (steps 2 to 4 above);
// then no point of it ever escapes. The centre's orbit is computed here.
bool provesDisk(const Pixel &pixel, const Disk &disk, int period);

// What an attempt found: a proof, or none but an orbit that comes back
// close to z within the periods tried (worth another attempt soon), or
// none and no sign of a cycle.
enum class Verdict { Proved, Settling, Wandering };

// Tries to prove that no iterate from z on escapes, looking for a cycle of
// period up to maxPeriod (at most kMaxPeriod). Proved only with a proof;
// never when extended precision with rounding to nearest is not in force.
// When Settling, *gap (if given) is the estimated distance of z from the
// cycle: a settling orbit's gap shrinks from one attempt to the next.
Verdict attempt(const Pixel &pixel, Point z, int maxPeriod, long double *gap = nullptr);

} // namespace InteriorProof
