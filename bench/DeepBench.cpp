// Times the deep path on one thread beside the extended-precision column
// kernel: iteration steps per second of each, their ratio, the reference
// orbit's share of a deep image's time, the longest orbit slice and the
// process's peak memory.
//
//   DeepBench [--quick] [--certain] [--skipping] [--radii] [--interior]
//             [--engine]
//
// Each deep view is paired with a shallow view of the same limit whose
// pixels run a number of steps of the same order (the kernel's rate hardly
// depends on it: 150-165 M/s from 65 to 2,300 steps a pixel). The two images
// are computed in blocks of columns taking turns, so that both meet the same
// conditions on a shared machine; times are processor time of this thread.
// Three rounds, the one of median ratio shown; --quick runs one round over
// every fourth column. The orbit's share is of the whole image's time (the
// columns computed scaled up to 600). "orbit MiB" is the stored orbit's
// size, "peak MiB" the process's peak resident memory so far.
//
// A second table (alone with --certain) runs the portable path, which
// carries the error bound and computes again the pixels it leaves unsure
// (DeepCertainty.h, DeepRedo.h), one pixel at a time over every 8th column
// (32nd with --quick): its rate beside the fast path's on the same pixels,
// the share of pixels redone, their time (loop and redo) and its share of
// the portable path's, and the pixels decided as ties.
//
// A third table (alone with --skipping) runs the portable path with and
// without jumps along the orbit (SkipTable.h), over every 8th column (32nd
// with --quick), in blocks of columns taking turns: the time a whole image
// takes each way (the columns scaled up to 600), their ratio, the steps
// jumped over against those run without jumps, the pixels redone each way,
// the pixels whose steps differ (none may), and the table's build time, its
// longest slice and its size beside the orbit's.
//
// With --radii (alone), the same views and loop sweep the table's two
// constants (SkipTable.h): the smallness that sets the single steps' radii
// and the share of a pixel's carried error that a jump's neglected terms
// may add, over every 16th column (48th with --quick), each setting beside
// the loop without jumps on the same column in turn: the whole image's time
// each way, the steps jumped over, the pixels redone and the pixels whose
// steps differ from those without jumps (none may).
//
// A fourth table (alone with --interior) runs the fast path with and
// without the interior proof (DeepInteriorProof.h) on the minibrot of
// period 95 at limits of 12,150, 200,000 and 1,000,000, over every 16th
// column (48th with --quick).
//
// A fifth table (alone with --engine) renders whole pictures through the
// render engine, as the window, --render and --zoom do, on the fast path
// with skipping off and on, on 8 threads and on 1, in turns within one run:
// wall-clock seconds scaled to 600 x 600 (the slowest rows render a smaller
// picture of the same view: the side column), their ratio, the steps
// jumped over against those run without jumps (estimated from the
// escapers' count on every 8th column), the pixels redone each way, the
// pixels that differ (none may but ties), and the table's build time and
// size beside the orbit's.

#include "BenchFigures.h"
#include "BenchViews.h"
#include "deep/DeepColumnEscaper.h"
#include "deep/SkipTable.h"
#include "engine/RenderEngine.h"
#include "engine/RenderWorkers.h"
#include "kernel/ColumnEscaper.h"
#include "numeric/X87Mode.h"
#include "text/DecimalSeparator.h"

#include <chrono>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using BenchFigures::processorName;
using BenchFigures::threadSeconds;
using BenchViews::kMinibrot49;
using BenchViews::kSpiral100;
using BenchViews::kSpiral300;

constexpr int kBlockColumns = 20;

struct DeepBenchView {
    const char *name;
    const char *left, *right, *top, *bottom;
    mpfr_prec_t cornerBits;
    std::int32_t limit;
    int columnStride; // 1, or more for the slowest views
    int shallow;      // the shallow view timed beside it, in kShallowViews
};

struct ShallowBenchView {
    const char *name;
    double left, right, top, bottom;
};

// The spiral of the deep views 2e-12 wide (about 70 steps a pixel at limit
// 10000), and the seahorse valley 3e-9 wide (about 770).
const ShallowBenchView kShallowViews[] = {
    {"spiral, 2e-12", -0.774868129646629, -0.774868129644629, 0.134622806841529, 0.134622806843529},
    {"seahorse, 3e-9", -0.7436447875, -0.7436447845, 0.1318252521, 0.1318252551},
};

