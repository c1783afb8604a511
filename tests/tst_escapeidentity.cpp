// The column kernel must give every pixel exactly the escape step of the
// iteration written out plainly, on both of its paths, however its work is
// cut into slices.

#include "ReferenceRender.h"
#include "kernel/ColumnEscaper.h"

#include <QTest>

#include <cstdint>
#include <iterator>
#include <vector>

namespace {

constexpr int kSize = kImageSize;

struct View {
    const char *name;
    long double left, right, top, bottom;
};

// clang-format off
const View kViews[] = {
    {"default",   -2, 0.5L, -1.25L, 1.25L},
    {"mirrored",  0.5L, -2, -1.25L, 1.25L},
    {"deep zoom", -0.743643887037651L, -0.743643887036651L, 0.13182590420483L, 0.13182590420583L},
    {"cardioid",  -0.3L, -0.1L, -0.1L, 0.1L},
    {"no width",  -0.75L, -0.75L, -1.25L, 1.25L},   // dx = 0: every column the same
    {"no height", -2, 0.5L, 0.1L, 0.1L},             // dy = 0: every row the same
    {"tiny",      -1e-300L, 1e-300L, -1e-300L, 1e-300L}, // squares below the double range
    {"huge",      1e300L, 1.5e300L, -1e300L, 1e300L},    // squares beyond double, not extended
    {"zoom",      -0.743644387L, -0.743643387L, 0.131825404L, 0.131826404L},
};
// clang-format on

constexpr int kDefault = 0, kDeepZoom = 2, kCardioid = 3, kZoom = 8;

// The kernel's results are compared with the plain loop's as they are.
static_assert(Escape::kNoEscape == kReferenceNoEscape);

using Grid = ReferenceGrid;

Grid gridOf(const View &view)
{
    return referenceGridOf(view.left, view.right, view.top, view.bottom);
}

std::vector<std::int32_t> plainColumn(const Grid &g, int x, std::int32_t limit)
{
    std::vector<std::int32_t> steps(kSize);
    referenceColumn(g, x, limit, steps.data());
    return steps;
}

// Steps the plain loop runs for these rows.
std::uint64_t workOf(const std::vector<std::int32_t> &steps, std::int32_t limit, int firstRow = 0)
{
    std::uint64_t work = 0;
    for (int y = firstRow; y < kSize; ++y) {
        const std::int32_t s = steps[static_cast<std::size_t>(y)];
        work += s == Escape::kNoEscape ? static_cast<std::uint64_t>(std::max(limit, 1))
                                       : static_cast<std::uint64_t>(s) + 1;
    }
    return work;
}

Escape::Column columnOf(const Grid &g, int x)
{
    return Escape::column(x, g.dx, g.dy, g.left, g.top);
}

const char *pathName(ColumnEscaper::Path path)
{
    return path == ColumnEscaper::Path::Fast ? "fast" : "portable";
}

const ColumnEscaper::Path kPaths[] = {ColumnEscaper::Path::Fast, ColumnEscaper::Path::Portable};

} // namespace

Q_DECLARE_METATYPE(ColumnEscaper::Path)
Q_DECLARE_METATYPE(View)

class EscapeIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void plainLoopKnownPixels();
    void fastPathIsCompiled();
    void wholeColumns_data();
    void wholeColumns();
    void roundingSensitive_data();
    void roundingSensitive();
    void slicedAdvance_data();
    void slicedAdvance();
    void restartAtRow_data();
    void restartAtRow();
    void longOrbits_data();
    void longOrbits();
    void provenInterior_data();
    void provenInterior();
    void proofsAfterEscapingColumns();
};

// The plain loop itself, on the two pixels whose fate is worked out by hand:
// (0, 0) is c = -2 - 1.25i with |c|^2 > 4; (480, 300) is c = 2^-53 + 0i
// (480/600 rounds to a double just below 0.8).
void EscapeIdentityTest::plainLoopKnownPixels()
{
    const Grid g = gridOf(kViews[kDefault]);
    QCOMPARE(referenceStep(g, 0, 0, 30), 0);
    QCOMPARE(referenceStep(g, 480, 300, 30), Escape::kNoEscape);
    QCOMPARE(referenceStep(g, 480, 300, 1000), Escape::kNoEscape);
}

void EscapeIdentityTest::fastPathIsCompiled()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    QVERIFY(ColumnEscaper::hasFastPath());
#else
    QVERIFY(!ColumnEscaper::hasFastPath());
#endif
}

