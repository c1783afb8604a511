// Export throughput: pixels a second of --render's path (bands on the render
// workers, colours, the PNG encoder) at 600 x 600 and 4000 x 4000, on one
// thread and on all, and the share of the time the PNG encoder takes.
#include "BenchFigures.h"

#include "PictureFileWriter.h"

#include "engine/PictureRender.h"
#include "engine/RenderWorkers.h"
#include "engine/ThreadCount.h"
#include "text/DecimalSeparator.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLimit = 256;

// The coordinates are texts with a decimal point, so main sets the separator to "." before the
// first render reads them.
ViewFields benchView()
{
    ViewFields fields;
    fields.coordinates = {"-2", "0.5", "-1.25", "1.25"};
    fields.limit = kLimit;
    fields.scheme = {1, 2, 3};
    return fields;
}

// Passes the rows on (or drops them) and times what the passing on takes.
class TimedSink : public PictureRowSink {
public:
    // next may be null, and the rows are then dropped. It is not owned and must outlive the sink,
    // so exportOnce declares the writer before it.
    explicit TimedSink(PictureRowSink *next) : m_next(next) {}
    void writeRows(int firstRow, int rows, const std::uint8_t *rgb) override
    {
        const auto start = Clock::now();
        if (m_next)
            m_next->writeRows(firstRow, rows, rgb);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Adds up over all writeRows calls; exportOnce adds the time of finish() as well.
    double seconds = 0;

private:
    PictureRowSink *m_next;
};

struct Figures {
    double wall = 0;    // seconds
    double encoder = 0; // seconds in the PNG writer
};

// An empty file name measures the render alone and leaves encoder at 0. The workers are
// constructed before the clock starts, so their construction is not in wall.
Figures exportOnce(unsigned threads, int side, const QString &fileName)
{
    RenderWorkers workers(threads);
    const auto start = Clock::now();
    Figures figures;
    if (fileName.isEmpty()) {
        TimedSink sink(nullptr);
        renderPicture(workers, benchView(), side, side, sink, [](std::int64_t) {});
    } else {
        // Constructed with the clock already running: what this takes counts in wall but not in
        // encoder.
        PictureFileWriter writer(fileName, *PictureFormats::bySuffix(fileName), side, side);
        TimedSink sink(&writer);
        renderPicture(workers, benchView(), side, side, sink, [](std::int64_t) {});
        const auto finish = Clock::now();
        writer.finish();
        // finish() is called directly, not through the sink, so its time has to be added here or
        // the PNG share would miss it.
        sink.seconds += std::chrono::duration<double>(Clock::now() - finish).count();
        figures.encoder = sink.seconds;
    }
    figures.wall = std::chrono::duration<double>(Clock::now() - start).count();
    return figures;
}

// The two medians are taken separately and may come from different runs.
Figures medianOf(int runs, unsigned threads, int side, const QString &fileName)
{
    std::vector<double> walls, encoders;
    for (int i = 0; i < runs; ++i) {
        const Figures f = exportOnce(threads, side, fileName);
        walls.push_back(f.wall);
        encoders.push_back(f.encoder);
    }
    return {BenchFigures::median(walls), BenchFigures::median(encoders)};
}

} // namespace

int main()
{
    setDecimalSeparator(".");
    QTemporaryDir dir;
    // Each export writes to this same name; the directory is removed with its contents when dir
    // goes out of scope.
    const QString png = dir.filePath("bench.png");
    const unsigned all = ThreadCount::configured();
    std::printf("ExportBench on %s, %u hardware threads; default view, limit %d, PNG written to %s\n",
                BenchFigures::processorName().c_str(), std::thread::hardware_concurrency(), kLimit,
                qPrintable(dir.path()));
    std::printf("%-10s %-8s %16s %16s %10s\n", "size", "threads", "render Mpx/s", "export Mpx/s",
                "PNG share");
    for (const int side : {600, 4000}) {
        // 4000 x 4000 has about 44 times the pixels of 600 x 600, so one run has to do, and its
        // median is that run itself.
        const int runs = side == 600 ? 5 : 1;
        for (const unsigned threads : {1u, all}) {
            const Figures render = medianOf(runs, threads, side, QString());
            const Figures exported = medianOf(runs, threads, side, png);
            // For example, 600 x 600 is 360,000 pixels; a wall time of 0.05 s gives 7.2 Mpx/s.
            const double pixels = static_cast<double>(side) * side;
            std::printf("%4dx%-5d %-8u %16.2f %16.2f %9.1f%%\n", side, side, threads,
                        pixels / render.wall / 1e6, pixels / exported.wall / 1e6,
                        100 * exported.encoder / exported.wall);
        }
    }
    std::printf("PNG share: the time the thread that writes spends in the encoder and the file, of the whole "
                "export's; the workers compute the next band meanwhile.\n");
    return 0;
}