// The spiral about a Misiurewicz point of preperiod 20 and period 3 in the
// seahorse valley at three depths; minibrots of period 48 and 95 near it.
// The shallow views look at the same spiral, 1e-11 wide.
const DeepBenchView kViews[] = {
    {"spiral, 1e-30", "-0.7748681296456289251574194756201236874899",
     "-0.7748681296456289251574194756191236874899", "0.1346228068425293525850473677660501520234",
     "0.1346228068425293525850473677670501520234", 200, 10000, 1, 0},
    {"spiral, 1e-100", kSpiral100[0], kSpiral100[1], kSpiral100[2], kSpiral100[3], 400, 10000, 1, 1},
    {"spiral, 1e-300", kSpiral300[0], kSpiral300[1], kSpiral300[2], kSpiral300[3], 1100, 10000, 1, 1},
    {"minibrot p48, 2.4e-20", "-0.77486812960638019853622309637062725",
     "-0.77486812960638019851222309637062725", "0.134622806903419881951154981685575464",
     "0.134622806903419881975154981685575464", 200, 10000, 1, 1},
    {"minibrot p95, 1.9e-49", kMinibrot49[0], kMinibrot49[1], kMinibrot49[2], kMinibrot49[3], 300, 10000, 2,
     1},
};

// Beside a Misiurewicz point of preperiod 23 and period 2 in the seahorse
// valley: orbits of about 5,000 steps, chaotic enough that one pixel in
// 3,000 needs more than the loop's precision. In the portable path's table
// only.
const DeepBenchView kChaoticView = {
    "seahorse point, 1e-45",
    "-0.7766105925997018565640395025529947493281703213398660009692436578520469",
    "-0.7766105925997018565640395025529947493281703203398660009692436578520469",
    "0.13460896167502816605673727023305780954118749552040361733997923275544",
    "0.13460896167502816605673727023305780954118749652040361733997923275544",
    300,
    20000,
    1,
    1};

// The process's peak resident memory, in MiB.
double peakMebibytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024;
    return 0;
}

MpfrValue number(const char *text, mpfr_prec_t bits)
{
    MpfrValue value(bits);
    mpfr_set_str(value.get(), text, 10, MPFR_RNDN);
    return value;
}

struct OrbitTimes {
    double total = 0, longestSlice = 0;
};

OrbitTimes computeOrbit(DeepView &view)
{
    OrbitTimes times;
    for (bool done = false; !done;) {
        const double start = threadSeconds();
        done = view.advance(view.orbitSliceSteps());
        const double slice = threadSeconds() - start;
        times.total += slice;
        times.longestSlice = std::max(times.longestSlice, slice);
    }
    return times;
}

struct Round {
    double deepTime = 0, shallowTime = 0;
    std::uint64_t deepSteps = 0, shallowSteps = 0;
    int columns = 0;

    double ratio() const { return (deepSteps / deepTime) / (shallowSteps / shallowTime); }
};

// One round: every stride-th column of both images, in blocks taking turns.
Round timeRound(const DeepView &view, const ShallowBenchView &s, std::int32_t limit, int stride)
{
    const long double left = s.left, top = s.top;
    const double dx = static_cast<double>(static_cast<long double>(s.right) - left);
    const double dy = static_cast<double>(static_cast<long double>(s.bottom) - top);
    DeepColumnEscaper deep;
    ColumnEscaper shallow;
    Round round;
    for (int block = 0; block < kImageSize; block += kBlockColumns) {
        const int end = std::min(block + kBlockColumns, kImageSize);
        double start = threadSeconds();
        for (int x = block; x < end; x += stride) {
            deep.start(view, x, 0, limit);
            while (!deep.finished())
                deep.advance(Escape::kSliceSteps);
            round.deepSteps += deep.stepsRun();
            ++round.columns;
        }
        round.deepTime += threadSeconds() - start;
        start = threadSeconds();
        for (int x = block; x < end; x += stride) {
            shallow.start(Escape::column(x, dx, dy, s.left, s.top), 0, limit);
            while (!shallow.finished())
                shallow.advance(Escape::kSliceSteps);
            round.shallowSteps += shallow.stepsRun();
        }
        round.shallowTime += threadSeconds() - start;
    }
    return round;
}

