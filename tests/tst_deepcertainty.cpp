// Deep pixels against the plain per-pixel MPFR loop where rounding matters
// most: chaotic views beside Misiurewicz points (preperiodic points, where
// the orbit's derivative grows at every step), a spiral's centre, and the
// needle. The portable path carries the error bound and computes its
// unsure pixels again (DeepCertainty.h, DeepRedo.h): whole blocks of its
// pixels must equal the MPFR loop wherever that one decides (the same
// result at the reference precision and at twice it).
#include "DeepTestViews.h"
#include "MpfrReference.h"
#include "deep/DeepColumnEscaper.h"
#include "deep/DeepEscapeLoops.h"
#include "deep/X87Bound.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace DeepTestViews;

class DeepCertaintyTest : public QObject {
    Q_OBJECT

private slots:
    void blocksAgreeWithMpfr_data()
    {
        addBlockColumns();
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("mostRedone");

        // Beside the seahorse valley's point: orbits of 3,000 to 7,000
        // steps, where about one pixel in 3,000 comes out wrong without the
        // bound. Each block holds two of them.
        QTest::newRow("seahorse point, 1e-30")
            << kSeahorseRe << kSeahorseIm << "1e-30" << 0.6 << -0.2 << 20000 << 464 << 530 << 32 << 16;
        QTest::newRow("seahorse point, 1e-45")
            << kSeahorseRe << kSeahorseIm << "1e-45" << 0.6 << -0.2 << 20000 << 160 << 344 << 32 << 16;
        QTest::newRow("seahorse point, 1e-60")
            << kSeahorseRe << kSeahorseIm << "1e-60" << 0.6 << -0.2 << 20000 << 256 << 326 << 32 << 16;
        QTest::newRow("seahorse point, 1e-60, elsewhere")
            << kSeahorseRe << kSeahorseIm << "1e-60" << 0.6 << -0.2 << 20000 << 320 << 160 << 32 << 16;
        // Beside the tip of a filament: short orbits, all of them certain.
        QTest::newRow("tip's point, 1e-30")
            << kTipRe << kTipIm << "1e-30" << 0.7 << 0.3 << 10000 << 284 << 284 << 32 << 16;
        // A spiral's centre, on the point itself.
        QTest::newRow("spiral centre, 1e-45")
            << kSpiralRe << kSpiralIm << "1e-45" << 0.0 << 0.0 << 10000 << 284 << 284 << 32 << 16;
        // A minibrot of period 95, whose orbits pass within 1e-25 of 0 once
        // a period: the bound must shrink there as the orbit's derivative
        // does, or it would leave every pixel unsure.
        QTest::newRow("minibrot, 2e-49")
            << kMinibrotRe << kMinibrotIm << "2e-49" << 0.3 << 0.1 << 4000 << 284 << 284 << 32 << 16;
        // The needle, with the real axis through the block's row 16: its
        // points lie on the needle, whose orbits the MPFR loop itself cannot
        // decide (its two precisions disagree); the bound leaves all of them
        // unsure and they are redone, as ties.
        QTest::newRow("needle, 1e-40") << kNeedleRe << "0"
                                       << "1e-40" << 0.3 << 0.0 << 10000 << 284 << 284 << 32 << 32;
    }

