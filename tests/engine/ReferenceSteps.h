#pragma once

// The views the render engine's tests compute, and the steps one
// ColumnEscaper gives for them on its own, column after column: what the
// engine must give whatever its threads do.

#include "engine/RenderWorkers.h"
#include "kernel/ColumnEscaper.h"

#include <QMetaType>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace ReferenceSteps {

constexpr int kSize = kImageSize;
constexpr int kPixels = kSize * kSize;

// Escape steps of a whole image, column after column.
using Steps = std::vector<std::int32_t>;

struct TestView {
    const char *name;
    long double left, right, top, bottom;
};

// clang-format off
inline const TestView kDefault  = {"default",  -2, 0.5L, -1.25L, 1.25L};
inline const TestView kMirrored = {"mirrored", 0.5L, -2, -1.25L, 1.25L};
inline const TestView kZoom     = {"zoom",     -0.743644387L, -0.743643387L, 0.131825404L, 0.131826404L};
inline const TestView kCardioid = {"cardioid", -0.3L, -0.1L, -0.1L, 0.1L}; // every pixel on a cycle
inline const TestView kNeck     = {"neck",     -0.7500001L, -0.7499999L, 0.0000001L, 0.0000003L}; // very long pixels
// Columns 3 units apart: column 598 lies on the neck at -0.75, every other
// one far outside.
inline const TestView kOneSlowColumn = {"one slow column", 1793.25L, -6.75L, 0.0000001L, 0.0000003L};
// clang-format on

inline RenderWorkers::View viewOf(const TestView &v)
{
    return {static_cast<double>(v.right - v.left),
            static_cast<double>(v.bottom - v.top),
            static_cast<double>(v.left),
            static_cast<double>(v.top),
            nullptr,
            ImageFrame{}};
}

inline Escape::Column columnOf(const TestView &v, int x)
{
    const RenderWorkers::View g = viewOf(v);
    return Escape::column(x, g.dx, g.dy, g.left, g.top);
}

inline std::vector<std::int32_t> singleColumn(const TestView &v, int x, std::int32_t limit)
{
    ColumnEscaper escaper;
    escaper.start(columnOf(v, x), 0, limit);
    escaper.advance(UINT64_MAX);
    std::vector<std::int32_t> steps(kSize);
    for (int y = 0; y < kSize; ++y)
        steps[static_cast<std::size_t>(y)] = escaper.step(y);
    return steps;
}

// The image one ColumnEscaper gives on its own, computed once per view and limit.
inline const Steps &reference(const TestView &v, std::int32_t limit)
{
    static std::map<std::tuple<const TestView *, std::int32_t>, Steps> cache;
    Steps &steps = cache[{&v, limit}];
    if (steps.empty()) {
        steps.resize(kPixels);
        for (int x = 0; x < kSize; ++x) {
            const std::vector<std::int32_t> column = singleColumn(v, x, limit);
            std::copy(column.begin(), column.end(), steps.begin() + x * kSize);
        }
    }
    return steps;
}

// The first pixel where two images differ, as "(x, y): a / b", or empty.
inline QString firstDifference(const Steps &got, const Steps &want, int from = 0, int to = kPixels)
{
    for (int p = from; p < to; ++p)
        if (got[static_cast<std::size_t>(p)] != want[static_cast<std::size_t>(p)])
            return QStringLiteral("pixel (%1, %2): %3, expected %4")
                .arg(p / kSize)
                .arg(p % kSize)
                .arg(got[static_cast<std::size_t>(p)])
                .arg(want[static_cast<std::size_t>(p)]);
    return {};
}

} // namespace ReferenceSteps

Q_DECLARE_METATYPE(const ReferenceSteps::TestView *)
