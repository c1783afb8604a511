// The column cursor the window renders through: walked over the columns as
// the window walks them, it gives the steps of one ColumnEscaper per
// column, and a limit changed on the way (at a column's start or in its
// middle) gives from that pixel on what a fresh computation with the new
// limit gives. Part of the engine's tests: links nothing but core.

#include "engine/ColumnCursor.h"
#include "engine/ReferenceSteps.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using namespace ReferenceSteps;
using namespace std::chrono_literals;
using Clock = ColumnCursor::Clock;

// Reads a cursor as the window's render does: a column's rows in order,
// taking each run as it becomes final, with a deadline a frame away.
class Walker {
public:
    Walker(ColumnCursor &cursor, const RenderWorkers::View &view) : m_cursor(cursor), m_view(view) {}

    Steps steps = Steps(kPixels, -2);

    // Rows from..to of the cursor's column.
    void takeRows(int from, int to)
    {
        const int x = m_cursor.column();
        int y = from;
        while (y < to) {
            const int done = m_cursor.advance(y, Clock::now() + 15ms);
            QVERIFY2(done >= y && done <= kSize,
                     qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(done)));
            for (; y < std::min(done, to); ++y)
                steps[static_cast<std::size_t>(x * kSize + y)] = m_cursor.step(y);
        }
    }

    // Columns from..to, each started with limit.
    void takeColumns(int from, int to, std::int32_t limit)
    {
        for (int x = from; x < to; ++x) {
            m_cursor.startColumn(x, limit, m_view);
            takeRows(0, kSize);
        }
    }

private:
    ColumnCursor &m_cursor;
    const RenderWorkers::View &m_view;
};

} // namespace

class ColumnCursorTest : public QObject {
    Q_OBJECT

private slots:
    void walkGivesOneEscaperPerColumn_data();
    void walkGivesOneEscaperPerColumn();
    void limitChangeGivesAFreshComputation_data();
    void limitChangeGivesAFreshComputation();
    void bandGivesItsRowsOfTheImage_data();
    void bandGivesItsRowsOfTheImage();
};

// A band of a picture of another size than the window's: the cursor's row r
// is row top + r of a width x height image, what the one-pixel loop gives
// for it, on any number of threads.
void ColumnCursorTest::bandGivesItsRowsOfTheImage_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("rows");
    for (const unsigned threads : {1u, 2u, 3u}) {
        QTest::addRow("%u threads, every row", threads) << threads << 0 << 97;
        QTest::addRow("%u threads, a middle band", threads) << threads << 40 << 13;
        QTest::addRow("%u threads, the last row", threads) << threads << 96 << 1;
    }
}

void ColumnCursorTest::bandGivesItsRowsOfTheImage()
{
    QFETCH(unsigned, threads);
    QFETCH(int, top);
    QFETCH(int, rows);
    constexpr int kWidth = 150, kHeight = 97, kLimit = 256;
    RenderWorkers workers(threads);
    RenderWorkers::View view = viewOf(kDefault);
    view.frame = ImageFrame{kWidth, kHeight, top, rows};
    ColumnCursor cursor(workers, view, kLimit);
    for (int x = 0; x < kWidth; ++x) {
        cursor.startColumn(x, kLimit, view);
        const Escape::Column column =
            Escape::column(x, view.dx, view.dy, view.left, view.top, kWidth, kHeight);
        for (int y = 0; y < rows;) {
            const int done = cursor.advance(y, Clock::now() + 15ms);
            QVERIFY(done >= y && done <= rows);
            for (; y < done; ++y)
                QVERIFY2(cursor.step(y) == Escape::escapeStep(column, top + y, kLimit),
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(top + y)));
        }
    }
}

void ColumnCursorTest::walkGivesOneEscaperPerColumn_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<const TestView *>("view");
    QTest::addColumn<int>("limit");
    const struct {
        const TestView *view;
        int limit;
    } cases[] = {{&kDefault, 256}, {&kMirrored, 64}, {&kZoom, 500}};
    for (const unsigned threads : {1u, 2u, 3u})
        for (const auto &c : cases)
            QTest::addRow("%u threads, %s, limit %d", threads, c.view->name, c.limit)
                << threads << c.view << c.limit;
}