void benchView(const DeepBenchView &v, int stride, int rounds)
{
    const mpfr_prec_t bits = v.cornerBits;
    const double start = threadSeconds();
    DeepView view(number(v.left, bits), number(v.right, bits), number(v.top, bits), number(v.bottom, bits),
                  v.limit);
    const double setup = threadSeconds() - start;
    const OrbitTimes orbit = computeOrbit(view);
    const ShallowBenchView &shallow = kShallowViews[v.shallow];

    std::vector<Round> times;
    for (int k = 0; k < rounds; ++k)
        times.push_back(timeRound(view, shallow, v.limit, stride));
    std::sort(times.begin(), times.end(),
              [](const Round &a, const Round &b) { return a.ratio() < b.ratio(); });
    const Round &r = times[times.size() / 2];
    const double pixels = static_cast<double>(r.columns) * kImageSize;
    const double wholeImage = r.deepTime * kImageSize / r.columns;
    const double orbitShare = (setup + orbit.total) / (setup + orbit.total + wholeImage);
    std::printf("%-22s %5ld %6d %7.1f %-15s %7.1f %8.1f %8.1f %6.2f %6.1f%% %7.2f %7.1f %7.1f\n", v.name,
                static_cast<long>(view.precision()), view.orbit().lastIndex(), r.deepSteps / pixels,
                shallow.name, r.shallowSteps / pixels, r.deepSteps / r.deepTime / 1e6,
                r.shallowSteps / r.shallowTime / 1e6, r.ratio(), 100 * orbitShare, 1e3 * orbit.longestSlice,
                static_cast<double>(view.orbit().storedBytes()) / (1 << 20), peakMebibytes());
}

struct CertainFigures {
    double fastTime = 0, portableTime = 0, redoneTime = 0;
    std::uint64_t fastSteps = 0, portableSteps = 0;
    int pixels = 0, redone = 0, tied = 0, fastRedone = 0;
};

void benchCertainty(const DeepBenchView &v, int stride)
{
    const mpfr_prec_t bits = v.cornerBits;
    DeepView view(number(v.left, bits), number(v.right, bits), number(v.top, bits), number(v.bottom, bits),
                  v.limit);
    computeOrbit(view);
    CertainFigures f;
    DeepColumnEscaper fast, portable;
    portable.setPath(DeepColumnEscaper::Path::Portable);
    for (int x = stride / 2; x < kImageSize; x += stride) {
        double start = threadSeconds();
        fast.start(view, x, 0, v.limit);
        while (!fast.finished())
            fast.advance(Escape::kSliceSteps);
        f.fastTime += threadSeconds() - start;
        f.fastSteps += fast.stepsRun();
        f.fastRedone += fast.pixelsRedone();
        // One pixel at a time, so that the redone ones can be timed.
        for (int y = 0; y < kImageSize; ++y) {
            start = threadSeconds();
            portable.start(view, x, 0, v.limit, y, 1);
            while (!portable.finished())
                portable.advance(Escape::kSliceSteps);
            const double time = threadSeconds() - start;
            f.portableTime += time;
            ++f.pixels;
            if (portable.pixelsRedone() > 0) {
                ++f.redone;
                f.tied += portable.pixelsTied();
                f.redoneTime += time;
            } else {
                f.portableSteps += portable.stepsRun();
            }
        }
    }
    const double certainTime = f.portableTime - f.redoneTime;
    std::printf("%-22s %5ld %8d %8.1f %8.1f %6.2f %6.3f%% %8.3f %6.1f%% %5d %6.3f%%\n", v.name,
                static_cast<long>(view.precision()), f.pixels, f.portableSteps / certainTime / 1e6,
                f.fastSteps / f.fastTime / 1e6, (f.portableSteps / certainTime) / (f.fastSteps / f.fastTime),
                100.0 * f.redone / f.pixels, f.redoneTime, 100 * f.redoneTime / f.portableTime, f.tied,
                100.0 * f.fastRedone / f.pixels);
}

