#pragma once

#include "Extended.h"

#include <array>
#include <cstdint>

// The escape-time iteration of one image column, z <- z^2 + c from z = 0 in
// x87 extended arithmetic, in exactly this order of operations per step:
//   t1 = zr*zr - zi*zi;  t2 = (zi*2)*zr;
//   zr = (cr + t1) + left;  zi = (ci + t2) + top;
//   escaped when zr*zr + zi*zi > 4.
// cr is fx*dx (fx = x/600 rounded to double) and ci is (y/600)*dy, both
// rounded to extended; they are the same at every step, so they are
// computed once.
namespace Escape {

inline constexpr int kImageSize = 600;
inline constexpr std::int32_t kNoEscape = -1;

struct Column {
    long double cr = 0; // fx * dx
    double left = 0;
    double top = 0;
    double dy = 0;
};

// Column x of a view: fx = x/600 evaluated in extended, stored as double.
Column column(int x, double dx, double dy, double left, double top);

// (y/600)*dy in extended.
long double rowOffset(int y, double dy);

// Step at which one pixel escapes, or kNoEscape. A limit of 1 or less still
// runs one step.
std::int32_t escapeStep(const Column &column, int y, std::int32_t maxIter);

} // namespace Escape

// Computes the escape steps of one column in row order, in slices of a
// bounded number of iteration steps, so that a caller can keep the window
// responsive however long a pixel takes. Results are final for the rows
// before rowsDone().
class ColumnEscaper {
public:
    // Starts (or restarts) the column at firstRow with the given limit.
    void start(const Escape::Column &column, int firstRow, std::int32_t maxIter);

    // Runs about stepBudget iteration steps at most, fewer when the column
    // is done first. Returns rowsDone().
    int advance(std::uint64_t stepBudget);

    int rowsDone() const { return m_rowsDone; }
    bool finished() const { return m_rowsDone >= Escape::kImageSize; }
    std::int32_t step(int row) const { return m_steps[static_cast<std::size_t>(row)]; }

    // Iteration steps run since start(); a measure of work for benchmarks.
    std::uint64_t stepsRun() const { return m_stepsRun; }

private:
    Escape::Column m_column;
    std::int32_t m_limit = 1;
    int m_rowsDone = 0;
    std::uint64_t m_stepsRun = 0;

    // State of the pixel being iterated when a slice ended mid-pixel.
    bool m_inPixel = false;
    long double m_zr = 0, m_zi = 0, m_ci = 0;
    std::int32_t m_i = 0;

    std::array<std::int32_t, Escape::kImageSize> m_steps{};
};
