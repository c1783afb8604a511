#pragma once

#include "numeric/Extended.h"
#include "numeric/MpfrValue.h"

#include <cstdint>
#include <vector>

// One point's orbit Z_0 = 0, Z_{n+1} = Z_n^2 + C in MPFR at a fixed
// precision, each Z_n rounded and stored (Point): the reference the deep
// path's pixels are computed as small offsets from (DeepColumnEscaper.h).
//
// Beside each Z_n it stores |Z_n|^2 - 4, computed in MPFR before rounding:
// a pixel's escape test adds its offset's share to it, so that the test is
// as exact near |z| = 2 as elsewhere (at the needle's tip, c = -2, the orbit
// stays on that circle, where |z|^2 > 4 in extended would depend on
// roundings far above a pixel).
//
// It is computed in slices of a bounded number of MPFR steps, so that the
// window can handle events in between. It ends when it has run the steps of
// its limit, or at the first |Z_n| > kEndRadius (that Z_n is stored too):
// past |Z| = 2, pixels near the reference still follow it, and they escape
// by their own test. A pixel that goes on from Z_n without rebasing has
// |d_n| <= |z_n| <= 2, so |Z_n| <= 4: from an orbit point beyond 4 every
// pixel escapes or rebases, and no pixel loses its offset's precision to
// the orbit's end.
//
// A thread that owns the orbit calls advance() and runTo(); once
// finished() the stored points are read-only and any number of threads may
// read them while nobody calls those two.
class ReferenceOrbit {
public:
    // Stored points at most, Z_0 included: 2^23 points of 32 bytes and their
    // bounds on |2 Z| of 8, 320 MiB. An orbit that has not escaped covers
    // limits up to kMaxStoredSteps - 1. A limit of 1,000,000 takes 40 MiB
    // (about 60 MiB for a moment while the vectors grow), less when the
    // reference escapes earlier.
    static constexpr std::int32_t kMaxStoredSteps = std::int32_t{1} << 23;

    static constexpr unsigned kEndRadius = 4;

    // Z_n as the pixels' step takes it. 2 Z is rounded to double: it only
    // multiplies a pixel's offset, or becomes its z where it rebases (where
    // |Z| < 2 |d|: the rebase test is made on Z + d itself, never on the
    // excess, which cannot tell |Z| from 0 below 2^-31), so its rounding is
    // 2^-53 of the offset's size, far below a pixel, and x87 code takes a
    // double from memory as an operand.
    // |Z|^2 - 4 decides the escape near |z| = 2 and keeps extended's
    // precision and range.
    struct Point {
        double twiceRe = 0, twiceIm = 0; // 2 Z
        long double excess = -4;         // |Z|^2 - 4
    };

    // The orbit of re + i*im, computed at the given precision; it will run
    // up to limit steps (at least 1). The point is copied. maxStoredSteps
    // lowers the cap (for tests).
    ReferenceOrbit(const MpfrValue &re, const MpfrValue &im, mpfr_prec_t precision, std::int32_t limit,
                   std::int32_t maxStoredSteps = kMaxStoredSteps);

    // Runs at most stepBudget MPFR steps (at least 1 while unfinished).
    // Returns finished(). Throws DeepLimitTooHighError when the limit needs
    // more than the cap's points and the reference has not escaped by then.
    bool advance(std::uint64_t stepBudget);

    bool finished() const { return m_escaped || m_steps >= m_limit; }

    // The limit the orbit runs to from now. A higher one than its stored
    // points reach makes it go on at the next advance(); a lower one leaves
    // them, and finishes at once an orbit left unfinished (an abandoned
    // render's) whose points reach it, rather than running on to the limit
    // it was made for. One that has escaped stays finished.
    void runTo(std::int32_t limit);

    // True when the orbit ended beyond kEndRadius rather than at the limit.
    bool escaped() const { return m_escaped; }

    // The limit the stored points cover: every pixel whose limit is at most
    // this (or any limit when escaped()) can use the orbit.
    std::int32_t coveredLimit() const { return m_steps; }

    // Z_0 .. Z_lastIndex(); Z_0 = 0. Valid until the next advance().
    const Point *points() const { return m_points.data(); }
    std::int32_t lastIndex() const { return m_steps; }

    // Beside each point, a bound on |2 Z| that the x87 pair's error bound
    // reads (DeepCertainty.h) in one load where it would take a square root
    // a step: sqrt(Re^2 + Im^2) in doubles plus 2^-536, at least |2 Z| (1 -
    // 2^-51). Valid as points() is.
    const double *twiceModuli() const { return m_twiceModuli.data(); }

    mpfr_prec_t precision() const { return m_zr.precision(); }
    const MpfrValue &pointRe() const { return m_cr; }
    const MpfrValue &pointIm() const { return m_ci; }

    // Bytes the stored points take (their capacity).
    std::size_t storedBytes() const
    {
        return m_points.capacity() * sizeof(Point) + m_twiceModuli.capacity() * sizeof(double);
    }

private:
    MpfrValue m_cr, m_ci;
    // The current Z_n, its squared parts and scratch, all at the orbit's
    // precision.
    MpfrValue m_zr, m_zi, m_zr2, m_zi2, m_t;
    std::vector<Point> m_points;
    std::vector<double> m_twiceModuli;
    std::int32_t m_steps = 0; // n of the last stored point
    std::int32_t m_limit = 1;
    std::int32_t m_maxStoredSteps = kMaxStoredSteps;
    bool m_escaped = false;
};
