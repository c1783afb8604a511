// A zoom movie's cost as --zoom makes it: a 300-frame 1280 x 720 movie
// from the start view down to a spiral 1e-100 wide at limit 12000, on all
// cores, in frames a minute and the shares of the time in the reference
// orbits, the pixels and the writing (PNG encoding and the file). Each
// frame is made twice side by side, with the orbit the deep frames share
// and with an orbit of its own, as every frame had before they shared it.
//
//   ZoomBench [--frames N] [--every K] [--size WxH] [--limit L] [--target NAME] [--only shared|own]
//             [--compare orbits|skipping]
//
// --compare skipping makes each frame with the shared orbit twice instead:
// with jumps along the orbit and without (RenderSettings::deepSkipping).
//
// The targets (kTargets): spiral100 (the default), spiral300 (at limit
// 100000 unless told), and minibrot49, whose reference runs every step.
//
// --every K makes every K-th frame of the N-frame path only (and the last),
// so that a quick run keeps the long movie's mix of depths; the figures
// are of the frames made.
#include "BenchFigures.h"
#include "BenchViews.h"

#include "PictureFileWriter.h"
#include "PictureFormats.h"
#include "StartView.h"

#include "deep/SharedOrbits.h"
#include "engine/PictureRender.h"
#include "engine/RenderWorkers.h"
#include "engine/ThreadCount.h"
#include "numeric/X87Mode.h"
#include "text/DecimalSeparator.h"
#include "view/ParsedView.h"
#include "view/ZoomPath.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Target {
    const char *name;
    const char *const (&corners)[4];
    std::int32_t limit;
    const char *description;
};

const Target kTargets[] = {
    {"spiral100", BenchViews::kSpiral100, 12000, "the spiral 1e-100 wide"},
    {"spiral300", BenchViews::kSpiral300, 100000, "the spiral 1e-300 wide"},
    {"minibrot49", BenchViews::kMinibrot49, 12000, "a minibrot of period 95, 1.9e-49 wide"},
};

ZoomPath::Edges edgesOf(const Target &target)
{
    return {target.corners[0], target.corners[1], target.corners[2], target.corners[3]};
}

struct Options {
    int frames = 300, every = 1, width = 1280, height = 720;
    std::int32_t limit = 12000;
    const Target *target = &kTargets[0];
    bool shared = true, own = true;
    bool compareSkipping = false;
};

std::optional<Options> parseOptions(int argc, char **argv)
{
    Options options;
    bool limitGiven = false;
    for (int k = 1; k + 1 < argc; k += 2) {
        const char *name = argv[k], *value = argv[k + 1];
        if (!std::strcmp(name, "--frames"))
            options.frames = std::atoi(value);
        else if (!std::strcmp(name, "--every"))
            options.every = std::atoi(value);
        else if (!std::strcmp(name, "--size")) {
            if (std::sscanf(value, "%dx%d", &options.width, &options.height) != 2)
                return std::nullopt;
        } else if (!std::strcmp(name, "--limit")) {
            options.limit = std::atoi(value);
            limitGiven = true;
        } else if (!std::strcmp(name, "--target")) {
            options.target = nullptr;
            for (const Target &target : kTargets)
                if (!std::strcmp(value, target.name))
                    options.target = &target;
            if (!options.target)
                return std::nullopt;
        } else if (!std::strcmp(name, "--compare")) {
            if (std::strcmp(value, "orbits") && std::strcmp(value, "skipping"))
                return std::nullopt;
            options.compareSkipping = !std::strcmp(value, "skipping");
        } else if (!std::strcmp(name, "--only")) {
            options.shared = !std::strcmp(value, "shared");
            options.own = !std::strcmp(value, "own");
        } else
            return std::nullopt;
    }
    if (argc % 2 == 0 || options.frames < 2 || options.every < 1 || options.width < 1 || options.height < 1 ||
        options.limit < 1 || !(options.shared || options.own))
        return std::nullopt;
    if (!limitGiven)
        options.limit = options.target->limit;
    return options;
}