// Beside the seahorse valley's Misiurewicz point of preperiod 23 and period
// 2, 1e-20 wide; and the minibrot of period 95 of kViews, its
// neighbourhood at the limits where its interior is the most of the work.
const DeepBenchView kSeahorse20 = {"seahorse point, 1e-20",
                                   "-0.77661059259970185656454",
                                   "-0.77661059259970185655454",
                                   "0.13460896167502816605173",
                                   "0.13460896167502816606173",
                                   120,
                                   17000,
                                   1,
                                   1};

struct SkipRow {
    const DeepBenchView *view;
    std::int32_t limit;
};

// The views of the skipping tables; the radii sweep leaves out the last,
// which would about double its time.
const SkipRow kSkipRows[] = {{&kSeahorse20, 17000}, {&kChaoticView, 7900}, {&kViews[4], 12150},
                             {&kViews[4], 200000},  {&kViews[1], 100000},  {&kViews[4], 1000000}};

struct SkipFigures {
    double time[2] = {0, 0};
    std::uint64_t run[2] = {0, 0}, skipped = 0;
    int redone[2] = {0, 0}, differing = 0, pixels = 0, columns = 0;
};

// Runs column x whole; returns the thread's processor time it took.
double timeColumn(DeepColumnEscaper &escaper, const DeepView &view, int x, std::int32_t limit)
{
    const double start = threadSeconds();
    escaper.start(view, x, 0, limit);
    while (!escaper.finished())
        escaper.advance(Escape::kSliceSteps);
    return threadSeconds() - start;
}

void benchSkipping(const DeepBenchView &v, std::int32_t limit, int stride)
{
    const mpfr_prec_t bits = v.cornerBits;
    DeepView view(number(v.left, bits), number(v.right, bits), number(v.top, bits), number(v.bottom, bits),
                  limit);
    const OrbitTimes orbit = computeOrbit(view);
    SkipTable table(view);
    double tableTime = 0, longestSlice = 0;
    for (bool done = false; !done;) {
        const double start = threadSeconds();
        done = table.advance(view.orbitSliceSteps());
        const double slice = threadSeconds() - start;
        tableTime += slice;
        longestSlice = std::max(longestSlice, slice);
    }
    SkipFigures f;
    DeepColumnEscaper escapers[2];
    for (DeepColumnEscaper &escaper : escapers)
        escaper.setPath(DeepColumnEscaper::Path::Portable);
    escapers[1].setSkipTable(&table);
    std::vector<std::int32_t> steps(kImageSize);
    for (int block = 0; block < kImageSize; block += kBlockColumns * stride / 4)
        for (int x = block + stride / 2; x < std::min(kImageSize, block + kBlockColumns * stride / 4);
             x += stride) {
            for (int k = 0; k < 2; ++k) {
                DeepColumnEscaper &escaper = escapers[k];
                f.time[k] += timeColumn(escaper, view, x, limit);
                f.run[k] += escaper.stepsRun();
                f.redone[k] += escaper.pixelsRedone();
                for (int y = 0; y < kImageSize; ++y) {
                    if (k == 0)
                        steps[static_cast<std::size_t>(y)] = escaper.step(y);
                    else
                        f.differing += steps[static_cast<std::size_t>(y)] != escaper.step(y);
                }
            }
            f.skipped += escapers[1].stepsSkipped();
            f.pixels += kImageSize;
            ++f.columns;
        }
    const double scale = static_cast<double>(kImageSize) / f.columns;
    std::printf("%-22s %7d %7d %7.2f %7.2f %6.2f %6.1f%% %6.3f%% %6.3f%% %5d %7.1f %6.2f %6.1f %6.1f %6.1f\n",
                v.name, limit, view.orbit().lastIndex(), f.time[0] * scale, f.time[1] * scale,
                f.time[0] / f.time[1], 100.0 * static_cast<double>(f.skipped) / static_cast<double>(f.run[0]),
                100.0 * f.redone[0] / f.pixels, 100.0 * f.redone[1] / f.pixels, f.differing, 1e3 * tableTime,
                1e3 * longestSlice, 1e3 * orbit.total, static_cast<double>(table.storedBytes()) / (1 << 20),
                static_cast<double>(view.orbit().storedBytes()) / (1 << 20));
}

