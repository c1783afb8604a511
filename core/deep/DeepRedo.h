#pragma once

#include "deep/DeepView.h"
#include "numeric/MpfrValue.h"

#include <cstdint>

// One deep pixel computed again, by its own orbit in MPFR, where the
// extended loop's error bound left a decision open (DeepCertainty.h).
//
// The pixel's point is c = left + (x/width)(right - left) + i (top +
// (y/height)(bottom - top)) from the view's corners, each operation rounded
// to the pass's precision q, and its orbit is the plain loop z <- z^2 + c in
// MPFR at q, escaping at the first step where the rounded |z|^2 exceeds 4. Beside it runs a bound on the
// orbit's error, in MPFR numbers of 64 bits rounded upwards (so that the bound is above its exact value
// whatever the exponent: twice a deep reference's precision is past extended's range):
//   e_{n+1} = (2 g_n + e_n) e_n + 2^(4-q) (g_n^2 + |c|_1),
// the growth as in DeepCertainty.h; the local term bounds the step's six
// roundings at q, of values below |z_n|^2 + |c|, and the four of c, each
// within 2^-q of |c| or of a side of the view (which |c|_1 here includes). g_n >= |z_n|
// from the rounded |z_n|^2, which is within 3 2^-q of itself. A decision is
// clear when | |z|^2 - 4 | (rounded towards 0) exceeds
// (2 g + e) e + 2^(2-q) |z|^2.
//
// The first pass runs at the reference precision p. A decision it leaves
// open starts a second pass at 2p; what that one leaves open (a tie, such
// as a point whose orbit lands on |z| = 2, or an orbit so chaotic that 2p
// bits do not resolve it) is decided there as the plain loop decides it,
// by the rounded |z|^2 > 4.
class DeepRedo {
public:
    static constexpr std::int32_t kStillRunning = -2;

    // Starts pixel (x, y) of the view's image; the view must outlive the
    // work.
    void start(const DeepView &view, int x, int y, std::int32_t limit);

    // Runs at most maxSteps MPFR steps. Returns the escape step,
    // Escape::kNoEscape, or kStillRunning.
    std::int32_t advance(std::uint64_t maxSteps);

    // True when the result came from the last pass's plain decision at an
    // open step rather than from a clear one.
    bool decidedAsTie() const { return m_tie; }

    // MPFR steps run since start(), over all passes.
    std::uint64_t stepsRun() const { return m_stepsRun; }

private:
    void startPass(mpfr_prec_t precision);

    const DeepView *m_view = nullptr;
    int m_x = 0, m_y = 0;
    std::int32_t m_limit = 1;
    std::int32_t m_i = 0;
    bool m_lastPass = false;
    bool m_tie = false;
    std::uint64_t m_stepsRun = 0;
    // At the pass's precision.
    MpfrValue m_cr{2}, m_ci{2}, m_zr{2}, m_zi{2}, m_zr2{2}, m_zi2{2}, m_square{2}, m_t{2};
    // The bound, 64 bits, rounded upwards.
    MpfrValue m_error{64}, m_size{64}, m_sizeSquare{64}, m_local{64}, m_margin{64}, m_excess{64},
        m_pointSize{64};
};
