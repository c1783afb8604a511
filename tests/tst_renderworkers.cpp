// The compute-ahead engine: whatever the number of threads, the window
// thread takes exactly the escape steps one ColumnEscaper gives on its own,
// also when jobs nest, are abandoned or change their limit on the way; and
// it never waits long for a column. Runs under ThreadSanitizer too, so it
// links nothing but core and uses no Qt object on the workers.

#include "engine/ReferenceSteps.h"
#include "engine/RenderWorkers.h"
#include "engine/ThreadCount.h"
#include "numeric/X87Mode.h"

#include <QTest>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using Clock = RenderWorkers::Clock;
using namespace std::chrono_literals;

using namespace ReferenceSteps;

// Takes pixels from..to (indices in column order) as the window does: a
// column's rows in order, asking again while the next one is not final,
// with a deadline a frame away.
class Taker {
public:
    explicit Taker(RenderWorkers::Job &job) : m_job(job) {}

    Steps steps = Steps(kPixels, -2);

    void take(int from, int to)
    {
        int ready = 0;
        int readyColumn = -1;
        for (int p = from; p < to; ++p) {
            const int x = p / kSize, y = p % kSize;
            if (x != readyColumn) {
                readyColumn = x;
                ready = 0;
            }
            while (ready <= y) {
                const int now = m_job.rowsReady(x, y, Clock::now() + 15ms);
                QVERIFY(now >= ready && now <= kSize);
                ready = now;
            }
            steps[static_cast<std::size_t>(p)] = m_job.step(x, y);
        }
    }

private:
    RenderWorkers::Job &m_job;
};

template <typename Condition> bool waitFor(Condition condition, Clock::duration timeout = 30s)
{
    const auto end = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

int finishedColumns(const RenderWorkers::Job &job)
{
    int n = 0;
    for (int x = 0; x < kSize; ++x)
        n += job.rowsDone(x) == kSize;
    return n;
}

// Restores the test thread's control word however a test ends.
class ControlWordGuard {
public:
    ControlWordGuard() : m_word(X87Mode::controlWord()) {}
    ~ControlWordGuard() { X87Mode::setControlWord(m_word); }
    std::uint16_t saved() const { return m_word; }

private:
    std::uint16_t m_word;
};

} // namespace

class RenderWorkersTest : public QObject {
    Q_OBJECT

private slots:
    void threadCountFromText_data();
    void threadCountFromText();
    void controlWordCheck_data();
    void controlWordCheck();
    void workersSetTheirControlWord();
    void windowThreadSetsItsControlWord();
    void sameStepsAsOneEscaper_data();
    void sameStepsAsOneEscaper();
    void waitingGivesControlBack();
    void abandonedJobStopsItsWorkers_data();
    void abandonedJobStopsItsWorkers();
    void nestedJobTakesOverAndHandsBack_data();
    void nestedJobTakesOverAndHandsBack();
    void limitChangeDiscardsWhatWasComputedAhead_data();
    void limitChangeDiscardsWhatWasComputedAhead();
};

void RenderWorkersTest::threadCountFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<unsigned>("count");
    const unsigned fallback = 6;
    QTest::newRow("unset or empty") << "" << fallback;
    QTest::newRow("one: single-threaded") << "1" << 1u;
    QTest::newRow("several") << "3" << 3u;
    QTest::newRow("leading zeros") << "007" << 7u;
    QTest::newRow("zero") << "0" << fallback;
    QTest::newRow("negative") << "-2" << fallback;
    QTest::newRow("plus sign") << "+2" << fallback;
    QTest::newRow("blank") << " " << fallback;
    QTest::newRow("spaces around") << " 2 " << fallback;
    QTest::newRow("fraction") << "2.5" << fallback;
    QTest::newRow("trailing text") << "4x" << fallback;
    QTest::newRow("word") << "all" << fallback;
    QTest::newRow("most") << QString::number(ThreadCount::kMost) << ThreadCount::kMost;
    QTest::newRow("more than most") << QString::number(ThreadCount::kMost + 1) << ThreadCount::kMost;
    QTest::newRow("beyond 64 bits") << "123456789012345678901234567890" << ThreadCount::kMost;
}