void benchSkippingTable(bool quick)
{
    std::printf("\n%-22s %7s %7s %7s %7s %6s %7s %7s %7s %5s %7s %6s %6s %6s %6s\n", "skipping (portable)",
                "limit", "orbit", "off s", "on s", "ratio", "skipped", "redo", "redo", "diff", "table",
                "slice", "orbit", "table", "orbit");
    std::printf("%-22s %7s %7s %7s %7s %6s %7s %7s %7s %5s %7s %6s %6s %6s %6s\n", "", "", "steps", "", "",
                "", "", "off", "on", "", "ms", "ms", "ms", "MiB", "MiB");
    for (const SkipRow &row : kSkipRows)
        benchSkipping(*row.view, row.limit, quick ? 32 : 8);
}

// One setting of the table's constants in the sweep, and what it gave.
struct RadiiSetting {
    RadiiSetting(const DeepView &view, long double smallness_, long double errorShare_)
        : smallness(smallness_), errorShare(errorShare_), table(view, smallness_, errorShare_)
    {
    }

    long double smallness, errorShare;
    SkipTable table;
    DeepColumnEscaper escaper;
    double tableTime = 0, time = 0;
    std::uint64_t skipped = 0;
    int redone = 0, differing = 0;
};

void benchRadii(const DeepBenchView &v, std::int32_t limit, int stride)
{
    const mpfr_prec_t bits = v.cornerBits;
    DeepView view(number(v.left, bits), number(v.right, bits), number(v.top, bits), number(v.bottom, bits),
                  limit);
    computeOrbit(view);
    const long double smallnesses[] = {0x1p-56L, 0x1p-48L, 0x1p-40L, 0x1p-32L, 0x1p-24L, 0x1p-16L, 0x1p-8L};
    const long double errorShares[] = {0.125L, 0.25L, 0.5L, 2, 8};
    // Held in place: each escaper points at its own setting's table.
    std::vector<std::unique_ptr<RadiiSetting>> settings;
    for (const long double smallness : smallnesses)
        for (const long double errorShare : errorShares) {
            const double start = threadSeconds();
            auto setting = std::make_unique<RadiiSetting>(view, smallness, errorShare);
            while (!setting->table.advance(view.orbitSliceSteps())) {
            }
            setting->tableTime = threadSeconds() - start;
            setting->escaper.setPath(DeepColumnEscaper::Path::Portable);
            setting->escaper.setSkipTable(&setting->table);
            settings.push_back(std::move(setting));
        }
    DeepColumnEscaper plain;
    plain.setPath(DeepColumnEscaper::Path::Portable);
    double plainTime = 0;
    std::uint64_t plainRun = 0;
    int plainRedone = 0, columns = 0;
    std::vector<std::int32_t> steps(kImageSize);
    for (int x = stride / 2; x < kImageSize; x += stride) {
        plainTime += timeColumn(plain, view, x, limit);
        plainRun += plain.stepsRun();
        plainRedone += plain.pixelsRedone();
        for (int y = 0; y < kImageSize; ++y)
            steps[static_cast<std::size_t>(y)] = plain.step(y);
        for (const std::unique_ptr<RadiiSetting> &s : settings) {
            s->time += timeColumn(s->escaper, view, x, limit);
            s->skipped += s->escaper.stepsSkipped();
            s->redone += s->escaper.pixelsRedone();
            for (int y = 0; y < kImageSize; ++y)
                s->differing += steps[static_cast<std::size_t>(y)] != s->escaper.step(y);
        }
        ++columns;
    }
    const double scale = static_cast<double>(kImageSize) / columns;
    const double pixels = static_cast<double>(columns) * kImageSize;
    std::printf("%-22s %7d  no jumps: %7.2f s, redo %6.3f%%\n", v.name, limit, plainTime * scale,
                100.0 * plainRedone / pixels);
    for (const std::unique_ptr<RadiiSetting> &s : settings)
        std::printf("%-22s %7d 2^%-4d %6.3f %7.2f %6.2f %6.1f%% %6.3f%% %5d %7.1f %6.2f\n", "", limit,
                    std::ilogb(s->smallness), static_cast<double>(s->errorShare), s->time * scale,
                    plainTime / s->time,
                    100.0 * static_cast<double>(s->skipped) / static_cast<double>(plainRun),
                    100.0 * s->redone / pixels, s->differing, 1e3 * s->tableTime,
                    static_cast<double>(s->table.storedBytes()) / (1 << 20));
    std::fflush(stdout);
}

