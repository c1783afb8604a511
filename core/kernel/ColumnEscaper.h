#pragma once

#include "kernel/EscapeKernel.h"

#include <cstdint>
#include <vector>

// Computes the escape steps of one column in row order, in slices of a
// bounded number of iteration steps, so that a caller can keep the window
// responsive however long a pixel takes. Results are final for the rows
// before rowsDone().
//
// A single pixel's steps form one long dependency chain, so the escaper
// iterates three rows of the column side by side (EscapeLanes.h) to keep
// the floating-point unit busy; a lane whose pixel ends takes the next row.
// Between runs of the lanes, a pixel that has run a while may be proved
// never to escape (InteriorProof.h) and end as at the limit: its result
// is then the same for every limit.
class ColumnEscaper {
public:
    // Which inner loop iterates the lanes. Both give the same result for
    // every pixel: Fast is hand-scheduled x87 code where the target has
    // it, Portable is plain C++. The portable loop is the readable twin of
    // the fast one, to check it against and to read it by: it was measured
    // slower than the plain one-pixel loop (escapeStep), so it is no fast
    // fallback. The path may change at any time.
    enum class Path { Fast, Portable };

    // True when Fast has its own code on this target rather than falling
    // back to the portable loop.
    static bool hasFastPath();

    void setPath(Path path) { m_path = path; }
    Path path() const { return m_path; }

    // Whether a pixel that has run a while may end early by a proof that it
    // never escapes (InteriorProof.h). On by default; the results are the
    // same either way. Takes effect at the next start().
    void setInteriorProof(bool on) { m_interiorProof = on; }

    // Starts (or restarts) the column at firstRow with the given limit. The
    // column's rows are those of the band: its row r is row bandTop + r of
    // the image; the default band is the window's whole column.
    void start(const Escape::Column &column, int firstRow, std::int32_t limit, int bandTop = 0,
               int bandRows = kImageSize);

    // Runs about stepBudget iteration steps (at most one more per lane),
    // fewer when the column is done first. Returns rowsDone().
    int advance(std::uint64_t stepBudget);

    int rowsDone() const { return m_rowsDone; }
    bool finished() const { return m_rowsDone >= m_feed.rows; }
    std::int32_t step(int row) const { return m_steps[static_cast<std::size_t>(row)]; }

    // Iteration steps run since start(); a measure of work for benchmarks.
    std::uint64_t stepsRun() const { return m_stepsRun; }
    // Pixels ended by the interior proof since start(), the attempts made
    // and the steps the pixels ended had left before the limit.
    int provenPixels() const { return m_provenPixels; }
    int proofAttempts() const { return m_proofAttempts; }
    std::uint64_t stepsSkipped() const { return m_stepsSkipped; }

private:
    void updateRowOffsets(double dy, int height, int bandTop, int bandRows);
    void updateRowsDone();
    std::int32_t dueLeftFor(std::int32_t due) const;
    void tryInteriorProofs();

    Path m_path = Path::Fast;
    bool m_interiorProof = true;
    EscapeLanes::ColumnFeed m_feed;
    EscapeLanes::Lanes m_lanes;
    int m_rowsDone = 0;
    std::uint64_t m_stepsRun = 0;
    int m_provenPixels = 0;
    int m_proofAttempts = 0;
    std::uint64_t m_stepsSkipped = 0;
    // Steps before a pixel's first proof attempt; kept from column to
    // column and set at start() by how the last column's attempts went
    // (0 before the first); while they prove nothing, columns counted to
    // choose those that still make attempts.
    std::int32_t m_firstProofAfter = 0;
    int m_columnsSinceScout = 0;
    // Per lane: the row m_proofGap is for, and the distance to a cycle the
    // last proof attempt estimated. When the next attempt is due is kept
    // in the lanes (Lanes::dueLeft).
    int m_proofRow[EscapeLanes::kLanes] = {-1, -1, -1};
    long double m_proofGap[EscapeLanes::kLanes] = {};

    // (y/height)*dy of every row of the band, kept from column to column
    // while dy and the band stay.
    std::vector<long double> m_rowOffsets;
    double m_rowOffsetsDy = 0;
    int m_rowOffsetsHeight = 0;
    int m_rowOffsetsTop = 0;
    bool m_haveRowOffsets = false;

    std::vector<std::int32_t> m_steps;
};
