// Times the column kernel the renderer uses against the escape-time loop
// written out plainly, one pixel at a time (the tests' reference), and
// against the same kernel with the interior proof off, and checks on every
// pixel that all three give the same escape step. Exits non-zero on the
// first difference.
//
//   EscapeBench [--quick] [--rounds N] [--portable] [--view NAME]
//
// Each round computes the whole image with all three, in blocks of columns:
// they take turns on each block, the one going first rotating, so that all
// meet the same conditions on a shared machine. The ratios shown are medians
// over the rounds of the plain loop's time divided by the kernel's ("ratio")
// and of the kernel's time without the proof divided by its time with it
// ("proof"), both in the same round. Times are processor time of this
// thread. --quick runs one round over every eighth column. --portable times
// the kernel's portable path instead of the fast one. --view times only
// the views whose name contains NAME. "inside" is the share
// of pixels that never escape, "proved" the share of all pixels the
// interior proof ended early, "skip" the share of the plain loop's steps
// they skipped, "run" the share of the plain loop's steps the kernel ran:
// less where pixels settle on a cycle, which the kernel notices. Times per
// step are per step of the plain loop.

#include "BenchFigures.h"
#include "ReferenceRender.h"
#include "kernel/ColumnEscaper.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

using BenchFigures::median;
using BenchFigures::processorName;
using BenchFigures::threadSeconds;

constexpr int kSize = kImageSize;
static_assert(Escape::kNoEscape == kReferenceNoEscape, "the images are compared as they are");

// Columns per turn of the plain loop and the kernel.
constexpr int kBlockColumns = 30;

struct BenchView {
    const char *name;
    const char *left, *right, *top, *bottom;
    std::int32_t limit;
};

ReferenceGrid gridOf(const BenchView &view)
{
    return referenceGridOf(std::strtold(view.left, nullptr), std::strtold(view.right, nullptr),
                           std::strtold(view.top, nullptr), std::strtold(view.bottom, nullptr));
}

// Escape steps of the image, column by column: index x * 600 + y.
using Image = std::vector<std::int32_t>;

// The columns x = first, first + stride, ... below end; first is a multiple
// of stride.
struct Columns {
    int first, end, stride;
};

// The plain loop of the tests, one pixel after the other.
__attribute__((noinline)) void plainColumns(const ReferenceGrid &g, std::int32_t limit, Columns columns,
                                            Image &image)
{
    for (int x = columns.first; x < columns.end; x += columns.stride)
        referenceColumn(g, x, limit, image.data() + static_cast<std::size_t>(x * kSize));
}

// What the kernel counted while computing some columns.
struct KernelCounts {
    std::uint64_t steps = 0;   // steps run
    std::uint64_t skipped = 0; // steps the interior proof skipped
    int proven = 0;            // pixels the interior proof ended
};

// The kernel as the renderer drives it: one column after the other, in
// slices of a bounded number of steps.
__attribute__((noinline)) KernelCounts kernelColumns(const ReferenceGrid &g, std::int32_t limit,
                                                     Columns columns, ColumnEscaper &escaper, Image &image)
{
    KernelCounts counts;
    for (int x = columns.first; x < columns.end; x += columns.stride) {
        escaper.start(Escape::column(x, g.dx, g.dy, g.left, g.top), 0, limit);
        while (!escaper.finished())
            escaper.advance(Escape::kSliceSteps);
        for (int y = 0; y < kSize; ++y)
            image[static_cast<std::size_t>(x * kSize + y)] = escaper.step(y);
        counts.steps += escaper.stepsRun();
        counts.skipped += escaper.stepsSkipped();
        counts.proven += escaper.provenPixels();
    }
    return counts;
}

// Share of the pixels that never escape.
double insideShare(const Image &image, int stride)
{
    int inside = 0, all = 0;
    for (int x = 0; x < kSize; x += stride)
        for (int y = 0; y < kSize; ++y, ++all)
            inside += image[static_cast<std::size_t>(x * kSize + y)] == Escape::kNoEscape;
    return static_cast<double>(inside) / all;
}