void benchRadiiTable(bool quick)
{
    std::printf("\n%-22s %7s %6s %6s %7s %6s %7s %7s %5s %7s %6s\n", "radii (portable)", "limit", "small",
                "share", "on s", "ratio", "skipped", "redo", "diff", "table", "table");
    std::printf("%-22s %7s %6s %6s %7s %6s %7s %7s %5s %7s %6s\n", "", "", "", "", "", "", "", "", "", "ms",
                "MiB");
    for (const SkipRow &row : std::span(kSkipRows).first(std::size(kSkipRows) - 1))
        benchRadii(*row.view, row.limit, quick ? 48 : 16);
}

// The fast path with and without the interior proof (DeepInteriorProof.h)
// on the minibrot of period 95, every stride-th column, in blocks of
// columns taking turns: the whole image's time each way (scaled up to 600
// columns), their ratio, the pixels that do not escape, the share of them
// proved, and the pixels whose steps differ (none may).
void benchInterior(const DeepBenchView &v, std::int32_t limit, int stride)
{
    const mpfr_prec_t bits = v.cornerBits;
    DeepView view(number(v.left, bits), number(v.right, bits), number(v.top, bits), number(v.bottom, bits),
                  limit);
    computeOrbit(view);
    double time[2] = {0, 0};
    int inside = 0, proved = 0, differing = 0, columns = 0;
    DeepColumnEscaper escapers[2];
    escapers[0].setInteriorProof(false);
    std::vector<std::int32_t> steps(kImageSize);
    for (int x = stride / 2; x < kImageSize; x += stride) {
        for (int k = 0; k < 2; ++k) {
            DeepColumnEscaper &escaper = escapers[k];
            time[k] += timeColumn(escaper, view, x, limit);
            for (int y = 0; y < kImageSize; ++y) {
                if (k == 0) {
                    steps[static_cast<std::size_t>(y)] = escaper.step(y);
                    inside += escaper.step(y) == Escape::kNoEscape;
                } else {
                    differing += steps[static_cast<std::size_t>(y)] != escaper.step(y);
                }
            }
        }
        proved += escapers[1].pixelsProved();
        ++columns;
    }
    const double scale = static_cast<double>(kImageSize) / columns;
    std::printf("%-22s %8d %8.2f %8.2f %6.2f %7d %6.1f%% %5d\n", v.name, limit, time[0] * scale,
                time[1] * scale, time[0] / time[1], inside, inside ? 100.0 * proved / inside : 0.0,
                differing);
}

void benchInteriorTable(bool quick)
{
    std::printf("\n%-22s %8s %8s %8s %6s %7s %7s %5s\n", "interior proof (fast)", "limit", "off s", "on s",
                "ratio", "inside", "proved", "diff");
    for (const std::int32_t limit : {12150, 200000, 1000000})
        benchInterior(kViews[4], limit, quick ? 48 : 16);
}

// What the bench takes from a render: the steps of its pixels, the
// counts the columns hand on, and its wall-clock time.
class BenchHooks : public RenderHooks {
public:
    explicit BenchHooks(int side) : m_side(side), colours(static_cast<std::size_t>(side) * side) {}

    Pace pace(int, int) override { return {}; }
    void pixelsReady(int x, int firstRow, int rows, const Rgb *c) override
    {
        for (int k = 0; k < rows; ++k)
            colours[static_cast<std::size_t>((firstRow + k) * m_side + x)] =
                c[k].r << 16 | c[k].g << 8 | c[k].b;
    }
    void deepColumnRedone(int, const RedoCount &count) override { counted += count; }

    int m_side;
    std::vector<std::int32_t> colours;
    RedoCount counted;
};

struct EngineRow {
    const DeepBenchView *view;
    std::int32_t limit;
    int side; // of the picture rendered
};

struct EngineRun {
    double seconds = 0;
    RedoCount counted;
    std::vector<std::int32_t> colours;
};

EngineRun renderThrough(RenderWorkers &workers, const ParsedView &view, int side, bool skipping)
{
    RenderSettings settings{side, side, side};
    settings.deepSkipping = skipping;
    BenchHooks hooks(side);
    const auto start = std::chrono::steady_clock::now();
    render(workers, view, settings, hooks);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), hooks.counted, std::move(hooks.colours)};
}

