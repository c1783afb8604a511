// What the window costs on top of the arithmetic: a whole render through
// the real window's render (progressive display and event processing included)
// on one thread against the escape kernel alone on the same view; the whole
// render with 1, 2, ... threads up to the hardware's (QUELVORA_THREADS); the
// longest time the window goes without processing events; on views mostly
// inside the set, the whole render on all threads against the plain loop on
// one and the kernel with its interior proof against the kernel without;
// how often a render allocates; and the memory the program holds. And the
// window's render against the render engine's own on one thread and on all.
//
// Usage: RenderBench [--rounds N] [--quick] [--display-only] [--threads-only]
//                    [--engine-only]
#include "BenchFigures.h"
#include "Bitmap.h"
#include "MainWindow.h"
#include "ReferenceRender.h"
#include "WindowControls.h"
#include "engine/RenderEngine.h"
#include "engine/RenderWorkers.h"
#include "engine/ThreadCount.h"
#include "kernel/ColumnEscaper.h"
#include "text/DecimalSeparator.h"
#include "view/ParsedView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <thread>
#include <vector>

// Every allocation of the process, Qt's included, is counted here.
namespace {
std::atomic<std::uint64_t> allocationCount{0};
} // namespace

void *operator new(std::size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using BenchFigures::median;

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct View {
    const char *name;
    const char *left, *right, *top, *bottom;
    int limit;
};

void setView(MainWindow &form, const View &view)
{
    const WindowControls ui(form);
    ui.leftField->setText(QString::fromLatin1(view.left));
    ui.rightField->setText(QString::fromLatin1(view.right));
    ui.topField->setText(QString::fromLatin1(view.top));
    ui.bottomField->setText(QString::fromLatin1(view.bottom));
    ui.limitField->setValue(view.limit);
}

// The escape steps of every pixel and nothing else.
Clock::duration kernelOnly(const View &view)
{
    const long double left = std::strtold(view.left, nullptr), right = std::strtold(view.right, nullptr);
    const long double top = std::strtold(view.top, nullptr), bottom = std::strtold(view.bottom, nullptr);
    const double dx = static_cast<double>(right - left), dy = static_cast<double>(bottom - top);
    const auto start = Clock::now();
    ColumnEscaper escaper;
    std::uint64_t sink = 0;
    for (int x = 0; x < kImageSize; ++x) {
        escaper.start(Escape::column(x, dx, dy, static_cast<double>(left), static_cast<double>(top)), 0,
                      view.limit);
        while (!escaper.finished())
            escaper.advance(Escape::kSliceSteps);
        sink += static_cast<std::uint64_t>(escaper.step(300));
    }
    const auto elapsed = Clock::now() - start;
    if (sink == 42)
        std::puts("");
    return elapsed;
}

// The escape kernel alone, the columns dealt out to n plain threads: what
// n threads can gain on this machine now, without a window.
Clock::duration kernelOnThreads(const View &view, unsigned n, bool interiorProof = true)
{
    const long double left = std::strtold(view.left, nullptr), right = std::strtold(view.right, nullptr);
    const long double top = std::strtold(view.top, nullptr), bottom = std::strtold(view.bottom, nullptr);
    const double dx = static_cast<double>(right - left), dy = static_cast<double>(bottom - top);
    std::atomic<std::uint64_t> sink{0};
    const auto work = [&](unsigned first) {
        ColumnEscaper escaper;
        escaper.setInteriorProof(interiorProof);
        for (int x = static_cast<int>(first); x < kImageSize; x += static_cast<int>(n)) {
            escaper.start(Escape::column(x, dx, dy, static_cast<double>(left), static_cast<double>(top)), 0,
                          view.limit);
            escaper.advance(UINT64_MAX);
            sink += static_cast<std::uint64_t>(escaper.step(300));
        }
    };
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (unsigned k = 1; k < n; ++k)
        threads.emplace_back(work, k);
    work(0);
    for (std::thread &thread : threads)
        thread.join();
    const auto elapsed = Clock::now() - start;
    if (sink == 42)
        std::puts("");
    return elapsed;
}

// The plain loop of the tests on one thread, every pixel: the yardstick.
Clock::duration plainLoop(const View &view)
{
    const ReferenceGrid grid =
        referenceGridOf(std::strtold(view.left, nullptr), std::strtold(view.right, nullptr),
                        std::strtold(view.top, nullptr), std::strtold(view.bottom, nullptr));
    std::vector<std::int32_t> steps(kImageSize);
    std::uint64_t sink = 0;
    const auto start = Clock::now();
    for (int x = 0; x < kImageSize; ++x) {
        referenceColumn(grid, x, view.limit, steps.data());
        sink += static_cast<std::uint64_t>(steps[300]);
    }
    const auto elapsed = Clock::now() - start;
    if (sink == 42)
        std::puts("");
    return elapsed;
}

// Share of the view's pixels that never escape.
double insideShare(const View &view)
{
    const long double left = std::strtold(view.left, nullptr), right = std::strtold(view.right, nullptr);
    const long double top = std::strtold(view.top, nullptr), bottom = std::strtold(view.bottom, nullptr);
    const double dx = static_cast<double>(right - left), dy = static_cast<double>(bottom - top);
    ColumnEscaper escaper;
    int inside = 0;
    for (int x = 0; x < kImageSize; ++x) {
        escaper.start(Escape::column(x, dx, dy, static_cast<double>(left), static_cast<double>(top)), 0,
                      view.limit);
        escaper.advance(UINT64_MAX);
        for (int y = 0; y < kImageSize; ++y)
            inside += escaper.step(y) == Escape::kNoEscape;
    }
    return static_cast<double>(inside) / (kImageSize * kImageSize);
}

// The next render computes on this many threads.
void useThreads(MainWindow &form, unsigned threads)
{
    qputenv("QUELVORA_THREADS", QByteArray::number(threads));
    form.stopRenderWorkers();
}

Clock::duration wholeRender(MainWindow &form)
{
    const auto start = Clock::now();
    form.render();
    return Clock::now() - start;
}

// Renders with a 1 ms timer running: its ticks can only come when the
// render processes events, so the longest time between two ticks is the
// longest the window went unanswered.
double longestGapMs(MainWindow &form, int abandonAfterMs)
{
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    QTimer::singleShot(abandonAfterMs, [&form] { form.abandonRender(); });
    ticker.start();
    last = Clock::now();
    form.render();
    ticker.stop();
    return seconds(longest) * 1000;
}

Clock::duration threadCpuTime(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

struct RenderFigures {
    double ms = 0;       // wall-clock time of the whole render
    double cpuMs = 0;    // processor time of all the process's threads
    double gapMs = 0;    // longest wall-clock time without event processing
    double cpuGapMs = 0; // the same in the window thread's own processor time
};

// A whole render, and the longest time in it without event processing
// (measured as longestGapMs does). On a machine whose cores are busy with
// other work the window thread waits for a core too, which the wall-clock
// gap counts and the window thread's processor time does not.
RenderFigures measuredRender(MainWindow &form)
{
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    Clock::time_point last = Clock::now();
    Clock::duration lastCpu = threadCpuTime(CLOCK_THREAD_CPUTIME_ID);
    Clock::duration longest{}, longestCpu{};
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const auto cpu = threadCpuTime(CLOCK_THREAD_CPUTIME_ID);
        longest = std::max(longest, now - last);
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    });
    ticker.start();
    const auto cpuStart = threadCpuTime(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = Clock::now();
    last = start;
    lastCpu = threadCpuTime(CLOCK_THREAD_CPUTIME_ID);
    form.render();
    const auto end = Clock::now();
    ticker.stop();
    RenderFigures figures;
    figures.ms = seconds(end - start) * 1000;
    figures.cpuMs = seconds(threadCpuTime(CLOCK_PROCESS_CPUTIME_ID) - cpuStart) * 1000;
    figures.gapMs = seconds(std::max(longest, end - last)) * 1000;
    figures.cpuGapMs = seconds(longestCpu) * 1000;
    return figures;
}

// The engine with a front-end that only keeps the pixels: what any
// front-end pays, whatever it then does with them.
class PictureOnlyHooks : public RenderHooks {
public:
    Pace pace(int, int) override { return {}; }
    void pixelsReady(int x, int firstRow, int rows, const Rgb *colours) override
    {
        std::copy(colours, colours + rows,
                  m_pixels.begin() + static_cast<std::ptrdiff_t>(x) * kImageSize + firstRow);
    }

private:
    std::vector<Rgb> m_pixels = std::vector<Rgb>(static_cast<std::size_t>(kImageSize) * kImageSize);
};

struct RenderTime {
    double ms = 0;    // wall clock
    double cpuMs = 0; // processor time of all the process's threads
};

template <typename Render> RenderTime timed(Render &&render)
{
    const auto cpuStart = threadCpuTime(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = Clock::now();
    render();
    const auto end = Clock::now();
    return {seconds(end - start) * 1000, seconds(threadCpuTime(CLOCK_PROCESS_CPUTIME_ID) - cpuStart) * 1000};
}

// The window's render on n threads, its workers started before the clock
// runs, as the engine's are.
RenderTime windowRender(MainWindow &form, unsigned threads)
{
    useThreads(form, threads);
    form.renderWorkers();
    return timed([&form] { form.render(); });
}

// The engine's render of the same fields on n fresh threads, their reading
// included, as the window's render reads its fields, and with the window's
// settings (one band of the whole height, a pace at least every 15 ms), so
// that only what the window does with the pixels and its events differs.
RenderTime engineRender(const ViewFields &fields, unsigned threads)
{
    RenderWorkers workers(threads);
    PictureOnlyHooks hooks;
    return timed([&] { render(workers, parseView(fields), RenderSettings{}, hooks); });
}

// What the window's display and event processing cost once every core
// computes: its render against the engine's own, on one thread and on
// all, side by side.
void windowAgainstEngine(MainWindow &form, unsigned hardwareThreads, int rounds)
{
    // Seahorse valley, 1e-12 wide: every third pixel of every third row
    // counted, 2.3 % are inside the set and all the others escape after
    // 2,000 to 3,000 steps (2,124 on average), so the arithmetic dominates
    // and the columns take about as long as each other.
    const View view = {"seahorse valley 1e-12", "-0.743643887037651", "-0.743643887036651",
                       "0.13182590420483",      "0.13182590420583",   3000};
    setView(form, view);
    const ViewFields fields = form.viewFields();
    std::vector<unsigned> counts{1};
    if (hardwareThreads > 1)
        counts.push_back(hardwareThreads);
    const std::size_t sides = counts.size();
    std::vector<std::vector<double>> windowMs(sides), engineMs(sides), windowCpu(sides), engineCpu(sides),
        ratios(sides);
    std::vector<double> windowScaling, engineScaling;

    windowRender(form, counts.back()); // warm up
    engineRender(fields, counts.back());
    for (int round = 0; round < rounds; ++round) {
        std::vector<RenderTime> window(sides), engine(sides);
        // The four renders of a round in an order that turns from round to
        // round: none always runs first, or always after the same one.
        for (std::size_t turn = 0; turn < 2 * sides; ++turn) {
            const std::size_t which = (turn + static_cast<std::size_t>(round)) % (2 * sides);
            const std::size_t side = which / 2;
            if (which % 2 == 0)
                window[side] = windowRender(form, counts[side]);
            else
                engine[side] = engineRender(fields, counts[side]);
        }
        for (std::size_t side = 0; side < sides; ++side) {
            windowMs[side].push_back(window[side].ms);
            engineMs[side].push_back(engine[side].ms);
            windowCpu[side].push_back(window[side].cpuMs);
            engineCpu[side].push_back(engine[side].cpuMs);
            ratios[side].push_back(window[side].ms / engine[side].ms);
        }
        windowScaling.push_back(window.front().ms / window.back().ms);
        engineScaling.push_back(engine.front().ms / engine.back().ms);
    }

    std::printf("\nWindow against the engine alone: %s, limit %d, %d x %d, on %s, %u hardware threads, "
                "median of %d rounds\n",
                view.name, view.limit, kImageSize, kImageSize, BenchFigures::processorName().c_str(),
                hardwareThreads, rounds);
    std::printf("  %7s %10s %10s %14s %14s %14s\n", "threads", "window ms", "engine ms", "window/engine",
                "window cpu ms", "engine cpu ms");
    for (std::size_t side = 0; side < sides; ++side)
        std::printf("  %7u %10.1f %10.1f %14.3f %14.1f %14.1f\n", counts[side], median(windowMs[side]),
                    median(engineMs[side]), median(ratios[side]), median(windowCpu[side]),
                    median(engineCpu[side]));
    std::printf("  scaling, 1 thread / %u: window %.2fx, engine %.2fx\n", counts.back(),
                median(windowScaling), median(engineScaling));
    std::printf("  (window: MainWindow::render() with QUELVORA_THREADS = n; engine: render() on n threads,\n"
                "  the pixels only copied; cpu: processor time of all threads)\n");
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rounds = 7;
    bool quick = false;
    bool displayOnly = false;
    bool threadsOnly = false;
    bool engineOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--display-only"))
            displayOnly = true;
        else if (!std::strcmp(argv[i], "--threads-only"))
            threadsOnly = true;
        else if (!std::strcmp(argv[i], "--engine-only"))
            engineOnly = true;
    }
    if (quick)
        rounds = 3;

    QApplication application(argc, argv);
    Q_INIT_RESOURCE(quelvora);
    setDecimalSeparator(".");
    MainWindow form;
    form.startupTimer->stop();
    form.show();
    QCoreApplication::processEvents();
    const unsigned hardwareThreads = ThreadCount::hardwareDefault();
    if (engineOnly) {
        windowAgainstEngine(form, hardwareThreads, rounds);
        return 0;
    }

    // The display's cost is the window thread's alone.
    useThreads(form, 1);
    const View displayViews[] = {
        {"default, limit 30", "-2", "0.5", "-1.25", "1.25", 30},
        {"default, limit 256", "-2", "0.5", "-1.25", "1.25", 256},
    };
    std::printf("Display cost: whole render through the window / escape kernel alone "
                "(median of %d paired rounds)\n",
                rounds);
    std::printf("  %-22s %12s %12s %8s\n", "view", "kernel ms", "render ms", "ratio");
    for (const View &view : threadsOnly ? std::span<const View>() : std::span<const View>(displayViews)) {
        setView(form, view);
        form.render(); // warm up
        std::vector<double> ratios, kernelTimes, renderTimes;
        for (int round = 0; round < rounds; ++round) {
            // The order alternates, so that neither side always runs warmer.
            double kernel = 0, render = 0;
            if (round % 2 == 0) {
                kernel = seconds(kernelOnly(view));
                render = seconds(wholeRender(form));
            } else {
                render = seconds(wholeRender(form));
                kernel = seconds(kernelOnly(view));
            }
            kernelTimes.push_back(kernel * 1000);
            renderTimes.push_back(render * 1000);
            ratios.push_back(render / kernel);
        }
        std::printf("  %-22s %12.1f %12.1f %8.3f\n", view.name, median(kernelTimes), median(renderTimes),
                    median(ratios));
    }

    if (displayOnly)
        return 0;
    const long singleThreadPeak = peakResidentKiB();

    // The same renders with more threads: their time against one thread's,
    // measured side by side (the order of the counts alternates from round
    // to round), and the longest time without event processing in them.
    const View threadViews[] = {
        {"default, limit 1000", "-2", "0.5", "-1.25", "1.25", 1000},
        {"zoom 1e-12, limit 3000", "-0.743643887037651", "-0.743643887036651", "0.13182590420483",
         "0.13182590420583", 3000},
        // Just right of the cusp at 0.25 and closer to the axis than the
        // cardioid comes there, nothing belongs to the set, and orbits
        // linger near the cusp for hundreds to thousands of steps.
        {"cusp, no interior, 20000", "0.250001", "0.25001", "-0.0000000003", "0.0000000003", 20000},
    };
    std::printf("\nThreads: whole render through the window with QUELVORA_THREADS = n, median of %d rounds\n",
                rounds);
    std::printf("  %-24s %3s %10s %9s %10s %12s %11s %13s\n", "view", "n", "render ms", "1 / n", "cpu n / 1",
                "gap ms", "ui cpu gap", "kernel 1 / n");
    for (const View &view : threadViews) {
        setView(form, view);
        const unsigned counts = hardwareThreads;
        std::vector<std::vector<double>> times(counts + 1), ratios(counts + 1), cpuRatios(counts + 1),
            kernelRatios(counts + 1);
        std::vector<double> gaps(counts + 1), cpuGaps(counts + 1);
        for (int round = 0; round < rounds; ++round) {
            std::vector<RenderFigures> figures(counts + 1);
            std::vector<double> kernel(counts + 1);
            for (unsigned k = 0; k < counts; ++k) {
                const unsigned n = round % 2 == 0 ? k + 1 : counts - k;
                useThreads(form, n);
                figures[n] = measuredRender(form);
                kernel[n] = seconds(kernelOnThreads(view, n));
                times[n].push_back(figures[n].ms);
                gaps[n] = std::max(gaps[n], figures[n].gapMs);
                cpuGaps[n] = std::max(cpuGaps[n], figures[n].cpuGapMs);
            }
            for (unsigned n = 1; n <= counts; ++n) {
                ratios[n].push_back(figures[1].ms / figures[n].ms);
                cpuRatios[n].push_back(figures[n].cpuMs / figures[1].cpuMs);
                kernelRatios[n].push_back(kernel[1] / kernel[n]);
            }
        }
        for (unsigned n = 1; n <= counts; ++n)
            std::printf("  %-24s %3u %10.1f %9.3f %10.3f %12.2f %11.2f %13.3f\n", n == 1 ? view.name : "", n,
                        median(times[n]), median(ratios[n]), median(cpuRatios[n]), gaps[n], cpuGaps[n],
                        median(kernelRatios[n]));
    }
    std::printf(
        "  (1 / n: one thread's time over n threads'; cpu n / 1: processor time of all threads, n over\n"
        "  one; gap: the longest time without event processing, on the clock and in the window\n"
        "  thread's own processor time; kernel 1 / n: the kernel alone on n plain threads, side by side\n"
        "  with the render: what the machine lets n threads gain at the moment)\n");
    windowAgainstEngine(form, hardwareThreads, rounds);
    // Views mostly inside the set, where the interior proof ends pixels
    // long before their limit. The rounds alternate the order of the four.
    const View interiorViews[] = {
        {"seahorse inside, 1500", "-0.8", "-0.7", "0.05", "0.15", 1500},
        {"cardioid edge, 10000", "0.365", "0.385", "0.2065", "0.2265", 10000},
        {"minibrot p3, 20000", "-1.79", "-1.74", "-0.025", "0.025", 20000},
    };
    useThreads(form, hardwareThreads);
    std::printf("\nInterior views on %s, %u threads, median of %d rounds\n",
                BenchFigures::processorName().c_str(), hardwareThreads, rounds);
    std::printf("  %-24s %7s %9s %10s %12s %14s %15s\n", "view", "inside", "plain ms", "render ms",
                "plain/render", "kernel no/yes", "kernel ms yes");
    for (const View &view : interiorViews) {
        setView(form, view);
        std::vector<double> renderRatios, proofRatios, plainTimes, renderTimes, kernelTimes;
        for (int round = 0; round < rounds; ++round) {
            double plain = 0, render = 0, without = 0, with = 0;
            for (int turn = 0; turn < 4; ++turn) {
                switch ((turn + round) % 4) {
                case 0:
                    plain = seconds(plainLoop(view));
                    break;
                case 1:
                    render = seconds(wholeRender(form));
                    break;
                case 2:
                    without = seconds(kernelOnThreads(view, hardwareThreads, false));
                    break;
                default:
                    with = seconds(kernelOnThreads(view, hardwareThreads, true));
                }
            }
            plainTimes.push_back(plain * 1000);
            renderTimes.push_back(render * 1000);
            kernelTimes.push_back(with * 1000);
            renderRatios.push_back(plain / render);
            proofRatios.push_back(without / with);
        }
        std::printf("  %-24s %6.1f%% %9.0f %10.1f %11.2fx %13.2fx %15.1f\n", view.name,
                    100 * insideShare(view), median(plainTimes), median(renderTimes), median(renderRatios),
                    median(proofRatios), median(kernelTimes));
    }
    std::printf(
        "  (plain: the plain loop on one thread; render: renderView on all threads, the proof on;\n"
        "  kernel no/yes: the kernel alone on all threads without the interior proof over with it)\n");

    if (threadsOnly) {
        std::printf("\nPeak resident memory: %.1f MiB after the renders on one thread, %.1f MiB after those "
                    "on %u\n",
                    singleThreadPeak / 1024.0, peakResidentKiB() / 1024.0, hardwareThreads);
        return 0;
    }

    useThreads(form, hardwareThreads);
    std::printf("\nLongest time without event processing during a render on %u threads (abandoned after a "
                "while)\n",
                hardwareThreads);
    const View gapViews[] = {
        {"cardioid, limit 1e6", "-0.3", "-0.1", "-0.1", "0.1", 1000000},
        // Near the neck at -0.75 orbits take tens of millions of steps to
        // escape, and do not repeat: single pixels take a tenth of a second.
        {"neck at -0.75, limit 2^31-1", "-0.7500001", "-0.7499999", "0.0000001", "0.0000003", 2147483647},
        {"default, limit 30", "-2", "0.5", "-1.25", "1.25", 30},
    };
    for (const View &view : gapViews) {
        setView(form, view);
        const double gap = longestGapMs(form, quick ? 1000 : 3000);
        std::printf("  %-30s %8.2f ms\n", view.name, gap);
    }

    // A render of 300 refreshes and event processings allocates a few
    // times for each refresh that reaches the window system (Qt's paint
    // events), never per column or per pixel.
    {
        const View view = {"default, limit 256", "-2", "0.5", "-1.25", "1.25", 256};
        setView(form, view);
        form.render();
        const std::uint64_t before = allocationCount.load();
        form.render();
        std::printf("\nAllocations (operator new, Qt's included) during one render of the default view at "
                    "256: %llu\n",
                    static_cast<unsigned long long>(allocationCount.load() - before));
    }
    std::printf("\nPeak resident memory: %.1f MiB after the renders on one thread, %.1f MiB after all\n",
                singleThreadPeak / 1024.0, peakResidentKiB() / 1024.0);
    return 0;
}
