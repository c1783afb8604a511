#pragma once

// The deep pixels a view's column escapers compute again, each column of
// each band in one piece by an escaper of its own: what a render of the
// view must count, however its threads shared the columns out. Core alone,
// for the engine's tests too.
#include "deep/DeepColumnEscaper.h"
#include "deep/DeepView.h"
#include "deep/SkipTable.h"
#include "engine/RedoCount.h"
#include "view/ParsedView.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct ColumnRedone {
    int bandTop, x;
    RedoCount count;
};

// With skipping, the escapers jump along the view's table, as a render's do
// by default (RenderSettings::deepSkipping).
inline std::vector<ColumnRedone> escapersRedone(const ViewFields &fields, int width, int height, int bandRows,
                                                DeepColumnEscaper::Path path, bool skipping = true)
{
    const ParsedView view = parseView(fields);
    const ParsedView::DeepCorners &c = *view.deep;
    DeepView deep(c.left, c.right, c.top, c.bottom, fields.limit, ReferenceOrbit::kMaxStoredSteps, width,
                  height);
    while (!deep.advance(deep.orbitSliceSteps())) {
    }
    SkipTable table(deep);
    while (skipping && !table.advance(UINT64_MAX)) {
    }
    std::vector<ColumnRedone> counts;
    for (int top = 0; top < height; top += bandRows)
        for (int x = 0; x < width; ++x) {
            DeepColumnEscaper escaper;
            escaper.setPath(path);
            escaper.setSkipTable(skipping ? &table : nullptr);
            escaper.start(deep, x, 0, fields.limit, top, std::min(bandRows, height - top));
            escaper.advance(UINT64_MAX);
            counts.push_back({top,
                              x,
                              {escaper.pixelsRedone(), escaper.pixelsTied(),
                               static_cast<std::int64_t>(escaper.stepsSkipped())}});
        }
    return counts;
}

inline RedoCount totalRedone(const std::vector<ColumnRedone> &columns)
{
    RedoCount total;
    for (const ColumnRedone &column : columns)
        total += column.count;
    return total;
}
