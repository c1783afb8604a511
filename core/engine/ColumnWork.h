#pragma once

#include "base/ImageGeometry.h"
#include "deep/DeepColumnEscaper.h"
#include "deep/DeepView.h"
#include "deep/SkipTable.h"
#include "engine/RedoCount.h"
#include "kernel/ColumnEscaper.h"

#include <cstdint>
#include <memory>

// How the render engine computes one column's escape steps, in slices. The
// workers and the window thread both go through this class and nothing
// else. A view the extended path resolves is computed by ColumnEscaper, a
// deeper one by perturbation of its reference orbit (DeepColumnEscaper).
class ColumnWork {
public:
    // The values of the view a column's steps depend on.
    struct View {
        double dx = 0, dy = 0, left = 0, top = 0;
        // Set for a view past the extended path (needsDeepPath), with its
        // orbit covering the job's limit. Shared: whoever computes a column
        // holds a copy of the View, so the orbit lives as long as anyone
        // reads it, whenever the job lets go of it.
        std::shared_ptr<const DeepView> deep;
        // The image and the band of it a job computes; a deep view's
        // offsets are for the same width and height.
        ImageFrame frame;
        // The deep view's inner loop: the fast one, or the portable one
        // that carries the error bound everywhere (DeepColumnEscaper.h).
        DeepColumnEscaper::Path deepPath = DeepColumnEscaper::Path::Fast;
        // The jumps along the deep view's orbit (SkipTable.h), finished, or
        // null: held as the view is, and read-only while anyone computes
        // with it.
        std::shared_ptr<const SkipTable> skips = nullptr;
    };

    // Starts (or restarts) column x at firstRow with the given limit. The
    // view must outlive the column's work.
    void start(const View &view, int x, int firstRow, std::int32_t limit)
    {
        const ImageFrame &f = view.frame;
        m_deep = view.deep != nullptr;
        if (m_deep) {
            m_deepEscaper.setPath(view.deepPath);
            m_deepEscaper.setSkipTable(view.skips.get());
            m_deepEscaper.start(*view.deep, x, firstRow, limit, f.bandTop, f.bandRows);
        } else {
            m_escaper.start(Escape::column(x, view.dx, view.dy, view.left, view.top, f.width, f.height),
                            firstRow, limit, f.bandTop, f.bandRows);
        }
    }

    // Computes one slice, well under a millisecond of work. Returns the
    // number of rows final from row 0.
    int computeSlice()
    {
        return m_deep ? m_deepEscaper.advance(Escape::kSliceSteps) : m_escaper.advance(Escape::kSliceSteps);
    }

    // The step of a row below what computeSlice() returned last.
    std::int32_t step(int y) const { return m_deep ? m_deepEscaper.step(y) : m_escaper.step(y); }

    // The deep pixels computed again since start(), and the steps jumped
    // over; none on the extended path.
    RedoCount redoCount() const
    {
        return m_deep ? RedoCount{m_deepEscaper.pixelsRedone(), m_deepEscaper.pixelsTied(),
                                  static_cast<std::int64_t>(m_deepEscaper.stepsSkipped())}
                      : RedoCount{};
    }

private:
    bool m_deep = false;
    ColumnEscaper m_escaper;
    DeepColumnEscaper m_deepEscaper;
};