// Steps the plain loop ran for the image.
std::uint64_t stepsOf(const Image &image, std::int32_t limit, int stride)
{
    std::uint64_t steps = 0;
    for (int x = 0; x < kSize; x += stride) {
        for (int y = 0; y < kSize; ++y) {
            const std::int32_t s = image[static_cast<std::size_t>(x * kSize + y)];
            steps += s == Escape::kNoEscape ? static_cast<std::uint64_t>(std::max(limit, 1))
                                            : static_cast<std::uint64_t>(s) + 1;
        }
    }
    return steps;
}

// Number of distinct escape steps: a view with structure has many.
int distinctSteps(const Image &image, int stride)
{
    std::vector<std::int32_t> seen;
    for (int x = 0; x < kSize; x += stride)
        for (int y = 0; y < kSize; ++y)
            seen.push_back(image[static_cast<std::size_t>(x * kSize + y)]);
    std::sort(seen.begin(), seen.end());
    return static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

bool sameImage(const BenchView &view, const Image &expected, const Image &actual, int stride)
{
    for (int x = 0; x < kSize; x += stride) {
        for (int y = 0; y < kSize; ++y) {
            const std::size_t at = static_cast<std::size_t>(x * kSize + y);
            if (expected[at] != actual[at]) {
                std::fprintf(stderr,
                             "MISMATCH in view '%s' (limit %d) at pixel (%d, %d): plain loop %d, kernel %d\n",
                             view.name, view.limit, x, y, expected[at], actual[at]);
                return false;
            }
        }
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: EscapeBench [--quick] [--rounds N] [--portable] [--view NAME]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 3;
    int stride = 1;
    const char *only = "";
    ColumnEscaper::Path path = ColumnEscaper::Path::Fast;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--quick") == 0) {
            rounds = 1;
            stride = 8;
        } else if (std::strcmp(argv[a], "--rounds") == 0 && a + 1 < argc) {
            rounds = std::atoi(argv[++a]);
            if (rounds < 1)
                return usage();
        } else if (std::strcmp(argv[a], "--portable") == 0) {
            path = ColumnEscaper::Path::Portable;
        } else if (std::strcmp(argv[a], "--view") == 0 && a + 1 < argc) {
            only = argv[++a];
        } else {
            return usage();
        }
    }

    // clang-format off
    const BenchView views[] = {
        {"default",         "-2",  "0.5", "-1.25", "1.25",   30},
        {"default",         "-2",  "0.5", "-1.25", "1.25",  256},
        {"default",         "-2",  "0.5", "-1.25", "1.25", 1000},
        {"mirrored",        "0.5", "-2",  "-1.25", "1.25",  256},
        {"zoom 1e-6",       "-0.743644387", "-0.743643387", "0.131825404", "0.131826404", 2000},
        {"zoom 1e-12",      "-0.743643887037651", "-0.743643887036651",
                            "0.13182590420483", "0.13182590420583", 3000},
        {"inside cardioid", "-0.3", "-0.1", "-0.1", "0.1", 5000},
        // Interior-heavy: the seahorse valley between the cardioid and the
        // period-2 bulb, an edge of the cardioid, the period-3 minibrot.
        {"seahorse inside", "-0.8", "-0.7", "0.05", "0.15", 1500},
        {"cardioid edge",   "0.365", "0.385", "0.2065", "0.2265", 10000},
        {"minibrot p3",     "-1.79", "-1.74", "-0.025", "0.025", 20000},
    };
    // clang-format on

    const bool fast = path == ColumnEscaper::Path::Fast && ColumnEscaper::hasFastPath();
    std::printf("Escape kernel (%s path) against the plain loop on %s\n", fast ? "fast x87" : "portable",
                processorName().c_str());
    std::printf("%d round%s, %s columns, single thread\n", rounds, rounds == 1 ? "" : "s",
                stride == 1 ? "all" : "every 8th of the");
    std::printf("%-16s %6s %14s %8s %6s %6s %6s %6s %9s %9s %9s %7s %15s %7s\n", "view", "limit", "steps",
                "distinct", "inside", "proved", "skip", "run", "plain ns", "today ns", "kernel ns", "ratio",
                "ratio min..max", "proof");

    ColumnEscaper escaper;
    escaper.setPath(path);
    ColumnEscaper today;
    today.setPath(path);
    today.setInteriorProof(false);
    Image expected(static_cast<std::size_t>(kSize * kSize));
    Image actual(static_cast<std::size_t>(kSize * kSize));
    Image actualToday(static_cast<std::size_t>(kSize * kSize));
    double lowestRatio = 1e300;
    const double benchStart = threadSeconds();
    // An untimed pass first: the first view timed would otherwise pay for
    // cold caches and a processor still raising its clock.
    {
        const ReferenceGrid grid = gridOf(views[0]);
        const Columns columns{0, kSize, stride};
        plainColumns(grid, views[0].limit, columns, expected);
        kernelColumns(grid, views[0].limit, columns, escaper, actual);
    }
    for (const BenchView &view : views) {
        if (std::strstr(view.name, only) == nullptr)
            continue;
        const ReferenceGrid grid = gridOf(view);
        std::vector<double> plainTimes, todayTimes, kernelTimes, ratios, proofRatios;
        std::uint64_t steps = 0;
        KernelCounts kernel;
        for (int r = 0; r < rounds; ++r) {
            double plainTime = 0, todayTime = 0, kernelTime = 0;
            kernel = {};
            for (int first = 0, block = 0; first < kSize; first += kBlockColumns, ++block) {
                const int firstTaken = (first + stride - 1) / stride * stride;
                const Columns columns{firstTaken, std::min(first + kBlockColumns, kSize), stride};
                for (int turn = 0; turn < 3; ++turn) {
                    const double start = threadSeconds();
                    switch ((turn + block + r) % 3) {
                    case 0:
                        plainColumns(grid, view.limit, columns, expected);
                        plainTime += threadSeconds() - start;
                        break;
                    case 1:
                        kernelColumns(grid, view.limit, columns, today, actualToday);
                        todayTime += threadSeconds() - start;
                        break;
                    default: {
                        const KernelCounts counts = kernelColumns(grid, view.limit, columns, escaper, actual);
                        kernelTime += threadSeconds() - start;
                        kernel.steps += counts.steps;
                        kernel.skipped += counts.skipped;
                        kernel.proven += counts.proven;
                    }
                    }
                }
            }
            if (!sameImage(view, expected, actual, stride) || !sameImage(view, expected, actualToday, stride))
                return 1;
            steps = stepsOf(expected, view.limit, stride);
            // Fewer when pixels come back to an earlier state and skip the
            // rest of their steps; never more.
            const std::uint64_t kernelSteps = kernel.steps;
            if (kernelSteps > steps) {
                std::fprintf(
                    stderr,
                    "MISMATCH in view '%s' (limit %d): the kernel counted %llu steps, the image needs "
                    "only %llu\n",
                    view.name, view.limit, static_cast<unsigned long long>(kernelSteps),
                    static_cast<unsigned long long>(steps));
                return 1;
            }
            plainTimes.push_back(plainTime);
            todayTimes.push_back(todayTime);
            kernelTimes.push_back(kernelTime);
            ratios.push_back(plainTime / kernelTime);
            proofRatios.push_back(todayTime / kernelTime);
        }
        const double ratio = median(ratios);
        lowestRatio = std::min(lowestRatio, ratio);
        const double perStep = 1e9 / static_cast<double>(steps);
        const double pixels = static_cast<double>((kSize + stride - 1) / stride * kSize);
        std::printf(
            "%-16s %6d %14llu %8d %5.1f%% %5.1f%% %5.1f%% %5.1f%% %9.3f %9.3f %9.3f %6.2fx %6.2f..%-7.2f "
            "%6.2fx\n",
            view.name, view.limit, static_cast<unsigned long long>(steps), distinctSteps(expected, stride),
            100.0 * insideShare(expected, stride), 100.0 * kernel.proven / pixels,
            100.0 * static_cast<double>(kernel.skipped) / static_cast<double>(steps),
            100.0 * static_cast<double>(kernel.steps) / static_cast<double>(steps),
            median(plainTimes) * perStep, median(todayTimes) * perStep, median(kernelTimes) * perStep, ratio,
            *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
            median(proofRatios));
        std::fflush(stdout);
    }
    std::printf("All pixels identical. Lowest median ratio %.2fx; %.0f s of processor time in all.\n",
                lowestRatio, threadSeconds() - benchStart);
    return 0;
}
