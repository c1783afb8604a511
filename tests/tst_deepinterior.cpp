// Deep pixels proved never to escape (DeepInteriorProof.h): the pictures
// must be those without the proof and those of the plain per-pixel MPFR
// loop, a minibrot's interior must mostly be proved long before its limit,
// and an attempt must prove nothing that its disks do not show.
#include "DeepTestViews.h"
#include "MpfrReference.h"
#include "deep/DeepColumnEscaper.h"
#include "deep/DeepInteriorProof.h"
#include "deep/SkipTable.h"

#include <QTest>

#include <cmath>
#include <string>
#include <vector>

using namespace DeepTestViews;
using DeepInteriorProof::Attempt;
using DeepInteriorProof::Outcome;

namespace {

struct BlockRun {
    std::vector<std::int32_t> steps;
    int proved = 0;
};

BlockRun runBlock(const DeepView &view, DeepColumnEscaper::Path path, const SkipTable *skips, bool proof,
                  int firstX, int firstY, int size, std::int32_t limit)
{
    BlockRun result;
    DeepColumnEscaper escaper;
    escaper.setPath(path);
    escaper.setSkipTable(skips);
    escaper.setInteriorProof(proof);
    for (int x = firstX; x < firstX + size; ++x) {
        runColumn(escaper, view, x, firstY, size, limit, result.steps);
        result.proved += escaper.pixelsProved();
    }
    return result;
}

} // namespace

class DeepInteriorTest : public QObject {
    Q_OBJECT

private slots:
    void blocksAgreeWithMpfr_data()
    {
        addBlockColumns();
        QTest::addColumn<bool>("fast");          // the x87 path, else the portable one with jumps
        QTest::addColumn<double>("leastProved"); // share of the pixels inside

        // The minibrot of period 95, 2e-49 wide: a block of its body and
        // one across its edge, where pixels outside run thousands of steps
        // along the same cycle before they escape.
        for (const bool fast : {true, false}) {
            const char *path = fast ? "fast" : "portable";
            QTest::addRow("minibrot body, %s", path)
                << kMinibrotRe << kMinibrotIm << "2e-49" << 0.0 << 0.0 << 12150 << 250 << 270 << fast << 0.9;
            QTest::addRow("minibrot edge, %s", path)
                << kMinibrotRe << kMinibrotIm << "2e-49" << 0.0 << 0.0 << 12150 << 300 << 196 << fast << 0.5;
        }
    }

    void blocksAgreeWithMpfr()
    {
        QFETCH(int, firstX);
        QFETCH(int, firstY);
        QFETCH(bool, fast);
        QFETCH(double, leastProved);
        const int size = 24;
        std::vector<std::string> texts;
        std::int32_t limit = 0;
        const MpfrCornerTexts corners = fetchCorners(texts, 500, limit);
        const DeepView view = deepViewOf(corners, limit);
        SkipTable table(view);
        while (!table.advance(UINT64_MAX)) {
        }
        const auto path = fast ? DeepColumnEscaper::Path::Fast : DeepColumnEscaper::Path::Portable;
        const BlockRun plain = runBlock(view, path, &table, false, firstX, firstY, size, limit);
        const BlockRun proving = runBlock(view, path, &table, true, firstX, firstY, size, limit);
        std::vector<std::int32_t> reference, doubled;
        mpfrBlock(corners, firstX, firstY, size, limit, view.precision(), reference, doubled);

        int undecided = 0, wrong = 0, inside = 0, escaping = 0;
        for (std::size_t k = 0; k < doubled.size(); ++k) {
            if (reference[k] != doubled[k]) {
                ++undecided;
                continue;
            }
            inside += doubled[k] == kMpfrReferenceNoEscape;
            escaping += doubled[k] > 2048;
            if (proving.steps[k] != doubled[k]) {
                ++wrong;
                qInfo("wrong at (%d, %d): %d, not %d", firstX + static_cast<int>(k) / size,
                      firstY + static_cast<int>(k) % size, proving.steps[k], doubled[k]);
            }
        }
        qInfo("%d of %d inside proved, %d escaping past the first attempt, %d undecided", proving.proved,
              inside, escaping, undecided);
        QCOMPARE(wrong, 0);
        QCOMPARE(proving.steps, plain.steps);
        QCOMPARE(plain.proved, 0);
        QVERIFY(proving.proved >= leastProved * inside);
    }