void RenderWorkersTest::threadCountFromText()
{
    QFETCH(QString, text);
    QFETCH(unsigned, count);
    QCOMPARE(ThreadCount::fromText(text.toStdString(), 6), count);
}

void RenderWorkersTest::controlWordCheck_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("rounding");
    QTest::newRow("single precision") << 0x0000 << 0x0000;
    QTest::newRow("double precision") << 0x0200 << 0x0000;
    QTest::newRow("round down") << 0x0300 << 0x0400;
    QTest::newRow("round up") << 0x0300 << 0x0800;
    QTest::newRow("round toward zero") << 0x0300 << 0x0C00;
}

// Every wrong precision or rounding is seen, and setting the mode mends
// exactly those bits.
void RenderWorkersTest::controlWordCheck()
{
    QFETCH(int, precision);
    QFETCH(int, rounding);
    const ControlWordGuard guard;
    QVERIFY(X87Mode::isExtendedRoundToNearest());
    const auto others =
        static_cast<std::uint16_t>(guard.saved() & ~(X87Mode::kPrecisionMask | X87Mode::kRoundingMask));
    X87Mode::setControlWord(static_cast<std::uint16_t>(others | precision | rounding));
    QVERIFY(!X87Mode::isExtendedRoundToNearest());
    X87Mode::setExtendedRoundToNearest();
    QVERIFY(X87Mode::isExtendedRoundToNearest());
    QCOMPARE(X87Mode::controlWord(), guard.saved());
}

// Threads start with the control word of the thread that starts them: the
// workers are made under a word that computes other steps, and must still
// give the right ones.
void RenderWorkersTest::workersSetTheirControlWord()
{
#if !defined(__x86_64__) && !defined(__i386__)
    QSKIP("no x87 unit");
#endif
    const std::int32_t limit = 1000;
    const Steps &want = reference(kZoom, limit);
    std::unique_ptr<RenderWorkers> workers;
    {
        const ControlWordGuard guard;
        const auto wrong = static_cast<std::uint16_t>(
            (guard.saved() & ~(X87Mode::kPrecisionMask | X87Mode::kRoundingMask)) | 0x0200 | 0x0C00);
        X87Mode::setControlWord(wrong);
        // The premise: the word is inherited, and it changes the steps.
        std::uint16_t inherited = 0;
        std::thread([&] { inherited = X87Mode::controlWord(); }).join();
        QCOMPARE(inherited, wrong);
        bool differs = false;
        for (int x = 0; x < kSize && !differs; x += 30) {
            const std::vector<std::int32_t> column = singleColumn(kZoom, x, limit);
            differs = !std::equal(column.begin(), column.end(), want.begin() + x * kSize);
        }
        QVERIFY(differs);

        workers = std::make_unique<RenderWorkers>(3);
    }
    QCOMPARE(workers->threads(), 3u);
    RenderWorkers::Job job(*workers, viewOf(kZoom), limit);
    // Nothing is taken: the workers compute every column.
    QVERIFY(waitFor([&] { return finishedColumns(job) == kSize; }));
    Steps got(kPixels);
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y)
            got[static_cast<std::size_t>(x * kSize + y)] = job.step(x, y);
    QCOMPARE(firstDifference(got, want), QString());
}

// The window thread computes too; a job sets its word for it, whatever
// left it otherwise.
void RenderWorkersTest::windowThreadSetsItsControlWord()
{
#if !defined(__x86_64__) && !defined(__i386__)
    QSKIP("no x87 unit");
#endif
    const std::int32_t limit = 1000;
    const Steps &want = reference(kZoom, limit);
    const ControlWordGuard guard;
    RenderWorkers workers(1);
    X87Mode::setControlWord(static_cast<std::uint16_t>(
        (guard.saved() & ~(X87Mode::kPrecisionMask | X87Mode::kRoundingMask)) | 0x0200 | 0x0C00));
    RenderWorkers::Job job(workers, viewOf(kZoom), limit);
    Taker taker(job);
    taker.take(0, kPixels);
    QCOMPARE(firstDifference(taker.steps, want), QString());
}

