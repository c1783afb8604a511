#pragma once

#include "base/ImageGeometry.h"
#include "deep/DeepPixel.h"
#include "deep/DeepRedo.h"
#include "deep/DeepView.h"
#include "deep/X87Bound.h"
#include "kernel/EscapeKernel.h"
#include "numeric/Extended.h"

#include <cstdint>
#include <vector>

// The escape steps of a deep view's pixels (DeepView.h), by perturbation of
// its reference orbit Z_n in extended arithmetic. A pixel's orbit is held as
// its offset d_n = z_n - Z_n:
//   d_{n+1} = (2 Z_n + d_n) d_n + dc,  z_{n+1} = Z_{n+1} + d_{n+1},
// dc being the pixel's offset from the reference point. The pixel escapes
// at the step where |z|^2 > 4, tested as
//   (|Z|^2 - 4) + 2 Re(conj(Z) d) + |d|^2 > 0
// with |Z|^2 - 4 from the orbit (ReferenceOrbit.h), numbered as
// Escape::escapeStep numbers them
// (the first step is 0; kNoEscape when it has not escaped after the limit's
// steps; a limit of 1 or less runs one step).
//
// Rebasing: where |z_n| < |d_n| (z_n passes nearer to 0 than to the
// reference), or where the stored orbit ends, the pixel goes on with
// d = z_n from the orbit's start Z_0 = 0. The offset then stays small
// relative to z, so that its roundings stay below what the pixel resolves;
// and no pixel needs more of the orbit than was stored.
//
// The escape test's sum gives |z|^2 - 4 to extended's units near 4, 2^-62,
// so that excess + 4 cannot tell |z|^2 from |d|^2 once both are below
// about 2^-61: where the reference passes within 2^-31 of 0, the pixels
// near it (|d| << |Z|) would all rebase there, and the new offset
// Z_n + d_n, with Z_n rounded to the double of 2 Z, would keep nothing of
// d_n (at a view 4e-50 wide, |Z| = 4e-17 is rounded by up to 5e-33,
// against offsets near 1e-31 that differ by 6e-34 from one pixel to the
// next): every pixel would go on from nearly the same point. So excess + 4
// only picks candidates, with kRebaseFour's margin, and a candidate
// rebases when z_n = Z_n + d_n computed on its own has |z_n|^2 < |d_n|^2.
namespace DeepEscape {

// One pixel, plainly, in single steps: the readable twin of
// DeepColumnEscaper's portable path without jumps, with the error bound
// (DeepCertainty.h) and, for a pixel the bound leaves unsure, its redo
// (DeepRedo.h). The view must cover limit (DeepView::covers).
std::int32_t escapeStep(const DeepView &view, int x, int y, std::int32_t limit);

} // namespace DeepEscape

// The same work as ColumnEscaper for a deep view: one column in row order,
// in slices of a bounded number of steps. Each thread owns its escaper; the
// view is shared read-only (nothing writes it while escapers use it), so
// the inner loop takes no locks. One row's steps form a chain of dependent
// x87 operations; the fast path runs two rows side by side (all that the
// x87's eight registers hold), so that one chain's operations fill the
// waits of the other. Three side by side in C++ (as EscapeLanes.h does for
// the shallow kernel) spilled the registers at every step and ran slower
// than one.
class DeepColumnEscaper {
public:
    // Which inner loop runs the pixels (DeepEscapeLoops.h). Both carry the
    // error bound and compute again every pixel they leave unsure
    // (DeepRedo.h), so that both give the exact escape step wherever the
    // bound or the redo decides it. Portable is plain C++ in extended; Fast
    // is x87 code where the target has it, with the bound in doubles beside
    // it (DeepCertainty.h). The path takes effect at the next start().
    enum class Path { Fast, Portable };

    void setPath(Path path) { m_path = path; }
    Path path() const { return m_path; }

    // Jumps along the orbit (SkipTable.h): a finished table of the view the
    // column is started on (start() throws std::logic_error otherwise),
    // which must outlive the column's work; null (the default) runs single
    // steps only. Takes effect at the next start().
    //
    // The portable path takes every jump the table admits. The fast path
    // runs a pixel in the x87 pair in turns of kPairSteps steps; at the end
    // of a turn, where a look at the table ahead of the pixel finds jumps
    // likely, the pixel goes on through the portable loop with jumps, and
    // is judged every kJumpWindow steps' worth of work there: where the
    // window covered fewer than kJumpsPay steps a unit of work (a single
    // step is one, a jump DeepEscapeLoops::kJumpCost), it goes back to the
    // pair, and a window that failed holds off the next for kPairSteps
    // steps, twice that after every further failure (up to 2^kMostBackOffs
    // times). Every result is certain or the pixel is redone, so the choice
    // changes no picture, only its time. The windows follow the pixel's own
    // steps; the pair's majorant of |d| (X87Bound.h) starts afresh from |d|
    // at each call, though, so that where a slice ends can move a bound by
    // its roundings, and with it a hand-over or a jump: the steps skipped
    // and the pixels redone may differ a little between two slicings, the
    // escape steps never.
    void setSkipTable(const SkipTable *table) { m_skips = table; }

