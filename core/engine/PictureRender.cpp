#include "engine/PictureRender.h"

#include "colour/ColourScheme.h"
#include "engine/ColumnCursor.h"
#include "view/RenderView.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kBandPixels = 1 << 18;

// How long the cursor may wait for a worker before it looks again; the
// thread computes in the meantime whenever a column is free.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

// Colours the escape steps as the window does.
class PictureColours {
public:
    explicit PictureColours(const RenderView &view)
        : m_scheme(view.indexR, view.indexG, view.indexB), m_limit(view.limit)
    {
    }

    void put(std::int32_t step, std::uint8_t *out)
    {
        if (step == Escape::kNoEscape) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        m_scheme.prepare(m_limit);
        const Rgb c = m_scheme.preparedColourOf(step);
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }

private:
    ColourScheme m_scheme;
    std::int32_t m_limit;
};

} // namespace

int pictureBandRows(int width, int height)
{
    return std::clamp(kBandPixels / std::max(width, 1), 1, std::max(height, 1));
}

void renderPicture(RenderWorkers &workers, const ViewFields &fields, int width, int height,
                   PictureRowSink &sink, const std::function<void(std::int64_t pixelsDone)> &progress)
{
    const RenderView view = readRenderView(fields);
    std::shared_ptr<DeepView> deep = view.deep ? deepViewOf(fields, view.limit, width, height) : nullptr;
    if (deep)
        while (!deep->advance(deep->orbitSliceSteps()))
            progress(0);
    PictureColours colours(view);
    const int bandRows = pictureBandRows(width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // Two bands: the workers compute one while this thread hands the one
    // before it to the sink (the encoder's work is this thread's alone).
    std::vector<std::uint8_t> bands[2];
    for (auto &band : bands)
        band.resize(rowBytes * static_cast<std::size_t>(bandRows));
    // The band computed last, still to go to the sink.
    const std::uint8_t *pending = nullptr;
    int pendingTop = 0, pendingRows = 0;
    for (int top = 0, k = 0; top < height; top += bandRows, k ^= 1) {
        const int rows = std::min(bandRows, height - top);
        const RenderWorkers::View workView{view.dx,  view.dy, view.left,
                                           view.top, deep,    ImageFrame{width, height, top, rows}};
        ColumnCursor cursor(workers, workView, view.limit);
        if (pending)
            sink.writeRows(pendingTop, pendingRows, pending);
        std::uint8_t *band = bands[k].data();
        for (int x = 0; x < width; ++x) {
            cursor.startColumn(x, view.limit);
            for (int y = 0; y < rows;) {
                const int done = cursor.advance(y, ColumnCursor::Clock::now() + kWaitSlice);
                for (; y < done; ++y)
                    colours.put(cursor.step(y), band + static_cast<std::size_t>(y) * rowBytes +
                                                    static_cast<std::size_t>(x) * 3);
            }
            progress(static_cast<std::int64_t>(top) * width + static_cast<std::int64_t>(x + 1) * rows);
        }
        pending = band;
        pendingTop = top;
        pendingRows = rows;
    }
    if (pending)
        sink.writeRows(pendingTop, pendingRows, pending);
}
