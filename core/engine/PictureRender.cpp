#include "engine/PictureRender.h"

#include "engine/RenderEngine.h"
#include "view/ParsedView.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kBandPixels = 1 << 18;

// How long the render may go without a pace(): the thread computes in the
// meantime whenever a column is free, and an interrupt is seen within it.
constexpr auto kPaceInterval = std::chrono::milliseconds(50);

// Hands the rendered bands to the sink, one behind the render: the workers
// start on a band before this thread gives the one before it to the sink
// (the encoder's work is this thread's alone), so they compute meanwhile.
class BandHooks : public RenderHooks {
public:
    BandHooks(int width, int bandRows, PictureRowSink &sink,
              const std::function<void(std::int64_t pixelsDone)> &progress)
        : m_width(width), m_rowBytes(static_cast<std::size_t>(width) * 3), m_sink(sink), m_progress(progress)
    {
        m_band.resize(m_rowBytes * static_cast<std::size_t>(bandRows));
    }

    Pace pace(int, int) override { return {}; }

    void bandStarted(const ImageFrame &band) override
    {
        writePending();
        m_top = band.bandTop;
        m_rows = band.bandRows;
    }

    void pixelsReady(int x, int firstRow, int rows, const Rgb *colours) override
    {
        std::uint8_t *out = m_band.data() + static_cast<std::size_t>(firstRow - m_top) * m_rowBytes +
                            static_cast<std::size_t>(x) * 3;
        for (int i = 0; i < rows; ++i, out += m_rowBytes) {
            out[0] = colours[i].r;
            out[1] = colours[i].g;
            out[2] = colours[i].b;
        }
    }

    bool columnDone(int x, const ImageFrame &band) override
    {
        m_progress(static_cast<std::int64_t>(band.bandTop) * m_width +
                   static_cast<std::int64_t>(x + 1) * band.bandRows);
        return false;
    }

    void orbitProgress(std::int64_t, std::int32_t) override { m_progress(0); }

    void deepColumnRedone(int, const RedoCount &count) override { m_redone += count; }
    const RedoCount &redone() const { return m_redone; }

    // The last band, once the render is complete.
    void writePending()
    {
        if (m_rows > 0)
            m_sink.writeRows(m_top, m_rows, m_band.data());
        m_rows = 0;
    }

private:
    int m_width;
    std::size_t m_rowBytes;
    PictureRowSink &m_sink;
    const std::function<void(std::int64_t)> &m_progress;
    std::vector<std::uint8_t> m_band;
    // The band being filled: its top row and rows, 0 before the first.
    int m_top = 0, m_rows = 0;
    RedoCount m_redone; // over the bands so far
};

} // namespace

int pictureBandRows(int width, int height)
{
    return std::clamp(kBandPixels / std::max(width, 1), 1, std::max(height, 1));
}

std::optional<RedoCount> renderPicture(RenderWorkers &workers, const ViewFields &fields, int width,
                                       int height, PictureRowSink &sink,
                                       const std::function<void(std::int64_t pixelsDone)> &progress,
                                       DeepColumnEscaper::Path deepPath,
                                       const std::shared_ptr<ReferenceOrbit> &sharedOrbit, bool deepSkipping)
{
    return renderPicture(workers, parseView(fields), width, height, sink, progress, deepPath, sharedOrbit,
                         deepSkipping);
}

std::optional<RedoCount> renderPicture(RenderWorkers &workers, const ParsedView &view, int width, int height,
                                       PictureRowSink &sink,
                                       const std::function<void(std::int64_t pixelsDone)> &progress,
                                       DeepColumnEscaper::Path deepPath,
                                       const std::shared_ptr<ReferenceOrbit> &sharedOrbit, bool deepSkipping)
{
    RenderSettings settings{width, height, pictureBandRows(width, height), kPaceInterval, deepPath};
    settings.deepSkipping = deepSkipping;
    BandHooks hooks(width, settings.bandRows, sink, progress);
    render(workers, view, settings, hooks, sharedOrbit);
    hooks.writePending();
    if (!view.isDeep())
        return std::nullopt;
    return hooks.redone();
}