// The steps the pixels of every 8th column run without jumps, and those
// they skip with them on the fast path, by the escapers.
struct SampledSteps {
    double run = 0, skipped = 0;
    int columns = 0;
};

SampledSteps stepsWithAndWithout(const DeepView &view, const SkipTable &table, std::int32_t limit)
{
    SampledSteps steps;
    DeepColumnEscaper plain, jumping;
    jumping.setSkipTable(&table);
    for (int x = 4; x < view.width(); x += 8) {
        plain.start(view, x, 0, limit);
        plain.advance(UINT64_MAX);
        jumping.start(view, x, 0, limit);
        jumping.advance(UINT64_MAX);
        steps.run += static_cast<double>(plain.stepsRun());
        steps.skipped += static_cast<double>(jumping.stepsSkipped());
        ++steps.columns;
    }
    return steps;
}

void benchEngineRow(const EngineRow &row, RenderWorkers (&workers)[2])
{
    const DeepBenchView &v = *row.view;
    ViewFields fields;
    fields.coordinates = {v.left, v.right, v.top, v.bottom};
    fields.limit = row.limit;
    const ParsedView parsed = parseView(fields);
    const ParsedView::DeepCorners &c = *parsed.deep;
    DeepView view(c.left, c.right, c.top, c.bottom, row.limit, ReferenceOrbit::kMaxStoredSteps, row.side,
                  row.side);
    computeOrbit(view);
    SkipTable table(view);
    const double start = threadSeconds();
    while (!table.advance(DeepView::kOrbitSliceSteps)) {
    }
    const double tableTime = threadSeconds() - start;
    const SampledSteps sampled = stepsWithAndWithout(view, table, row.limit);
    const double allRun = sampled.run * view.width() / sampled.columns;
    const double scale = static_cast<double>(kImageSize) * kImageSize / (row.side * row.side);
    const double pixels = static_cast<double>(row.side) * row.side;
    for (RenderWorkers &pool : workers) {
        const EngineRun off = renderThrough(pool, parsed, row.side, false);
        const EngineRun on = renderThrough(pool, parsed, row.side, true);
        int differing = 0;
        for (std::size_t k = 0; k < off.colours.size(); ++k)
            differing += off.colours[k] != on.colours[k];
        std::printf(
            "%-22s %8d %4d %2u %8.2f %8.2f %6.2f %6.1f%% %6.1f%% %6.3f%% %6.3f%% %5d %7.1f %6.2f %6.2f\n",
            v.name, row.limit, row.side, pool.threads(), off.seconds * scale, on.seconds * scale,
            off.seconds / on.seconds, 100.0 * sampled.skipped / sampled.run,
            100.0 * static_cast<double>(on.counted.stepsSkipped) / allRun,
            100.0 * static_cast<double>(off.counted.redone) / pixels,
            100.0 * static_cast<double>(on.counted.redone) / pixels, differing, 1e3 * tableTime,
            static_cast<double>(table.storedBytes()) / (1 << 20),
            static_cast<double>(view.orbit().storedBytes()) / (1 << 20));
        std::fflush(stdout);
    }
}

void benchEngineTable(bool quick)
{
    setDecimalSeparator(".");
    RenderWorkers workers[2] = {RenderWorkers(8), RenderWorkers(1)};
    std::printf("\n%-22s %8s %4s %2s %8s %8s %6s %7s %7s %7s %7s %5s %7s %6s %6s\n",
                "skipping (engine, fast)", "limit", "side", "th", "off s", "on s", "ratio", "skipped",
                "skipped", "redo", "redo", "diff", "table", "table", "orbit");
    std::printf("%-22s %8s %4s %2s %8s %8s %6s %7s %7s %7s %7s %5s %7s %6s %6s\n", "", "", "", "", "", "", "",
                "cols", "all", "off", "on", "", "ms", "MiB", "MiB");
    const DeepBenchView &minibrot = kViews[4];
    const int q = quick ? 2 : 1;
    const EngineRow rows[] = {{&kSeahorse20, 17000, 600 / q}, {&kChaoticView, 7900, 600 / q},
                              {&minibrot, 12150, 600 / q},    {&minibrot, 200000, 200 / q},
                              {&kViews[1], 100000, 600 / q},  {&minibrot, 1000000, 80 / q}};
    for (const EngineRow &row : rows)
        benchEngineRow(row, workers);
}

