#pragma once

#include "EscapeKernel.h"

#include <cstdint>

// How the render engine computes one column's escape steps, in slices. The
// workers and the window thread both go through this class and nothing
// else, so that another way to compute a column changes only this file.
class ColumnWork {
public:
    // The values of the view a column's steps depend on.
    struct View {
        double dx = 0, dy = 0, left = 0, top = 0;
    };

    // Starts (or restarts) column x at firstRow with the given limit.
    void start(const View &view, int x, int firstRow, std::int32_t limit)
    {
        m_escaper.start(Escape::column(x, view.dx, view.dy, view.left, view.top), firstRow, limit);
    }

    // Computes one slice, well under a millisecond of work. Returns the
    // number of rows final from row 0.
    int computeSlice() { return m_escaper.advance(Escape::kSliceSteps); }

    // The step of a row below what computeSlice() returned last.
    std::int32_t step(int y) const { return m_escaper.step(y); }

private:
    ColumnEscaper m_escaper;
};