void RenderWorkersTest::sameStepsAsOneEscaper_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<const TestView *>("view");
    QTest::addColumn<int>("limit");
    const struct {
        const TestView *view;
        int limit;
    } cases[] = {{&kDefault, 256}, {&kMirrored, 64}, {&kZoom, 500}, {&kCardioid, 3000}, {&kDefault, 0}};
    for (const unsigned threads : {1u, 2u, 3u, 8u})
        for (const auto &c : cases)
            QTest::addRow("%u threads, %s, limit %d", threads, c.view->name, c.limit)
                << threads << c.view << c.limit;
}

void RenderWorkersTest::sameStepsAsOneEscaper()
{
    QFETCH(unsigned, threads);
    QFETCH(const TestView *, view);
    QFETCH(int, limit);
    RenderWorkers workers(threads);
    QCOMPARE(workers.threads(), threads);
    RenderWorkers::Job job(workers, viewOf(*view), limit);
    Taker taker(job);
    taker.take(0, kPixels);
    QCOMPARE(firstDifference(taker.steps, reference(*view, limit)), QString());
}

// Pixels of a tenth of a second each: column 598 takes many seconds, and the
// window thread, waiting for the worker that computes it (or computing it
// itself), still gets control back about when it asked for it.
void RenderWorkersTest::waitingGivesControlBack()
{
    const int slow = 598;
    for (const unsigned threads : {1u, 2u, 3u}) {
        RenderWorkers workers(threads);
        RenderWorkers::Job job(workers, viewOf(kOneSlowColumn), INT32_MAX);
        // With workers, they take the columns first; then one of them has
        // the slow column, and soon there is nothing left to compute meanwhile.
        if (threads > 1)
            QVERIFY(waitFor([&] { return finishedColumns(job) >= slow && job.rowsDone(slow) < kSize; }));
        Taker taker(job);
        taker.take(0, slow * kSize);
        Clock::duration longest{};
        const auto end = Clock::now() + 300ms;
        while (Clock::now() < end) {
            const auto start = Clock::now();
            QVERIFY(job.rowsReady(slow, 0, start + 5ms) < kSize);
            longest = std::max(longest, Clock::now() - start);
        }
        // A wait for the whole column would take seconds; the bound leaves
        // room for a machine that is busy with other work.
        QVERIFY2(longest < 1s,
                 qPrintable(QStringLiteral("%1 threads: %2 ms")
                                .arg(threads)
                                .arg(std::chrono::duration<double, std::milli>(longest).count())));
    }
}

void RenderWorkersTest::abandonedJobStopsItsWorkers_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("pixels of a tenth of a second") << INT32_MAX;
    QTest::newRow("rows ending in every slice") << 30000;
}

// A job that ends in the middle of long columns: its workers let go within
// a slice, and the next job, which gets the same result buffer, holds only
// its own steps. Workers that are stopped while they compute are joined at
// once.
void RenderWorkersTest::abandonedJobStopsItsWorkers()
{
    QFETCH(int, limit);
    for (int round = 0; round < 5; ++round) {
        auto workers = std::make_unique<RenderWorkers>(3);
        {
            RenderWorkers::Job job(*workers, viewOf(kNeck), limit);
            QVERIFY(waitFor([&] { return workers->computingWorkers() == 2; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * round));
        }
        {
            RenderWorkers::Job next(*workers, viewOf(kDefault), 100);
            QVERIFY(waitFor([&] { return finishedColumns(next) == kSize; }));
            Taker taker(next);
            taker.take(0, kPixels);
            QCOMPARE(firstDifference(taker.steps, reference(kDefault, 100)), QString());
        }
        QVERIFY(waitFor([&] { return workers->computingWorkers() == 0; }, 100ms));
        {
            RenderWorkers::Job busy(*workers, viewOf(kNeck), limit);
            QVERIFY(waitFor([&] { return workers->computingWorkers() == 2; }));
        }
        const auto stopping = Clock::now();
        workers.reset();
        QVERIFY(Clock::now() - stopping < 1s);
    }
}

void RenderWorkersTest::nestedJobTakesOverAndHandsBack_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<bool>("nestedFinishes");
    for (const unsigned threads : {1u, 2u, 3u}) {
        QTest::addRow("%u threads, nested job finishes", threads) << threads << true;
        QTest::addRow("%u threads, nested job fails halfway", threads) << threads << false;
    }
}