    // Proves long-running pixels interior where it can, ending them as at
    // the limit (DeepInteriorProof.h); on by default. Takes effect at the
    // next start().
    void setInteriorProof(bool on) { m_interiorProof = on; }
    // The portable loop's single step costs some 3.5 times the pair's step
    // of a pixel (DeepBench --certain: 13 to 24 M/s against 60 to 100), so
    // jumps pay where they cover about that many steps a unit of work; 3
    // ran faster than 2 or 5 beside Misiurewicz points and minibrots
    // (DeepBench --engine), where the windows that pay pay by far.
    static constexpr std::int64_t kJumpsPay = 3;
    // Short, so that a window that fails costs the pair little: 32 ran
    // beside the seahorse valley's Misiurewicz point at 1e-20 (where jumps
    // pay only at the orbit's start) 5 to 25 % faster than 64, and as fast
    // about a minibrot.
    static constexpr std::int64_t kJumpWindow = 32;
    static constexpr std::int32_t kPairSteps = 64;
    static constexpr int kMostBackOffs = 8;
    static constexpr long double kProbeGrowth = 4;

    // Starts (or restarts) column x at firstRow with the given limit. The
    // view must cover the limit (DeepView::covers: its orbit is finished
    // and long enough; after a raised limit, DeepView::setLimit and advance
    // extend it); otherwise this throws std::logic_error, since pixels past
    // the end of an orbit that did not escape would come out wrong. The
    // view must outlive the column's work. The column's rows are those of
    // the band: its row r is row bandTop + r of the view's image; by
    // default, the whole column.
    void start(const DeepView &view, int x, int firstRow, std::int32_t limit, int bandTop = 0,
               int bandRows = -1);

    // Runs about stepBudget iteration steps (at most one more, the second
    // pixel's step of a round), fewer when the column is done first.
    // Returns rowsDone().
    int advance(std::uint64_t stepBudget);

    int rowsDone() const { return m_rowsDone; }
    bool finished() const { return m_rowsDone >= m_rows; }
    std::int32_t step(int row) const { return m_steps[static_cast<std::size_t>(row)]; }

    // Iteration steps run since start(), each MPFR step of a redo counted
    // as kRedoStepCost and each jump as DeepEscapeLoops::kJumpCost.
    std::uint64_t stepsRun() const { return m_stepsRun; }

    // Steps jumped over since start() (not in stepsRun()).
    std::uint64_t stepsSkipped() const { return m_stepsSkipped; }

    // Pixels of this column computed again since start(), and of those
    // the ones decided as ties (DeepRedo.h).
    int pixelsRedone() const { return m_pixelsRedone; }
    int pixelsTied() const { return m_pixelsTied; }

    // Pixels of this column proved never to escape since start().
    int pixelsProved() const { return m_pixelsProved; }

    // What one MPFR step of a redo counts in the step budget: about its
    // time against an extended step's at a few hundred bits, so that a
    // slice stays as short with redos in it.
    static constexpr std::uint64_t kRedoStepCost = 128;

    // The pixel in flight between two slices, and what the loop reads
    // (DeepPixel.h).
    using Pixel = DeepPixel;
    using Feed = DeepFeed;

private:
    void refill(int lane);
    void finish(int lane, std::int32_t result);
    void updateRowsDone();
    std::uint64_t advanceRedo(std::uint64_t stepBudget);
    int laneDueForProof() const;
    std::uint64_t stepsToProof() const;
    std::uint64_t advanceProof(int lane, std::uint64_t stepBudget);

    // A fast-path lane's turns (setSkipTable): whether it jumps, and its
    // window's start there; otherwise the step its turn in the pair ends
    // at, and the first at which it may jump again.
    struct JumpWatch {
        bool jumping = false;
        std::int64_t workAtStart = 0;
        std::int32_t stepAtStart = 0;
        std::int64_t pairUntil = 0, retryFrom = 0;
        int backOffs = 0;
    };
    static std::int64_t workOf(const Pixel &pixel);
    void startJumping(int lane);
    bool jumpsLikely(const Pixel &pixel) const;
    int jumpingLane() const;
    std::uint64_t advanceJumping(int lane, std::uint64_t stepBudget);
    std::uint64_t stepsBeforeLook(int lane, std::uint64_t stepBudget) const;
    void endPairTurns();

    Path m_path = Path::Fast;
    const SkipTable *m_skips = nullptr;
    Feed m_feed;
    // m_feed with the table, for the lanes that jump (m_feed's x87 code and
    // its hand-over take single steps).
    Feed m_jumpFeed;
    JumpWatch m_watches[2];
    const DeepView *m_view = nullptr;
    int m_x = 0, m_bandTop = 0;
    // The pixel being computed again (row -1: none); the lanes wait for it.
    DeepRedo m_redo;
    int m_redoRow = -1;
    int m_pixelsRedone = 0, m_pixelsTied = 0;
    bool m_interiorProof = true;
    int m_pixelsProved = 0;
    // The pixels in flight (row -1: none). Fast runs two side by side,
    // Portable one, in lane 0.
    Pixel m_pixels[2];
    // Their bounds' lanes for the pair (X87Bound.h), and whether each is
    // set up for its pixel.
    X87Bound::Lane m_lanes[2];
    bool m_laneSetUp[2] = {false, false};
    int m_rows = 0; // of the band
    int m_nextRow = 0;
    bool m_pairs = true; // from start(): the path's lanes
    int m_rowsDone = 0;
    std::uint64_t m_stepsRun = 0, m_stepsSkipped = 0;
    std::vector<std::int32_t> m_steps;
};