// Passes the rows on and times the passing on.
class TimedSink : public PictureRowSink {
public:
    explicit TimedSink(PictureFileWriter &next) : m_next(next) {}
    void writeRows(int firstRow, int rows, const std::uint8_t *rgb) override
    {
        const auto start = Clock::now();
        m_next.writeRows(firstRow, rows, rgb);
        seconds += secondsSince(start);
    }
    double seconds = 0;

private:
    PictureFileWriter &m_next;
};

struct Times {
    double orbit = 0, pixels = 0, writing = 0;
    double whole() const { return orbit + pixels + writing; }
    Times &operator+=(const Times &t)
    {
        orbit += t.orbit;
        pixels += t.pixels;
        writing += t.writing;
        return *this;
    }
};

// The orbit computed to the limit, where it is not yet: its time.
double completeOrbit(ReferenceOrbit &orbit)
{
    const auto start = Clock::now();
    while (!orbit.advance(DeepView::kOrbitSliceSteps)) {
    }
    return secondsSince(start);
}

class Movie {
public:
    Movie(const Options &options, const ZoomPath::Edges &target)
        : m_options(options), m_start(StartView::fields().coordinates)
    {
        m_target = StartView::fields();
        m_target.coordinates = target;
        m_target.limit = options.limit;
        for (int k = 0; k < options.frames; k += options.every)
            m_made.push_back(k);
        if (m_made.back() != options.frames - 1)
            m_made.push_back(options.frames - 1);
        for (const int k : m_made)
            if (const ParsedView view = parseView(fields(k)); view.deep)
                m_orbits.include(view.deep->left, view.deep->right, view.deep->top, view.deep->bottom,
                                 options.width, options.height);
    }

    const std::vector<int> &framesMade() const { return m_made; }

    // Frame k's height, to show how deep it is.
    long double height(int k) const
    {
        const ParsedView view = parseView(fields(k));
        if (!view.deep)
            return std::fabs(static_cast<long double>(view.rect.dy));
        MpfrValue side(64);
        mpfr_sub(side.get(), view.deep->bottom.get(), view.deep->top.get(), MPFR_RNDN);
        return std::fabs(mpfr_get_ld(side.get(), MPFR_RNDN));
    }

    ViewFields fields(int k) const
    {
        ViewFields fields = m_target;
        fields.coordinates = ZoomPath::frame(m_start, m_target.coordinates, m_options.frames, k,
                                             m_options.width, m_options.height, ".");
        return fields;
    }

    // Frame k into the file, with the orbit its kind shares or with one of
    // its own, with jumps along it or without.
    Times make(RenderWorkers &workers, int k, bool shared, bool skipping, const QString &fileName)
    {
        Times times;
        const ViewFields frame = fields(k);
        const ParsedView view = parseView(frame);
        std::shared_ptr<ReferenceOrbit> orbit;
        if (view.deep) {
            const ParsedView::DeepCorners &c = *view.deep;
            if (shared) {
                orbit = m_orbits.orbitFor(c.left, c.right, c.top, c.bottom, m_options.width, m_options.height,
                                          frame.limit);
            } else {
                const DeepView::Reference own = DeepView::referenceOf(c.left, c.right, c.top, c.bottom,
                                                                      m_options.width, m_options.height);
                orbit = std::make_shared<ReferenceOrbit>(own.re, own.im, own.precision, frame.limit);
            }
            times.orbit = completeOrbit(*orbit);
        }
        const auto start = Clock::now();
        PictureFileWriter writer(fileName, *PictureFormats::bySuffix(fileName), m_options.width,
                                 m_options.height);
        TimedSink sink(writer);
        renderPicture(
            workers, frame, m_options.width, m_options.height, sink, [](std::int64_t) {},
            DeepColumnEscaper::Path::Fast, orbit, skipping);
        const auto finish = Clock::now();
        writer.finish();
        times.writing = sink.seconds + secondsSince(finish);
        times.pixels = secondsSince(start) - times.writing;
        return times;
    }

private:
    const Options &m_options;
    ZoomPath::Edges m_start;
    ViewFields m_target;
    std::vector<int> m_made;
    SharedOrbits m_orbits;
};

