// Times the column kernel the renderer uses against the escape-time loop
// written out plainly, one pixel at a time (the tests' reference), and
// checks on every pixel that both give the same escape step. Exits non-zero
// on the first difference.
//
//   EscapeBench [--quick] [--rounds N] [--portable]
//
// Each round computes the whole image with both, in blocks of columns: the
// plain loop and the kernel take turns on each block, the one going first
// alternating, so that both meet the same conditions on a shared machine.
// The ratio shown is the median over the rounds of the plain loop's time
// divided by the kernel's time in that round. Times are processor time of
// this thread. --quick runs one round over every eighth column. --portable
// times the kernel's portable path instead of the fast one. "run" is the
// share of the plain loop's steps the kernel ran: less where pixels settle
// on a cycle, which the kernel notices. Times per step are per step of the
// plain loop.

#include "BenchFigures.h"
#include "EscapeKernel.h"
#include "ReferenceRender.h"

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
__attribute__((noinline)) void plainColumns(const ReferenceGrid &g, std::int32_t maxIter, Columns columns,
                                            Image &image)
{
    for (int x = columns.first; x < columns.end; x += columns.stride)
        referenceColumn(g, x, maxIter, image.data() + static_cast<std::size_t>(x * kSize));
}

// The kernel as the renderer drives it: one column after the other, in
// slices of a bounded number of steps. Returns the steps it counted.
__attribute__((noinline)) std::uint64_t kernelColumns(const ReferenceGrid &g, std::int32_t maxIter,
                                                      Columns columns, ColumnEscaper &escaper, Image &image)
{
    std::uint64_t steps = 0;
    for (int x = columns.first; x < columns.end; x += columns.stride) {
        escaper.start(Escape::column(x, g.dx, g.dy, g.left, g.top), 0, maxIter);
        while (!escaper.finished())
            escaper.advance(Escape::kSliceSteps);
        for (int y = 0; y < kSize; ++y)
            image[static_cast<std::size_t>(x * kSize + y)] = escaper.step(y);
        steps += escaper.stepsRun();
    }
    return steps;
}

// Steps the plain loop ran for the image.
std::uint64_t stepsOf(const Image &image, std::int32_t maxIter, int stride)
{
    std::uint64_t steps = 0;
    for (int x = 0; x < kSize; x += stride) {
        for (int y = 0; y < kSize; ++y) {
            const std::int32_t s = image[static_cast<std::size_t>(x * kSize + y)];
            steps += s == Escape::kNoEscape ? static_cast<std::uint64_t>(std::max(maxIter, 1))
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
    std::fprintf(stderr, "usage: EscapeBench [--quick] [--rounds N] [--portable]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 3;
    int stride = 1;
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
    };
    // clang-format on

    const bool fast = path == ColumnEscaper::Path::Fast && ColumnEscaper::hasFastPath();
    std::printf("Escape kernel (%s path) against the plain loop on %s\n", fast ? "fast x87" : "portable",
                processorName().c_str());
    std::printf("%d round%s, %s columns, single thread\n", rounds, rounds == 1 ? "" : "s",
                stride == 1 ? "all" : "every 8th of the");
    std::printf("%-16s %6s %14s %9s %6s %12s %12s %8s %15s\n", "view", "limit", "steps", "distinct", "run",
                "plain ns/st", "kernel ns/st", "ratio", "ratio min..max");

    ColumnEscaper escaper;
    escaper.setPath(path);
    Image expected(static_cast<std::size_t>(kSize * kSize));
    Image actual(static_cast<std::size_t>(kSize * kSize));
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
        const ReferenceGrid grid = gridOf(view);
        std::vector<double> plainTimes, kernelTimes, ratios;
        std::uint64_t steps = 0, kernelSteps = 0;
        for (int r = 0; r < rounds; ++r) {
            double plainTime = 0, kernelTime = 0;
            kernelSteps = 0;
            for (int first = 0, block = 0; first < kSize; first += kBlockColumns, ++block) {
                const int firstTaken = (first + stride - 1) / stride * stride;
                const Columns columns{firstTaken, std::min(first + kBlockColumns, kSize), stride};
                for (int turn = 0; turn < 2; ++turn) {
                    const double start = threadSeconds();
                    if ((turn == 0) == ((block + r) % 2 == 0)) {
                        plainColumns(grid, view.limit, columns, expected);
                        plainTime += threadSeconds() - start;
                    } else {
                        kernelSteps += kernelColumns(grid, view.limit, columns, escaper, actual);
                        kernelTime += threadSeconds() - start;
                    }
                }
            }
            if (!sameImage(view, expected, actual, stride))
                return 1;
            steps = stepsOf(expected, view.limit, stride);
            // Fewer when pixels come back to an earlier state and skip the
            // rest of their steps; never more.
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
            kernelTimes.push_back(kernelTime);
            ratios.push_back(plainTime / kernelTime);
        }
        const double ratio = median(ratios);
        lowestRatio = std::min(lowestRatio, ratio);
        const double perStep = 1e9 / static_cast<double>(steps);
        std::printf("%-16s %6d %14llu %9d %5.1f%% %12.3f %12.3f %7.2fx %7.2f..%-7.2f\n", view.name,
                    view.limit, static_cast<unsigned long long>(steps), distinctSteps(expected, stride),
                    100.0 * static_cast<double>(kernelSteps) / static_cast<double>(steps),
                    median(plainTimes) * perStep, median(kernelTimes) * perStep, ratio,
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
        std::fflush(stdout);
    }
    std::printf("All pixels identical. Lowest median ratio %.2fx; %.0f s of processor time in all.\n",
                lowestRatio, threadSeconds() - benchStart);
    return 0;
}