    void blocksAgreeWithMpfr()
    {
        QFETCH(int, firstX);
        QFETCH(int, firstY);
        QFETCH(int, size);
        QFETCH(int, mostRedone);
        std::vector<std::string> texts;
        std::int32_t limit = 0;
        const MpfrCornerTexts corners = fetchCorners(texts, 400, limit);
        const DeepView view = deepViewOf(corners, limit);
        const mpfr_prec_t precision = view.precision();

        std::vector<std::int32_t> fast, certain;
        int redone = 0, fastRedone = 0;
        for (int x = firstX; x < firstX + size; ++x)
            for (const auto path : {DeepColumnEscaper::Path::Fast, DeepColumnEscaper::Path::Portable}) {
                DeepColumnEscaper escaper;
                escaper.setPath(path);
                escaper.start(view, x, 0, limit, firstY, size);
                while (!escaper.finished())
                    escaper.advance(Escape::kSliceSteps);
                for (int y = 0; y < size; ++y)
                    (path == DeepColumnEscaper::Path::Fast ? fast : certain).push_back(escaper.step(y));
                (path == DeepColumnEscaper::Path::Fast ? fastRedone : redone) += escaper.pixelsRedone();
            }

        std::vector<std::int32_t> reference, doubled;
        mpfrBlock(corners, firstX, firstY, size, limit, precision, reference, doubled);

        int undecided = 0, fastWrong = 0, wrong = 0;
        std::int32_t longest = 0;
        for (std::size_t k = 0; k < fast.size(); ++k) {
            longest = std::max(longest, doubled[k]);
            if (reference[k] != doubled[k]) {
                ++undecided;
                continue;
            }
            fastWrong += fast[k] != doubled[k];
            if (certain[k] != doubled[k] || fast[k] != doubled[k]) {
                ++wrong;
                qInfo("wrong at (%d, %d): %d (x87 %d), not %d", firstX + static_cast<int>(k) / size,
                      firstY + static_cast<int>(k) % size, certain[k], fast[k], doubled[k]);
            }
        }
        qInfo("%d bits: %zu pixels, %d redone (x87 %d), %d undecided by the MPFR loop, %d wrong in the x87 "
              "loops, longest orbit %d",
              static_cast<int>(precision), fast.size(), redone, fastRedone, undecided, fastWrong, longest);
        // A block of one colour would test little.
        QVERIFY(std::set<std::int32_t>(doubled.begin(), doubled.end()).size() >= 8);
        QCOMPARE(wrong, 0);
        QVERIFY(redone <= mostRedone);
        QVERIFY(fastRedone <= mostRedone);
    }

    // A pixel computed again runs within the column's slices, as the
    // loop's pixels do, so that the window's events and abandonment still
    // come between them: each slice stays within its budget (and one MPFR
    // step), the rows final from the top never go back, and slices of any
    // size give the same steps.
    void redoRunsInSlices_data()
    {
        QTest::addColumn<int>("budget");
        QTest::newRow("tiny slices") << 1;
        QTest::newRow("small slices") << 5000;
        QTest::newRow("the window's slices") << static_cast<int>(Escape::kSliceSteps);
    }

    void redoRunsInSlices()
    {
        QFETCH(int, budget);
        std::vector<std::string> texts;
        const MpfrCornerTexts corners = cornersOf(texts, kSeahorseRe, kSeahorseIm, "1e-45", 0.6, -0.2, 400);
        const std::int32_t limit = 20000;
        const DeepView view = deepViewOf(corners, limit);
        // Column 168's rows 344 to 375 hold pixel (168, 360), which the
        // bound leaves unsure.
        struct Run {
            std::vector<std::int32_t> steps;
            int redone = 0;
            bool withinBudgets = true, rowsKept = true;
        };
        const auto run = [&](std::uint64_t slice) {
            Run result;
            DeepColumnEscaper escaper;
            escaper.setPath(DeepColumnEscaper::Path::Portable);
            escaper.start(view, 168, 0, limit, 344, 32);
            int rowsDone = 0;
            while (!escaper.finished()) {
                const std::uint64_t before = escaper.stepsRun();
                const int rows = escaper.advance(slice);
                result.withinBudgets &=
                    escaper.stepsRun() - before <= slice + DeepColumnEscaper::kRedoStepCost;
                result.rowsKept &= rows >= rowsDone;
                rowsDone = rows;
            }
            for (int y = 0; y < 32; ++y)
                result.steps.push_back(escaper.step(y));
            result.redone = escaper.pixelsRedone();
            return result;
        };
        const Run whole = run(UINT64_MAX), sliced = run(static_cast<std::uint64_t>(budget));
        QVERIFY(whole.redone >= 1);
        QCOMPARE(sliced.redone, whole.redone);
        QVERIFY(sliced.withinBudgets);
        QVERIFY(sliced.rowsKept);
        QCOMPARE(sliced.steps, whole.steps);
        QCOMPARE(whole.steps[16], mpfrReferenceStep(corners, 168, 360, limit, 2 * view.precision()));
        for (int y = 0; y < 32; ++y)
            QCOMPARE(whole.steps[static_cast<std::size_t>(y)],
                     DeepEscape::escapeStep(view, 168, 344 + y, limit));
    }