    // One disk's life: started at the second rebase of a window (the first
    // only gives its centre), carried to a radius, and judged at the third.
    void diskComesBackInside_data()
    {
        QTest::addColumn<double>("gap");    // between the second and first rebase states
        QTest::addColumn<double>("error");  // the pixel's bound at the second
        QTest::addColumn<double>("radius"); // the disk's, carried to the third
        QTest::addColumn<double>("spread"); // the third rebase's
        QTest::addColumn<double>("back");   // the third state's distance from the second
        QTest::addColumn<bool>("proved");

        // The disk is 4 gaps wide: 4e-30.
        QTest::newRow("well inside") << 1e-30 << 1e-40 << 1e-30 << 1e-45 << 1e-31 << true;
        QTest::newRow("radius alone too wide") << 1e-30 << 1e-40 << 3.95e-30 << 1e-45 << 1e-31 << false;
        QTest::newRow("the rebase's spread tips it")
            << 1e-30 << 1e-40 << 3.9e-30 << 2e-32 << 0.9e-31 << false;
        QTest::newRow("back too far") << 1e-30 << 1e-40 << 1e-30 << 1e-45 << 3.1e-30 << false;
        // A bound wider than the gaps: the disk must still hold the exact
        // point, so it is twice the bound wide, and a radius that fits 4
        // gaps does not fit it.
        QTest::newRow("bound wider than the gaps") << 1e-30 << 1e-28 << 3e-28 << 1e-45 << 1e-31 << false;
        QTest::newRow("bound wider, within it") << 1e-30 << 1e-28 << 1e-28 << 1e-45 << 1e-31 << true;
        // An orbit that repeats its state exactly: the bound alone sizes
        // the disk.
        QTest::newRow("no gap") << 0.0 << 1e-40 << 1.5e-40 << 1e-45 << 1e-41 << true;
        QTest::newRow("no gap, radius too wide") << 0.0 << 1e-40 << 2e-40 << 1e-45 << 0.0 << false;
    }

    void diskComesBackInside()
    {
        QFETCH(double, gap);
        QFETCH(double, error);
        QFETCH(double, radius);
        QFETCH(double, spread);
        QFETCH(double, back);
        QFETCH(bool, proved);
        const long double re = 1e-25L, im = -2e-25L;
        Attempt attempt;
        attempt.openAt(attempt.due);
        QCOMPARE(DeepInteriorProof::atRebase(attempt, re, im, error, 0, 2100), Outcome::Going);
        QVERIFY(!attempt.hasDisk());
        QCOMPARE(DeepInteriorProof::atRebase(attempt, re + gap, im, error, 0, 2195), Outcome::Going);
        QVERIFY(attempt.hasDisk());
        QVERIFY(attempt.startRadius >= 2 * static_cast<long double>(error));
        attempt.radius = radius;
        const Outcome outcome =
            DeepInteriorProof::atRebase(attempt, re + gap, im + back, error, spread, 2290);
        QCOMPARE(outcome == Outcome::Proved, proved);
        QCOMPARE(attempt.proved, proved);
    }

    // A disk holds only for steps its own loop carried it through: steps
    // run elsewhere (the x87 loops, which do not carry it) drop it.
    void stepsElsewhereDropTheDisk()
    {
        Attempt attempt;
        attempt.openAt(attempt.due);
        DeepInteriorProof::atRebase(attempt, 1e-25L, 0, 1e-40L, 0, 2100);
        DeepInteriorProof::atRebase(attempt, 1e-25L + 1e-30L, 0, 1e-40L, 0, 2195);
        attempt.carriedTo = 2195;
        attempt.openAt(2195);
        QVERIFY(attempt.hasDisk());
        attempt.openAt(2300);
        QVERIFY(!attempt.hasDisk());
        // ... and the window starts again there, with no centre.
        QCOMPARE(DeepInteriorProof::atRebase(attempt, 1e-25L + 2e-30L, 0, 1e-40L, 0, 2390), Outcome::Going);
        QVERIFY(!attempt.hasDisk());
    }

    // Clear of 2: the disk's every point, not only its centre, inside.
    void disksStayInside_data()
    {
        QTest::addColumn<double>("excess"); // |zc|^2 - 4 as the loop has it
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("inside");
        // At |zc| near 2 (size 2), the margin is about 4 R + R^2.
        QTest::newRow("far inside") << -1e-3 << 1e-6 << true;
        QTest::newRow("centre inside, disk across") << -1e-3 << 3e-4 << false;
        QTest::newRow("centre outside") << 1e-3 << 1e-9 << false;
        QTest::newRow("NaN") << double(NAN) << 1e-9 << false;
    }

    void disksStayInside()
    {
        QFETCH(double, excess);
        QFETCH(double, radius);
        QFETCH(bool, inside);
        QCOMPARE(DeepInteriorProof::staysInside(excess, 1e-18L, 2, radius), inside);
    }
};

QTEST_GUILESS_MAIN(DeepInteriorTest)
#include "tst_deepinterior.moc"
