#pragma once

#include "deep/DeepView.h"

#include <cstdint>
#include <vector>

// Iteration skipping: a table of merged linear steps along a view's
// reference orbit, with which a deep pixel jumps many steps at once while
// its error bound (DeepCertainty.h) still holds.
//
// The idea. With Zh_n the reference's MPFR values, dc = c - C exactly and
// delta_n = z_n - Zh_n the exact offset of the pixel's orbit, one step is
//   delta_{n+1} = 2 Zh_n delta_n + dc + (delta_n^2 - s_n)
// (s_n the reference's step defect, DeepCertainty.h). While |delta| is small
// against |Zh|, the bracket is small and the step is linear in (delta, dc);
// linear steps compose, so k of them from index m are
//   delta_{m+k} = Abar delta_m + Bbar dc + eps,
//   Abar = prod 2 Zh_j,  Bbar = sum_j prod_{i > j} 2 Zh_i,
// merged from two halves x then y as (Ay Ax, Ay Bx + By).
//
// What an entry (Jump) proves. For every pixel of the view (|dc| <= D, the
// view's largest offset) whose exact offset at m has |delta_m| <= rho <=
// radius:
//  (a) |eps| <= e2 rho^2 + e1 rho + e0 (neglectedBound());
//  (b) for every j in m+1 .. m+k, |z_j| <= 2, so that the exact orbit does
//      not escape inside the jump, and |delta_j| < |Zh_j| / 2, so that no
//      rebase is due there (z_j is farther from 0 than from the reference);
//  (c) |A - Abar| <= aError, |B - Bbar| <= bError and aUp >= |Abar|, |A|,
//      for A and B as stored (computed in extended from the stored 2 Z).
//
// A single step from m (built, never stored): A = W_m, the stored double of
// 2 Zh_m, and B = 1; eps = delta_m^2 - s_m, so e2 = 1, e0 = sigma (the
// defect's bound, the same as the loop's, 8 2^-p (16 + |C|_1)). The double
// errs by 2^-53 of each part, so aError = 2^-52 |W_m|. Its radius is the
// smaller of
//  - kSmallness |W_m|: then |delta_m|^2 <= kSmallness |2 Zh_m| |delta_m|
//    (nearly), the neglected term stays below that share of the linear
//    one, and jumps are taken only where the step is nearly linear;
//  - the radius that keeps (b) at m+1: |delta_{m+1}| <= V(rho) = aUp rho +
//    rho^2 + D + sigma must stay below 2 - |Zh_{m+1}| and |Zh_{m+1}| / 2,
//    |Zh_{m+1}| taken from the stored double within 2^-50; with rho <=
//    kSmallness |W_m|, V(rho) <= (aUp + kSmallness |W_m|) rho + D + sigma.
//
// Merging x (from m) then y (from the middle point mid). With |delta_m| <=
// rho <= radius_x, by (a) for x
//   |delta_mid| <= V_x(rho) = e2x rho^2 + (aUp_x + e1x) rho + |Bbar_x| D + e0x,
// which is below radius_y for rho up to the positive root of V_x = radius_y;
// the merged radius is the smaller of radius_x and that root, so (b) holds
// over both halves. Then
//   delta_end = Ay delta_mid + By dc + eps_y
//             = Ay (Ax delta_m + Bx dc + eps_x) + By dc + eps_y
// (with the exact coefficients), so |eps| <= aUp_y E_x(rho) + E_y(V_x(rho)).
// E_y(V) is a polynomial of degree 4 in rho; with rho <= the merged radius
// R, rho^4 <= R^2 rho^2 and rho^3 <= R rho^2, which folds it back into e2,
// e1, e0, and keeps every entry's bound a quadratic. Nothing here asks rho
// or the smallness to be small: the folding needs rho <= R only, and a
// large R makes e2 large rather than the bound wrong, so the bound holds
// for any smallness (even 1, where the guards set most radii). The
// coefficients' errors add as a product's do: |Ay Ax - Abar_y Abar_x| <=
// aError_y |Ax| + |Abar_y| aError_x, plus the product's own roundings,
// 2^-62 |Ay| |Ax| (two parts of two products and a sum each, 2^-64 of |Ay|
// |Ax| each); the same for B, with the sum's 2^-63. The bound's own
// extended roundings (a few 2^-64 of each value) are covered by the factor
// 1 + 2^-58 on every merged bound and by rounding each radius down by
// 2^-50.
//
// Only entries of kFirstLevel and up are stored, from index 1 (Z_0 = 0 has
// no linear part: a pixel at index 0, after a rebase, takes a single step
// first): level l's entry j covers 2^l steps from m = 1 + j 2^l, and ends
// before the orbit's last point (where the loop rebases). Level l + 1's
// entries merge two of level l's; an entry's radius is at most its first
// half's, so that at a given m the radius shrinks as the level rises.
// The entries of kFirstLevel are merged from single steps one at a time.
//
// The pixel's side of the argument (the jump, its error and its size after
// it) is DeepEscapeLoops.cpp's.
class SkipTable {
public:
    // The share of the linear term that a single step's neglected square
    // may reach within its radius (see above). Under kErrorShare 1/8 the
    // radii do not bind on any view measured: it is the share that stops
    // jumps there. Measured (DeepBench --radii, the portable loop on every
    // 16th column, AMD EPYC, one thread): from 2^-40 to 2^-8 with
    // kErrorShare 1/8, the steps skipped are the same within 0.1 % of them
    // and the pixels redone the same, on all five views (18.2 % skipped
    // beside the seahorse point at 1e-20, 58.1 % at 1e-45, 39.3 % and
    // 100.7 % about the p95 minibrot, 81.7 % on the spiral at 1e-100). With
    // larger shares the radii bind and cost redone pixels (kErrorShare).
    // Smaller radii redo no more than no jumps at any share but skip less:
    // 2^-48 17.3 % and 55.9 %, 2^-56 5.3 % and 51.2 % beside the seahorse
    // point at 1e-20 and 1e-45, a few per cent slower than 2^-40 there.
    static constexpr long double kSmallness = 0x1p-40L;

