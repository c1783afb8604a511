#pragma once

#include <cstdint>

// Proves that a deep pixel never escapes, long before its limit, so that
// it can end as at the limit: the pixels inside a minibrot past the
// precision wall would otherwise all run every step of it.
//
// What is proved about. The deep loops' results are those of the exact
// orbit z_n of the pixel's point c: every decision is certain by the error
// bound (DeepCertainty.h). So the proof is about the exact map f(z) = z^2 +
// c, not about the loop's rounded step, and rebasing changes nothing in it:
// it only writes the same point zc = Zh_n + d_n as 0 + d.
//
// The argument. At a rebase (n = 0, where Zh_0 = 0 and zc is the offset d
// itself, a long double taken exactly) the loop starts a disk D_0 =
// disk(d, R_0) with R_0 at least the pixel's bound e, so that the exact
// z is in it. Its radius is carried through the following steps by the
// bound's own recurrence, R in place of e:
//   R_{k+1} = (2 g_k + R_k) R_k + kLocal (b_k + 2 a_k) a_k + floor.
// DeepCertainty.h derives it for the exact orbit, but the derivation uses
// nothing of z_n but |zc_n - z_n| <= e_n: for every point w with
// |zc_n - w| <= R_n,
//   |zc_{n+1} - f(w)| = |(zc_n - w)(zc_n + w) + l_n| <= (2 |zc_n| + R_n) R_n + |l_n|,
// and g_n (the size, above |zc_n|) and the local term l_n (the stored
// reference's rounding, the step's roundings, the offset's and the
// reference's own) come from the loop's values alone, never from e. So
// f maps the disk around zc_n of radius R_n into the disk around zc_{n+1}
// of radius R_{n+1}: the whole disk D_0 is carried, step by step, into
// disks D_k. A rebase adds rebaseSpread() to R as it does to e (the new
// offset's rounding moves the centre, not the points). The bound's own
// roundings are those of e's recurrence, in the same slack.
//
// Clear of 2. At each step the exact |w|^2 - 4 of every w in D_k differs
// from the loop's excess x_k by at most (2 g_k + R_k) R_k + t_k (the
// decision's margin, DeepCertainty.h, with R for e): where x_k is below
// minus that, every point of D_k has |w|^2 < 4 and does not escape there.
// The attempt fails at the first step that is not clear so.
//
// Closing. At the next rebase, q steps on, the centre is the new offset d'
// (again exactly the point, Zh_0 = 0). If |d' - d| + R_q <= R_0, then D_q
// is inside D_0, so f^q maps D_0 into itself; by induction the exact orbit
// from z in D_0 stays in D_0 u D_1 u ... u D_{q-1} for ever, each inside
// |w| < 2: it never escapes, and the result that running on to any limit
// would give (the exact orbit's, by the bound) is Escape::kNoEscape. The
// distance is taken as |Re| + |Im| of the difference (at least the
// modulus, and no squares to underflow on the deepest views), each
// subtraction and sum rounding by at most 2^-64 of itself (exactly below
// the normal range), and the sum raised by 2^-62.
//
// Where the pixel rebases. Its orbit must come back to index 0 for the
// centres to be exact, but the loop rebases only where |zc| < |d|, and a
// pixel whose cycle passes 0 on the far side of the reference's own
// point follows the reference for thousands of steps without. So during a
// window the loop also rebases where |zc| < 2 |d|. Where to rebase is the
// loop's free choice: it changes how zc is written, not the bound's
// validity (rebaseSpread() covers the new offset's rounding, and then
// |d'| < 2 |d|), and every result stays the exact orbit's, as any
// rebasing gives it.
//
// More than one pass near 0 a cycle. A satellite of the minibrot passes
// near 0 a few times a cycle, at different points: a disk that does not
// come back inside itself at one rebase is carried on to the next, up to
// kMostTurns of them, and each is tried; the nearest return among them
// sizes the next disk.
//
// The guesses. The disk's radius is a guess from the orbit; a wrong one
// only makes the attempt fail, never succeed wrongly. The orbit of a point
// inside a minibrot settles onto a cycle whose point near 0 is where the
// pixel rebases, a period apart; a disk mapped into itself holds a point of
// the cycle, so R_0 must reach past the distance to it, about the gap
// between two successive rebase states over 1 - lambda (lambda the cycle's
// contraction a period). The first disk takes kFirstMultiple gaps; a disk
// that failed with its radius shrunk by rho (R_q = rho R_0, rho < 1) gives
// the next one 2 gap / (1 - rho), where gap + rho R <= R has room. A
// window of attempts opens when the pixel has run due steps, tries up to
// kDisksPerWindow disks on successive rebases and closes on the first
// failure it cannot learn from, then opens again at twice the steps.
//
// Where it does not apply: a pixel that does not rebase (its orbit stays
// far from 0, or passes near it less often than kLongestCycle steps) gets
// no proof and runs to its limit as before; so do pixels whose cycle does
// not contract fast enough for the bound's own growth (near a component's
// edge, where lambda is close to 1).
namespace DeepInteriorProof {

// The first window, in steps run.
inline constexpr std::int32_t kFirstAttempt = 2048;
// Disks tried on successive rebases in one window.
inline constexpr int kDisksPerWindow = 3;
// The longest wait for a rebase within a window, in steps: beyond it the
// window closes. Never more than an eighth of the steps run at the window's
// opening (at least kShortestWait), so that a pixel that does not rebase
// loses little.
inline constexpr std::int32_t kLongestCycle = 1 << 14;
inline constexpr std::int32_t kShortestWait = 512;
// The first disk's radius, in gaps between two successive rebase states.
inline constexpr long double kFirstMultiple = 4;
// A disk is carried over at most this many rebases, while its radius has
// grown by less than kLargestGrowth.
inline constexpr std::int32_t kMostTurns = 8;
inline constexpr long double kLargestGrowth = 0x1p16L;

// One pixel's attempts (kept in DeepPixel).
struct Attempt {
    // The last rebase state seen in the window (valid when rebased).
    long double centreRe = 0, centreIm = 0;
    // The disk under way from that state: its radius there, R_0, and now,
    // R_k; startRadius 0: none.
    long double startRadius = 0, radius = 0;
    // The steps run when the window opens (or opened).
    std::int32_t due = kFirstAttempt;
    // The step of the last rebase in the window, or of the window's opening
    // (a faster loop may have run the pixel past due); -1: not open yet.
    std::int32_t lastRebase = -1;
    bool rebased = false; // lastRebase is a rebase's (its state is the centre)
    // The steps run at which the disk's radius was last carried: a disk is
    // good only for steps its own loop ran.
    std::int32_t carriedTo = 0;
    std::int32_t disksLeft = kDisksPerWindow;
    // The disk's rebases so far, and the nearest return to its centre
    // among them with its radius's growth there.
    std::int32_t turns = 0;
    long double bestGap = 0, bestShrink = 0;
    bool proved = false;

    bool isDue(std::int32_t steps) const { return steps >= due; }
    bool hasDisk() const { return startRadius > 0; }
    // Opens the window at step steps if it is due and not open; drops the
    // disk (and starts the window again) if steps ran that did not carry it.
    void openAt(std::int32_t steps);
    // Closes the window at step steps; the next opens at twice them.
    void close(std::int32_t steps);
};

// True when every point of the disk of radius R around the loop's point
// stays inside |w| < 2 at this test (excess, spread and size as the
// loop's test gives them): "Clear of 2" above.
bool staysInside(long double excess, long double spread, long double size, long double radius);

// True while the window may wait for a rebase at step steps.
bool mayWait(const Attempt &attempt, std::int32_t steps);

enum class Outcome { Going, Proved, Closed };

// At a rebase at step steps to the offset (dr, di), with the pixel's bound
// error (the rebase's spread in it) and that spread: closes the disk under
// way (Proved when it came back inside itself), and starts the next one,
// or closes the window.
Outcome atRebase(Attempt &attempt, long double dr, long double di, long double error, long double spread,
                 std::int32_t steps);

} // namespace DeepInteriorProof