    // The pair's two pixels reach the limit in the same round, the column's
    // last two: the pair hands back one of them, and the other must end
    // too, at the limit, when it runs alone.
    void pairReachesTheLimitTogether()
    {
        std::vector<std::string> texts;
        const MpfrCornerTexts corners = cornersOf(texts, kSpiralRe, kSpiralIm, "1e-45", 0.0, 0.0, 400);
        const std::int32_t limit = 50;
        const DeepView view = deepViewOf(corners, limit);
        DeepColumnEscaper escaper;
        escaper.start(view, 300, 0, limit, 300, 2);
        for (int slice = 0; slice < 100 && !escaper.finished(); ++slice)
            escaper.advance(Escape::kSliceSteps);
        QVERIFY(escaper.finished());
        for (int y = 0; y < 2; ++y) {
            QCOMPARE(escaper.step(y), Escape::kNoEscape);
            QCOMPARE(escaper.step(y), DeepEscape::escapeStep(view, 300, 300 + y, limit));
        }
    }

    // The bound must hold at every step: the loop's point Zh_n + d_n (Zh
    // the reference's MPFR orbit, recomputed here with the same
    // operations) against the pixel's orbit at four times the reference
    // precision, for pixels of a chaotic block, the two of it that come out
    // wrong without the bound among them. Their orbits run about 5,000
    // steps and rebase many times. Each loop is run a step at a time: the
    // portable one, the one-pixel x87 code and the pair (each pixel with
    // the one below it), whose bounds are carried in doubles; the pair also
    // 200 rounds at a time, checked where each run ends.
    void boundHoldsAtEveryStep_data()
    {
        QTest::addColumn<QString>("loop");
        // The pair's rounds a run: its majorant of |d| is carried from one
        // round to the next only within a run.
        QTest::addColumn<int>("rounds");
        QTest::newRow("portable") << "portable" << 1;
        if (DeepEscapeLoops::hasX87()) {
            QTest::newRow("x87") << "x87" << 1;
            QTest::newRow("x87 pairs") << "pairs" << 1;
            QTest::newRow("x87 pairs, long runs") << "pairs" << 200;
        }
    }