// The outer job has shown a hundred columns and computed some ahead; a
// nested job on another view runs (to its end, or fails halfway); then
// the outer one goes on to its end with its own steps, and what it had
// computed ahead is still there.
void RenderWorkersTest::nestedJobTakesOverAndHandsBack()
{
    QFETCH(unsigned, threads);
    QFETCH(bool, nestedFinishes);
    const std::int32_t outerLimit = 200, innerLimit = 150;
    RenderWorkers workers(threads);
    RenderWorkers::Job outer(workers, viewOf(kZoom), outerLimit);
    Taker outerTaker(outer);
    outerTaker.take(0, 100 * kSize + 300);
    if (threads > 1)
        QVERIFY(waitFor([&] { return outer.rowsDone(100 + threads) == kSize; }));
    std::vector<int> before(kSize);
    for (int x = 0; x < kSize; ++x)
        before[static_cast<std::size_t>(x)] = outer.rowsDone(x);
    {
        RenderWorkers::Job inner(workers, viewOf(kMirrored), innerLimit);
        Taker innerTaker(inner);
        const int end = nestedFinishes ? kPixels : kPixels / 2 + 17;
        innerTaker.take(0, end);
        QCOMPARE(firstDifference(innerTaker.steps, reference(kMirrored, innerLimit), 0, end), QString());
    }
    for (int x = 0; x < kSize; ++x)
        QVERIFY2(outer.rowsDone(x) >= before[static_cast<std::size_t>(x)], qPrintable(QString::number(x)));
    outerTaker.take(100 * kSize + 300, kPixels);
    QCOMPARE(firstDifference(outerTaker.steps, reference(kZoom, outerLimit)), QString());
}

void RenderWorkersTest::limitChangeDiscardsWhatWasComputedAhead_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("oldLimit");
    QTest::addColumn<int>("newLimit");
    QTest::addColumn<bool>("allAhead"); // wait until every column is computed before the change
    // clang-format off
    const struct { int x, y, oldLimit, newLimit; bool allAhead; } cases[] = {
        {0,   0,   300, 30,  true},
        {100, 300, 300, 30,  true},
        {100, 300, 30,  300, false},
        {301, 0,   30,  300, true},
        {599, 599, 300, 31,  true},
        {250, 17,  300, 0,   false},
    };
    // clang-format on
    for (const unsigned threads : {1u, 2u, 3u})
        for (const auto &c : cases)
            QTest::addRow("%u threads, at (%d, %d), %d to %d%s", threads, c.x, c.y, c.oldLimit, c.newLimit,
                          c.allAhead ? ", all computed ahead" : "")
                << threads << c.x << c.y << c.oldLimit << c.newLimit << c.allAhead;
}

// The pixels before the change keep the old limit, every pixel from it on
// has the new one, whether it had been computed ahead or was being computed.
void RenderWorkersTest::limitChangeDiscardsWhatWasComputedAhead()
{
    QFETCH(unsigned, threads);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, oldLimit);
    QFETCH(int, newLimit);
    QFETCH(bool, allAhead);
    RenderWorkers workers(threads);
    const RenderWorkers::View view = viewOf(kDefault);
    RenderWorkers::Job job(workers, view, oldLimit);
    Taker taker(job);
    const int change = x * kSize + y;
    taker.take(0, change);
    if (allAhead && threads > 1)
        QVERIFY(waitFor([&] { return finishedColumns(job) == kSize; }));
    job.changeLimit(x, y, newLimit, view);
    QCOMPARE(job.limit(), newLimit);
    taker.take(change, kPixels);
    QCOMPARE(firstDifference(taker.steps, reference(kDefault, oldLimit), 0, change), QString());
    QCOMPARE(firstDifference(taker.steps, reference(kDefault, newLimit), change, kPixels), QString());

    // A second change, back again, later on.
    Taker again(job);
    const int second = std::min(change + 40 * kSize + 11, kPixels - 1);
    job.changeLimit(second / kSize, second % kSize, oldLimit, view);
    again.take(second, kPixels);
    QCOMPARE(firstDifference(again.steps, reference(kDefault, oldLimit), second, kPixels), QString());
}

QTEST_APPLESS_MAIN(RenderWorkersTest)

#include "tst_renderworkers.moc"