// A view at c = i about 7.6e-4001 wide: the orbit's slices at 13,400 bits.
void benchDeepestOrbit()
{
    const int exponent = 13292;
    const std::string one = "1" + std::string(exponent / 4 - 1, '0');
    const std::string top = "0x" + std::string(exponent / 4 - 1, 'f') + "9p-" + std::to_string(exponent);
    const std::string bottom = "0x" + one + "9p-" + std::to_string(exponent);
    MpfrValue left(13300), right(13300), t(13300), b(13300);
    mpfr_set_str(left.get(), ("-0x5p-" + std::to_string(exponent)).c_str(), 0, MPFR_RNDN);
    mpfr_set_str(right.get(), ("0xbp-" + std::to_string(exponent)).c_str(), 0, MPFR_RNDN);
    mpfr_set_str(t.get(), top.c_str(), 0, MPFR_RNDN);
    mpfr_set_str(b.get(), bottom.c_str(), 0, MPFR_RNDN);
    DeepView view(left, right, t, b, 12000);
    const OrbitTimes orbit = computeOrbit(view);
    std::printf("\nc = i, 7.6e-4001: %ld bits, %d orbit steps in %.2f s, %llu steps a slice, longest slice "
                "%.2f ms\n",
                static_cast<long>(view.precision()), view.orbit().lastIndex(), orbit.total,
                static_cast<unsigned long long>(view.orbitSliceSteps()), 1e3 * orbit.longestSlice);
}

void benchKernels(bool quick)
{
    std::printf("%-22s %5s %6s %7s %-15s %7s %8s %8s %6s %7s %7s %7s %7s\n", "deep view", "bits", "orbit",
                "steps", "shallow view", "steps", "deep M/s", "shlw M/s", "ratio", "orbit", "slice", "orbit",
                "peak");
    std::printf("%-22s %5s %6s %7s %-15s %7s %8s %8s %6s %7s %7s %7s %7s\n", "", "", "steps", "/pixel", "",
                "/pixel", "", "", "", "share", "ms", "MiB", "MiB");
    for (const DeepBenchView &view : kViews)
        benchView(view, quick ? 4 * view.columnStride : view.columnStride, quick ? 1 : 3);
    benchDeepestOrbit();
}

} // namespace

int main(int argc, char **argv)
{
    bool quick = false, certainOnly = false, skippingOnly = false, radiiOnly = false, interiorOnly = false,
         engineOnly = false;
    for (int k = 1; k < argc; ++k) {
        quick |= std::strcmp(argv[k], "--quick") == 0;
        certainOnly |= std::strcmp(argv[k], "--certain") == 0;
        skippingOnly |= std::strcmp(argv[k], "--skipping") == 0;
        radiiOnly |= std::strcmp(argv[k], "--radii") == 0;
        interiorOnly |= std::strcmp(argv[k], "--interior") == 0;
        engineOnly |= std::strcmp(argv[k], "--engine") == 0;
    }
    X87Mode::setExtendedRoundToNearest();
    if (engineOnly) {
        std::printf("%s, %u threads here\n", processorName().c_str(), std::thread::hardware_concurrency());
        benchEngineTable(quick);
        return 0;
    }
    std::printf("%s, one thread\n\n", processorName().c_str());
    if (interiorOnly) {
        benchInteriorTable(quick);
        return 0;
    }
    if (radiiOnly) {
        benchRadiiTable(quick);
        return 0;
    }
    if (skippingOnly) {
        benchSkippingTable(quick);
        return 0;
    }
    if (!certainOnly)
        benchKernels(quick);
    std::printf("\n%-22s %5s %8s %8s %8s %6s %7s %8s %7s %5s %7s\n", "portable path", "bits", "pixels",
                "port M/s", "fast M/s", "ratio", "redone", "redone s", "share", "ties", "x87 red");
    for (const DeepBenchView &view : kViews)
        benchCertainty(view, quick ? 32 : 8);
    benchCertainty(kChaoticView, quick ? 32 : 8);
    if (!certainOnly) {
        benchSkippingTable(quick);
        benchInteriorTable(quick);
    }
    return 0;
}