void EscapeIdentityTest::wholeColumns_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("limit");
    QTest::addColumn<ColumnEscaper::Path>("path");
    const std::int32_t limits[] = {0, 1, -5, 2, 30, 256};
    for (int v = 0; v < static_cast<int>(std::size(kViews)); ++v)
        for (const std::int32_t limit : limits)
            for (const ColumnEscaper::Path path : kPaths)
                QTest::addRow("%s, limit %d, %s", kViews[v].name, limit, pathName(path))
                    << v << limit << path;
}

// Columns at both edges, the middle and in between, every row, in one go.
void EscapeIdentityTest::wholeColumns()
{
    QFETCH(int, view);
    QFETCH(int, limit);
    QFETCH(ColumnEscaper::Path, path);
    const Grid g = gridOf(kViews[view]);
    ColumnEscaper escaper;
    escaper.setPath(path);
    for (const int x : {0, 1, 137, 300, 480, 599}) {
        const std::vector<std::int32_t> expected = plainColumn(g, x, limit);
        escaper.start(columnOf(g, x), 0, limit);
        QCOMPARE(escaper.advance(UINT64_MAX), kSize);
        QVERIFY(escaper.finished());
        for (int y = 0; y < kSize; ++y) {
            const std::int32_t want = expected[static_cast<std::size_t>(y)];
            if (escaper.step(y) != want)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): kernel %3, plain loop %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(escaper.step(y))
                                     .arg(want)));
            if (y % 37 == 0)
                QCOMPARE(Escape::escapeStep(columnOf(g, x), y, limit), want);
        }
        // A pixel that comes back to an earlier state skips its remaining
        // steps, which takes two looks for one after the quiet ones.
        if (limit <= EscapeLanes::kCheckInterval * (EscapeLanes::kQuietLooks + 1))
            QCOMPARE(escaper.stepsRun(), workOf(expected, limit));
        else
            QVERIFY(escaper.stepsRun() <= workOf(expected, limit));
    }
}

void EscapeIdentityTest::roundingSensitive_data()
{
    QTest::addColumn<ColumnEscaper::Path>("path");
    for (const ColumnEscaper::Path path : kPaths)
        QTest::addRow("%s", pathName(path)) << path;
}

// Near the boundary, a thousand steps amplify a single different rounding
// (an operation done in another order, say) into a different escape step
// for some pixels: every 30th column of this zoom has a few such pixels.
void EscapeIdentityTest::roundingSensitive()
{
    QFETCH(ColumnEscaper::Path, path);
    const std::int32_t limit = 1000;
    const Grid g = gridOf(kViews[kZoom]);
    ColumnEscaper escaper;
    escaper.setPath(path);
    for (int x = 0; x < kSize; x += 30) {
        const std::vector<std::int32_t> expected = plainColumn(g, x, limit);
        escaper.start(columnOf(g, x), 0, limit);
        escaper.advance(UINT64_MAX);
        for (int y = 0; y < kSize; ++y)
            QCOMPARE(escaper.step(y), expected[static_cast<std::size_t>(y)]);
    }
}

void EscapeIdentityTest::slicedAdvance_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("budget");
    QTest::addColumn<ColumnEscaper::Path>("path");
    for (const int v : {kDefault, kDeepZoom, kCardioid})
        for (const int budget : {1, 7, 1000})
            for (const ColumnEscaper::Path path : kPaths)
                QTest::addRow("%s, budget %d, %s", kViews[v].name, budget, pathName(path))
                    << v << budget << path;
}

// Slices that end in the middle of pixels: a slice keeps to its budget
// (give or take one step per lane), rows become final in order, and the
// results are those of one uninterrupted run.
void EscapeIdentityTest::slicedAdvance()
{
    QFETCH(int, view);
    QFETCH(int, budget);
    QFETCH(ColumnEscaper::Path, path);
    const std::int32_t limit = 256;
    const int x = 300;
    const Grid g = gridOf(kViews[view]);
    const std::vector<std::int32_t> expected = plainColumn(g, x, limit);
    ColumnEscaper escaper;
    escaper.setPath(path);
    escaper.start(columnOf(g, x), 0, limit);
    QCOMPARE(escaper.rowsDone(), 0);
    int rowsDone = 0;
    while (!escaper.finished()) {
        const std::uint64_t before = escaper.stepsRun();
        const int now = escaper.advance(static_cast<std::uint64_t>(budget));
        QCOMPARE(now, escaper.rowsDone());
        QVERIFY(now >= rowsDone);
        QVERIFY(escaper.stepsRun() > before);
        QVERIFY(escaper.stepsRun() - before <= static_cast<std::uint64_t>(budget) + 2);
        for (; rowsDone < now; ++rowsDone)
            QCOMPARE(escaper.step(rowsDone), expected[static_cast<std::size_t>(rowsDone)]);
    }
    QCOMPARE(rowsDone, kSize);
    QVERIFY(escaper.stepsRun() <= workOf(expected, limit));
}