void printTotals(const char *name, const Times &t, std::size_t frames)
{
    std::printf("%-22s %10.2f %9.1f %8.1f%% %8.1f%% %8.1f%%\n", name, t.whole(), 60 * frames / t.whole(),
                100 * t.orbit / t.whole(), 100 * t.pixels / t.whole(), 100 * t.writing / t.whole());
}

} // namespace

int main(int argc, char **argv)
{
    const auto options = parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: ZoomBench [--frames N] [--every K] [--size WxH] [--limit L] "
                             "[--target spiral100|spiral300|minibrot49] [--only shared|own] "
                             "[--compare orbits|skipping]\n");
        return 2;
    }
    setDecimalSeparator(".");
    X87Mode::setExtendedRoundToNearest();
    Movie movie(*options, edgesOf(*options->target));
    RenderWorkers workers(ThreadCount::configured());
    QTemporaryDir dir;
    std::printf("ZoomBench on %s, %u hardware threads, %u computing\n", BenchFigures::processorName().c_str(),
                std::thread::hardware_concurrency(), workers.threads());
    std::printf("A %d-frame %dx%d movie from the start view to %s at limit %d; %zu frames "
                "made (every %d-th and the last), PNG into %s\n\n",
                options->frames, options->width, options->height, options->target->description,
                options->limit, movie.framesMade().size(), options->every, qPrintable(dir.path()));
    const char *const names[2] = {options->compareSkipping ? "jumps" : "shared",
                                  options->compareSkipping ? "none" : "own"};
    std::printf("%6s %10s  %-6s %9s %9s %9s  %-6s %9s %9s %9s\n", "frame", "height", names[0], "orbit ms",
                "pixels s", "write s", names[1], "orbit ms", "pixels s", "write s");
    Times shared, own;
    // Frames whose two pictures differ: none where the error bound decides
    // every pixel (DeepView.h).
    int differing = 0;
    for (const int k : movie.framesMade()) {
        std::printf("%6d %10.3Le ", k, movie.height(k));
        QByteArray pictures[2];
        for (const bool sharing : {true, false}) {
            if (!(sharing ? options->shared : options->own)) {
                std::printf(" %-6s %9s %9s %9s ", "", "-", "-", "-");
                continue;
            }
            const QString fileName = dir.filePath(QStringLiteral("frame-%1.png").arg(k));
            const Times t = options->compareSkipping ? movie.make(workers, k, true, sharing, fileName)
                                                     : movie.make(workers, k, sharing, true, fileName);
            (sharing ? shared : own) += t;
            std::printf(" %-6s %9.2f %9.3f %9.3f ", "", 1e3 * t.orbit, t.pixels, t.writing);
            QFile file(fileName);
            if (file.open(QIODevice::ReadOnly))
                pictures[sharing] = file.readAll();
            file.remove();
        }
        differing += options->shared && options->own && pictures[0] != pictures[1];
        std::printf("%s\n", options->shared && options->own && pictures[0] != pictures[1] ? " differ" : "");
        std::fflush(stdout);
    }
    std::printf("\n%-22s %10s %9s %9s %9s %9s\n", "orbits", "seconds", "frames/min", "orbit", "pixels",
                "writing");
    if (options->shared)
        printTotals(options->compareSkipping ? "with jumps" : "shared by the frames", shared,
                    movie.framesMade().size());
    if (options->own)
        printTotals(options->compareSkipping ? "without jumps" : "one a deep frame", own,
                    movie.framesMade().size());
    if (options->shared && options->own)
        std::printf("%s, whole time: %.3f; frames whose pictures differ: %d\n",
                    options->compareSkipping ? "without / with jumps" : "own / shared", own.whole() / shared.whole(),
                    differing);
    std::printf("Wall-clock seconds on all threads; writing is the time the thread that writes spends in the "
                "PNG encoder and the file (the workers compute the next band meanwhile).\n");
    return 0;
}
