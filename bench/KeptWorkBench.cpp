// Times drawing a deep view again, as the window's Back, Forward and draw
// button do, with its work kept (DeepWorkCache.h) against computing it
// anew, as every render did before the cache: the first render of the view,
// one of another view in between, then the view again.
//
//   KeptWorkBench [side]
//
// The image is side x side pixels, the window's 600 unless told. Keeping
// saves the reference orbit's time, which depends on the image only through
// a few bits of precision (a pixel's size); the pixels are computed again.
// Times are wall clock on all of the machine's threads, the median of three
// rounds; "kept MiB" is the work the cache holds afterwards.
#include "BenchFigures.h"
#include "BenchViews.h"

#include "engine/DeepWorkCache.h"
#include "engine/RenderEngine.h"
#include "engine/RenderWorkers.h"
#include "text/DecimalSeparator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class NoFrontEnd : public RenderHooks {
public:
    Pace pace(int, int) override { return {}; }
    void pixelsReady(int, int, int, const Rgb *) override {}
};

ViewFields fieldsOf(const char *const corners[4], std::int32_t limit)
{
    ViewFields fields;
    fields.coordinates = {corners[0], corners[1], corners[2], corners[3]};
    fields.limit = limit;
    fields.scheme = {1, 2, 3};
    return fields;
}

double secondsOf(RenderWorkers &workers, const ViewFields &fields, int side, DeepWorkCache *cache)
{
    RenderSettings settings{side, side, side};
    settings.deepWork = cache;
    NoFrontEnd hooks;
    const Clock::time_point start = Clock::now();
    render(workers, parseView(fields), settings, hooks);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    const int side = argc > 1 ? std::atoi(argv[1]) : kImageSize;
    if (side < 1 || side > kMaxImageSide) {
        std::fprintf(stderr, "usage: KeptWorkBench [side, 1 .. %d]\n", kMaxImageSide);
        return 2;
    }
    setDecimalSeparator(".");
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    RenderWorkers workers(threads);
    // Another deep view to draw in between: the minibrot of period 48 near it.
    const char *const between[4] = {
        "-0.77486812960638019853622309637062725", "-0.77486812960638019851222309637062725",
        "0.134622806903419881951154981685575464", "0.134622806903419881975154981685575464"};
    std::printf("%s, %u threads, %d x %d pixels\n", BenchFigures::processorName().c_str(), threads, side,
                side);
    std::printf("%-22s %10s %10s %10s %10s %8s %9s\n", "view", "limit", "anew s", "first s", "again s",
                "ratio", "kept MiB");
    struct Row {
        const char *name;
        const char *const *corners;
        std::int32_t limit;
    };
    // 1e-40 wide about the minibrot of period 95, which is 1.9e-49 wide:
    // the reference, inside it, runs every step of the limit, while the
    // pixels around escape within a few thousand. The minibrot's own view,
    // whose interior runs the limit too, shows where the pixels outweigh
    // the orbit (at 600 x 600 and 1,000,000 a render takes minutes, so it
    // is drawn only in images of at most 64 x 64).
    const char *const aboutMinibrot[4] = {"-0.77486812964562892515741942176820385000667400694109752643757210",
                                          "-0.77486812964562892515741942176820385000657400694109752643757210",
                                          "0.13462280684252935258504738667276233674774651131294287056222668",
                                          "0.13462280684252935258504738667276233674784651131294287056222668"};
    const Row rows[] = {{"about minibrot, 1e-40", aboutMinibrot, 100000},
                        {"about minibrot, 1e-40", aboutMinibrot, 1000000},
                        {"minibrot p95, 1.9e-49", BenchViews::kMinibrot49, 1000000}};
    for (const Row &row : rows) {
        if (row.corners == BenchViews::kMinibrot49 && side > 64)
            continue;
        const ViewFields view = fieldsOf(row.corners, row.limit);
        // Three rounds, each column's median: the machine may be shared.
        std::vector<double> anewTimes, firstTimes, againTimes;
        std::size_t keptBytes = 0;
        for (int round = 0; round < 3; ++round) {
            anewTimes.push_back(secondsOf(workers, view, side, nullptr));
            DeepWorkCache cache;
            firstTimes.push_back(secondsOf(workers, view, side, &cache));
            secondsOf(workers, fieldsOf(between, 2000), side, &cache);
            againTimes.push_back(secondsOf(workers, view, side, &cache));
            keptBytes = cache.storedBytes();
        }
        const double anew = BenchFigures::median(anewTimes), first = BenchFigures::median(firstTimes),
                     again = BenchFigures::median(againTimes);
        std::printf("%-22s %10d %10.3f %10.3f %10.3f %7.1fx %9.1f\n", row.name, row.limit, anew, first, again,
                    anew / again, static_cast<double>(keptBytes) / (1 << 20));
        std::fflush(stdout);
    }
    return 0;
}