    // A pixel takes a jump only where its neglected terms add at most this
    // share of the error the jump carries over (aUp e_n, DeepEscapeLoops.cpp).
    // Every bit the bound grows by stays with the pixel to its escape (the
    // orbit amplifies the bound and the offset alike), and the share of
    // pixels redone grows with the bound. With the radii it trades steps
    // skipped for pixels redone, and no setting measured skips more without
    // redoing more (DeepBench --radii as above; without jumps 0.081 % and
    // 0.144 % redone beside the seahorse point at 1e-20 and 1e-45): at
    // kSmallness 2^-40, 1/8 skips 18.2 % and 58.1 % of the steps and redoes
    // 0.086 % and 0.176 %; 1/4 skips 29.3 % and 60.6 % but redoes 0.270 %
    // and 0.288 %, and more at larger radii (1.5 % at 2^-32, nearly all the
    // pixels at 2^-8); shares up to 8 add under 1 % of the steps to 1/4's.
    // About the minibrot and on the spiral no setting skips 1 % more. The
    // bound's validity rests on the radii alone.
    static constexpr long double kErrorShare = 0.125L;

    // The shortest jump stored is 2^kFirstLevel steps: shorter ones save
    // little against single steps and would take most of the memory.
    static constexpr int kFirstLevel = 3;

    struct Jump {
        long double ar = 0, ai = 0, br = 0, bi = 0; // A and B
        long double radius = 0;                     // 0: never taken
        long double aUp = 0, aError = 0, bError = 0;
        long double e2 = 0, e1 = 0, e0 = 0;

        long double neglectedBound(long double rho) const { return (e2 * rho + e1) * rho + e0; }
    };

    // A table for the view's orbit as it is now (finished: the view's
    // orbitReady()). Nothing is built until advance(); the view must
    // outlive the building and the table's use. smallness and errorShare
    // replace kSmallness and kErrorShare (for tests).
    explicit SkipTable(const DeepView &view, long double smallness = kSmallness,
                       long double errorShare = kErrorShare);

    // Builds at most budget merges (at least one while unfinished); about
    // as long as as many steps of the reference orbit at 200 bits. Returns
    // finished().
    bool advance(std::uint64_t budget);
    bool finished() const { return m_finished; }

    // Stored levels, kFirstLevel first.
    int levels() const { return static_cast<int>(m_levels.size()); }
    // Entry j of stored level k (level kFirstLevel + k), or null past the
    // level's end.
    const Jump *entry(int k, std::int64_t j) const
    {
        const std::vector<Jump> &level = m_levels[static_cast<std::size_t>(k)];
        return j < static_cast<std::int64_t>(level.size()) ? &level[static_cast<std::size_t>(j)] : nullptr;
    }

    // The view whose orbit and offsets the entries hold for.
    const DeepView &view() const { return *m_view; }

    long double errorShare() const { return m_errorShare; }

    // The bound on |dc| the entries hold for.
    long double offsetBound() const { return m_offsetBound; }

    std::size_t storedBytes() const;
    std::uint64_t mergesRun() const { return m_mergesRun; }

private:
    Jump singleStep(std::int32_t m) const;
    Jump merge(const Jump &x, const Jump &y) const;

    const DeepView *m_view;
    long double m_smallness, m_errorShare;
    long double m_offsetBound = 0; // D
    long double m_defect = 0;      // sigma
    std::int32_t m_lastIndex = 0;
    std::vector<std::vector<Jump>> m_levels;
    // The level being built: its size, its next entry, and whether any of
    // its entries so far has a radius.
    std::int64_t m_levelSize = 0, m_next = 0;
    bool m_levelTakesPixels = false;
    bool m_finished = false;
    std::uint64_t m_mergesRun = 0;
};