void ColumnCursorTest::walkGivesOneEscaperPerColumn()
{
    QFETCH(unsigned, threads);
    QFETCH(const TestView *, view);
    QFETCH(int, limit);
    RenderWorkers workers(threads);
    const RenderWorkers::View workView = viewOf(*view);
    ColumnCursor cursor(workers, workView, limit);
    Walker walker(cursor, workView);
    walker.takeColumns(0, kSize, limit);
    QCOMPARE(firstDifference(walker.steps, reference(*view, limit)), QString());
}

void ColumnCursorTest::limitChangeGivesAFreshComputation_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y"); // -1: the new limit comes with startColumn, otherwise restartFrom(y)
    QTest::addColumn<int>("oldLimit");
    QTest::addColumn<int>("newLimit");
    QTest::addColumn<int>("secondY"); // a second restartFrom in the same column, or -1
    QTest::addColumn<int>("secondLimit");
    // Rows 229 to 235 of column 200 alternate between pixels that escape
    // within 30 steps and pixels that need up to 300 (229, 230, 234 and 235
    // differ), as do those of columns 250 and 301: the pixels on both sides
    // of a change show which limit they were computed with.
    // clang-format off
    const struct { const char *name; int x, y, oldLimit, newLimit, secondY, secondLimit; } cases[] = {
        {"at a column's start, lower",             200, -1,  300, 30,  -1,  0},
        {"at a column's start, higher",            301, -1,  30,  300, -1,  0},
        {"at a column's start, to 0",              250, -1,  300, 0,   -1,  0},
        {"first pixel, restarted",                 0,   0,   300, 30,  -1,  0},
        {"in a column, lower",                     200, 230, 300, 30,  -1,  0},
        {"in a column, higher",                    200, 230, 30,  300, -1,  0},
        {"last pixel",                             599, 599, 300, 31,  -1,  0},
        {"in a column, then lower again in it",    200, 230, 30,  300, 235, 30},
        {"in a column, then back at the same row", 200, 230, 30,  300, 230, 30},
    };
    // clang-format on
    for (const unsigned threads : {1u, 2u, 3u})
        for (const auto &c : cases)
            QTest::addRow("%u threads, %s", threads, c.name)
                << threads << c.x << c.y << c.oldLimit << c.newLimit << c.secondY << c.secondLimit;
}

// The pixels before the change keep the old limit; from it on they are
// what the new limit gives, whether the workers had computed them ahead
// with the old one or not.
void ColumnCursorTest::limitChangeGivesAFreshComputation()
{
    QFETCH(unsigned, threads);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, oldLimit);
    QFETCH(int, newLimit);
    QFETCH(int, secondY);
    QFETCH(int, secondLimit);
    RenderWorkers workers(threads);
    const RenderWorkers::View view = viewOf(kDefault);
    ColumnCursor cursor(workers, view, oldLimit);
    Walker walker(cursor, view);
    walker.takeColumns(0, x, oldLimit);
    if (threads > 1)
        std::this_thread::sleep_for(20ms); // the workers compute ahead with the old limit

    std::int32_t last = newLimit;
    const int change = x * kSize + std::max(y, 0);
    int second = change;
    if (y < 0) {
        cursor.startColumn(x, newLimit, view);
        walker.takeRows(0, kSize);
    } else {
        cursor.startColumn(x, oldLimit, view);
        walker.takeRows(0, y);
        cursor.restartFrom(y, newLimit, view);
        if (secondY >= 0) {
            walker.takeRows(y, secondY);
            cursor.restartFrom(secondY, secondLimit, view);
            second = x * kSize + secondY;
            last = secondLimit;
        }
        walker.takeRows(second % kSize, kSize);
    }
    walker.takeColumns(x + 1, kSize, last);

    QCOMPARE(firstDifference(walker.steps, reference(kDefault, oldLimit), 0, change), QString());
    QCOMPARE(firstDifference(walker.steps, reference(kDefault, newLimit), change, second), QString());
    QCOMPARE(firstDifference(walker.steps, reference(kDefault, last), second, kPixels), QString());
}

QTEST_APPLESS_MAIN(ColumnCursorTest)

#include "tst_columncursor.moc"