void EscapeIdentityTest::restartAtRow_data()
{
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<ColumnEscaper::Path>("path");
    for (const int firstRow : {1, 299, 598, 599, 600})
        for (const ColumnEscaper::Path path : kPaths)
            QTest::addRow("row %d, %s", firstRow, pathName(path)) << firstRow << path;
}

// A restart in the middle of another column, of another view with another
// dy, starting at a later row: nothing of the first run may leak into the
// second.
void EscapeIdentityTest::restartAtRow()
{
    QFETCH(int, firstRow);
    QFETCH(ColumnEscaper::Path, path);
    const std::int32_t limit = 256;
    const Grid first = gridOf(kViews[kDeepZoom]);
    const Grid second = gridOf(kViews[kDefault]);
    ColumnEscaper escaper;
    escaper.setPath(path);
    escaper.start(columnOf(first, 17), 0, limit);
    escaper.advance(5000);
    QVERIFY(!escaper.finished());

    const int x = 450;
    const std::vector<std::int32_t> expected = plainColumn(second, x, limit);
    escaper.start(columnOf(second, x), firstRow, limit);
    QCOMPARE(escaper.rowsDone(), firstRow);
    QCOMPARE(escaper.stepsRun(), std::uint64_t{0});
    QCOMPARE(escaper.finished(), firstRow >= kSize);
    while (!escaper.finished())
        escaper.advance(777);
    for (int y = firstRow; y < kSize; ++y)
        QCOMPARE(escaper.step(y), expected[static_cast<std::size_t>(y)]);
    QVERIFY(escaper.stepsRun() <= workOf(expected, limit, firstRow));
}

void EscapeIdentityTest::longOrbits_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<bool>("periodic");
    QTest::addColumn<ColumnEscaper::Path>("path");
    // clang-format off
    const struct {
        View view;
        bool periodic; // every pixel settles on a cycle; otherwise every pixel escapes
    } cases[] = {
        {kViews[kCardioid],                                                true},  // fixed points
        {{"period-2 bulb", -1.1L, -0.9L, -0.1L, 0.1L},                     true},
        {{"period-3 bulb", -0.1426L, -0.1026L, 0.7249L, 0.7649L},          true},
        {{"period-3 on the axis", -1.7555L, -1.7545L, -0.0005L, 0.0005L}, true},
        // Close to the neck at -0.75 and to the cusp at 0.25 an orbit
        // lingers near a fixed point for tens of thousands of steps.
        {{"slow escape at the neck", -0.75L, -0.75L, 4e-5L, 5e-5L},        false},
        {{"slow escape at the cusp", 0.2500000011L, 0.2500000012L, 0, 0},  false},
    };
    // clang-format on
    for (const auto &c : cases)
        for (const ColumnEscaper::Path path : kPaths)
            QTest::addRow("%s, %s", c.view.name, pathName(path)) << c.view << c.periodic << path;
}

// A large limit, on the last rows of one column (start() at a later row
// keeps this quick): a pixel on a cycle is found out early and ends as at
// the limit, one that merely comes close to a cycle runs on until it
// escapes.
void EscapeIdentityTest::longOrbits()
{
    QFETCH(View, view);
    QFETCH(bool, periodic);
    QFETCH(ColumnEscaper::Path, path);
    const std::int32_t limit = 100000;
    const int x = 300, firstRow = 570;
    const Grid g = gridOf(view);
    std::vector<std::int32_t> expected(kSize);
    for (int y = firstRow; y < kSize; ++y) {
        const std::int32_t want = referenceStep(g, x, y, limit);
        QCOMPARE(want == Escape::kNoEscape, periodic);
        expected[static_cast<std::size_t>(y)] = want;
    }
    ColumnEscaper escaper;
    escaper.setPath(path);
    escaper.start(columnOf(g, x), firstRow, limit);
    escaper.advance(UINT64_MAX);
    QVERIFY(escaper.finished());
    for (int y = firstRow; y < kSize; ++y)
        QCOMPARE(escaper.step(y), expected[static_cast<std::size_t>(y)]);
    const std::uint64_t work = workOf(expected, limit, firstRow);
    if (periodic)
        QVERIFY2(escaper.stepsRun() * 10 < work, qPrintable(QString::number(escaper.stepsRun())));
    else
        QCOMPARE(escaper.stepsRun(), work);
}