    void boundHoldsAtEveryStep()
    {
        QFETCH(QString, loop);
        QFETCH(int, rounds);
        std::vector<std::string> texts;
        const MpfrCornerTexts corners = cornersOf(texts, kSeahorseRe, kSeahorseIm, "1e-45", 0.6, -0.2, 400);
        const std::int32_t limit = 20000;
        const DeepView view = deepViewOf(corners, limit);
        const mpfr_prec_t precision = view.precision();

        const auto [referenceRe, referenceIm] = referenceOrbitOf(view);

        // A pixel as the loop holds it, and its exact orbit.
        struct Tracked {
            int x, y;
            DeepPixel pixel;
            MpfrOrbit exact;
            std::int32_t checkedSteps = 0;
            bool ended = false;
        };
        MpfrValue part(4 * precision);
        double tightest = 0; // the largest share of the bound the error took
        bool held = true;
        // Steps the exact orbit to the pixel's step and compares.
        const auto check = [&](Tracked &tracked) {
            // A pixel whose test the pair left pending holds the offset
            // after its step.
            const std::int32_t steps = tracked.pixel.i + (tracked.pixel.testPending ? 1 : 0);
            for (; tracked.checkedSteps < steps; ++tracked.checkedSteps)
                tracked.exact.step();
            const DeepPixel &pixel = tracked.pixel;
            const long double error = orbitError(referenceRe, referenceIm, pixel, tracked.exact, part);
            if (!(error <= pixel.error) && held) {
                held = false;
                qWarning("(%d, %d) at step %d: error %g above the bound %g", tracked.x, tracked.y, pixel.i,
                         static_cast<double>(error), static_cast<double>(pixel.error));
            }
            if (pixel.error > 0)
                tightest = std::max(tightest, static_cast<double>(error / pixel.error));
        };

        std::vector<std::pair<int, int>> pixels = {{168, 360}, {174, 358}, {160, 344}, {175, 350},
                                                   {180, 370}, {190, 345}, {165, 372}, {185, 359}};
        if (loop == "pairs") {
            std::vector<std::pair<int, int>> paired;
            for (const auto &[x, y] : pixels) {
                paired.emplace_back(x, y);
                paired.emplace_back(x, y + 1);
            }
            pixels = paired;
        }
        std::vector<Tracked> tracked;
        for (const auto &[x, y] : pixels) {
            tracked.push_back({x, y, DeepPixel{}, MpfrOrbit(4 * precision)});
            tracked.back().pixel.row = y;
            gridPoint(tracked.back().exact.cr.get(), corners.left, corners.right, x, kImageSize);
            gridPoint(tracked.back().exact.ci.get(), corners.top, corners.bottom, y, kImageSize);
        }
        DeepFeed feed = feedOf(view, 0, limit);
        const auto single = [&](Tracked &one) {
            while (!one.ended) {
                const std::int32_t result = loop == "portable"
                                                ? DeepEscapeLoops::runPortable(one.pixel, feed, 1)
                                                : DeepEscapeLoops::runX87(one.pixel, feed, 1);
                one.ended = result != DeepEscapeLoops::kStillRunning;
                if (!one.ended)
                    check(one);
            }
        };
        for (std::size_t k = 0; k < tracked.size(); k += loop == "pairs" ? 2 : 1) {
            feed.dcr = view.columnOffset(tracked[k].x);
            if (loop != "pairs") {
                single(tracked[k]);
                continue;
            }
            DeepPixel pair[2] = {tracked[k].pixel, tracked[k + 1].pixel};
            X87Bound::Lane lanes[2];
            QVERIFY(X87Bound::setUp(lanes[0], pair[0], feed) && X87Bound::setUp(lanes[1], pair[1], feed));
            while (!tracked[k].ended && !tracked[k + 1].ended) {
                for (int j = 0; j < 2; ++j)
                    X87Bound::load(lanes[j], pair[j]);
                const int ended = DeepEscapeLoops::runX87Pair(pair, lanes, feed, rounds);
                for (int j = 0; j < 2; ++j)
                    X87Bound::leave(lanes[j], pair[j]);
                if (ended > 0) {
                    const int j = (ended - 1) / 2;
                    const std::int32_t result =
                        ended % 2 ? DeepEscapeLoops::runPortable(
                                        pair[j], feed, DeepEscapeLoops::portableSteps(pair[j], limit))
                                  : Escape::kNoEscape;
                    tracked[k + j].ended = result != DeepEscapeLoops::kStillRunning;
                }
                for (int j = 0; j < 2; ++j) {
                    tracked[k + j].pixel = pair[j];
                    if (!tracked[k + j].ended)
                        check(tracked[k + j]);
                }
            }
            single(tracked[k].ended ? tracked[k + 1] : tracked[k]);
        }
        qInfo("the error took up to %.3g of the bound", tightest);
        QVERIFY(held);
    }
};

QTEST_APPLESS_MAIN(DeepCertaintyTest)
#include "tst_deepcertainty.moc"