void EscapeIdentityTest::provenInterior_data()
{
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("columnStride");
    QTest::addColumn<ColumnEscaper::Path>("path");
    // Views astride the edges of the set's components, where interior
    // pixels take long to settle and exterior ones long to leave.
    // clang-format off
    const View views[] = {
        {"cardioid edge",           0.365L, 0.385L, 0.2065L, 0.2265L},
        {"period-2 bulb edge",     -0.8699L, -0.8599L, 0.2054L, 0.2154L},
        {"seahorse valley",        -0.8L, -0.7L, 0.05L, 0.15L},
        {"period-3 minibrot",      -1.79L, -1.74L, -0.025L, 0.025L},
        {"period-4 minibrot",      -1.9415L, -1.9395L, -0.001L, 0.001L},
        {"cusp",                    0.2499L, 0.2501L, -0.0001L, 0.0001L},
    };
    // clang-format on
    for (const View &view : views) {
        for (const int limit : {300, 2000})
            QTest::addRow("%s, limit %d, fast", view.name, limit) << view << limit << 1 << kPaths[0];
        QTest::addRow("%s, limit 20000, portable", view.name) << view << 20000 << 29 << kPaths[1];
    }
}

// Pixels the interior proof ends early are those that never escape, and
// every other pixel is as before: the images are the plain loop's, and on
// these views the proof ends pixels.
void EscapeIdentityTest::provenInterior()
{
    QFETCH(View, view);
    QFETCH(int, limit);
    QFETCH(int, columnStride);
    QFETCH(ColumnEscaper::Path, path);
    const Grid g = gridOf(view);
    ColumnEscaper escaper;
    escaper.setPath(path);
    int proven = 0;
    for (int x = 0; x < kSize; x += columnStride) {
        const std::vector<std::int32_t> expected = plainColumn(g, x, limit);
        escaper.start(columnOf(g, x), 0, limit);
        escaper.advance(UINT64_MAX);
        for (int y = 0; y < kSize; ++y)
            if (escaper.step(y) != expected[static_cast<std::size_t>(y)])
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): kernel %3, plain loop %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(escaper.step(y))
                                     .arg(expected[static_cast<std::size_t>(y)])));
        proven += escaper.provenPixels();
    }
    QVERIFY(proven > 0);
}

// Columns whose attempts prove nothing postpone the next columns' first
// attempts and thin them out; interior columns after many of them, at a
// low limit, must still be proved, and sooner once their proofs have
// brought the attempts back.
void EscapeIdentityTest::proofsAfterEscapingColumns()
{
    // Just past the cusp every pixel escapes, after more than 1000 steps:
    // late enough for the postponed attempts to reach past the limit.
    const Grid outside = gridOf({"past the cusp", 0.250006L, 0.250008L, -1e-9L, 1e-9L});
    const Grid inside = gridOf({"seahorse valley", -0.8L, -0.7L, 0.05L, 0.15L});
    constexpr std::int32_t kLimit = 1500;
    for (const std::int32_t steps : plainColumn(outside, 0, kLimit))
        QVERIFY2(steps > 1000 && steps < kLimit, qPrintable(QString::number(steps)));
    ColumnEscaper escaper;
    for (int x = 0; x < 40; ++x) {
        escaper.start(columnOf(outside, x), 0, kLimit);
        escaper.advance(UINT64_MAX);
        QCOMPARE(escaper.provenPixels(), 0);
    }
    // The same column again and again: proved within a few columns, and
    // sooner in the next one, its attempts being back where they start.
    const std::vector<std::int32_t> expected = plainColumn(inside, 50, kLimit);
    std::vector<std::uint64_t> steps;
    int firstProved = -1;
    for (int pass = 0; pass < 8; ++pass) {
        escaper.start(columnOf(inside, 50), 0, kLimit);
        escaper.advance(UINT64_MAX);
        for (int y = 0; y < kSize; ++y)
            QCOMPARE(escaper.step(y), expected[static_cast<std::size_t>(y)]);
        if (firstProved < 0 && escaper.provenPixels() > 0)
            firstProved = pass;
        steps.push_back(escaper.stepsRun());
    }
    QVERIFY2(firstProved >= 0 && firstProved < 4, qPrintable(QString::number(firstProved)));
    const auto proved = static_cast<std::size_t>(firstProved);
    QVERIFY2(steps[proved + 1] < steps[proved],
             qPrintable(QStringLiteral("%1, then %2").arg(steps[proved]).arg(steps[proved + 1])));
}

QTEST_APPLESS_MAIN(EscapeIdentityTest)

#include "tst_escapeidentity.moc"
