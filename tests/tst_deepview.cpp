// The deep path's pieces: which views it refuses, the pixel offsets, the
// reference orbit in slices and its limit, and the column escaper's paths,
// slices and threads (DeepView.h, ReferenceOrbit.h, DeepColumnEscaper.h).
#include "MpfrReference.h"
#include "base/Errors.h"
#include "deep/DeepColumnEscaper.h"
#include "numeric/X87Mode.h"

#include <QTest>

#include <gmp.h>

#include <string>
#include <thread>
#include <vector>

namespace {

constexpr mpfr_prec_t kTestBits = 15000;

MpfrValue number(const char *text, mpfr_prec_t bits = kTestBits)
{
    MpfrValue value(bits);
    mpfr_set_str(value.get(), text, 0, MPFR_RNDN);
    return value;
}

// Counts the bytes GMP's allocator hands out while it lives (one thread).
class AllocationCount {
public:
    AllocationCount()
    {
        mp_get_memory_functions(&s_allocate, &s_reallocate, &s_free);
        s_bytes = 0;
        mp_set_memory_functions(
            [](std::size_t size) {
                s_bytes += size;
                return s_allocate(size);
            },
            [](void *block, std::size_t oldSize, std::size_t newSize) {
                s_bytes += newSize;
                return s_reallocate(block, oldSize, newSize);
            },
            s_free);
    }
    ~AllocationCount() { mp_set_memory_functions(s_allocate, s_reallocate, s_free); }
    AllocationCount(const AllocationCount &) = delete;
    AllocationCount &operator=(const AllocationCount &) = delete;

    std::size_t bytes() const { return s_bytes; }

private:
    static inline void *(*s_allocate)(std::size_t) = nullptr;
    static inline void *(*s_reallocate)(void *, std::size_t, std::size_t) = nullptr;
    static inline void (*s_free)(void *, std::size_t) = nullptr;
    static inline std::size_t s_bytes = 0;
};

// centre -/+ side * share, at kTestBits.
MpfrValue edge(const QString &centre, const QString &side, double share)
{
    MpfrValue value = number(side.toLatin1().constData());
    mpfr_mul_d(value.get(), value.get(), share, MPFR_RNDN);
    mpfr_add(value.get(), value.get(), number(centre.toLatin1().constData()).get(), MPFR_RNDN);
    return value;
}

// A view of the given width and height about a centre; the centre lies
// 0.4 of the way across and 0.45 of the way down, off the pixel grid.
DeepView viewAbout(const QString &re, const QString &im, const QString &width, const QString &height,
                   std::int32_t limit, std::int32_t cap = ReferenceOrbit::kMaxStoredSteps)
{
    return DeepView(edge(re, width, -0.4), edge(re, width, 0.6), edge(im, height, -0.45),
                    edge(im, height, 0.55), limit, cap);
}

void computeOrbit(DeepView &view)
{
    while (!view.advance(view.orbitSliceSteps())) {
    }
}

// The spiral of the agreement test, 1e-30 wide, as texts and as a view.
const MpfrCornerTexts kSpiral{
    "-0.7748681296456289251574194756201236874899", "-0.7748681296456289251574194756191236874899",
    "0.1346228068425293525850473677660501520234", "0.1346228068425293525850473677670501520234", 200};

DeepView spiralView(std::int32_t limit)
{
    DeepView view(
        number(kSpiral.left, kSpiral.cornerPrecision), number(kSpiral.right, kSpiral.cornerPrecision),
        number(kSpiral.top, kSpiral.cornerPrecision), number(kSpiral.bottom, kSpiral.cornerPrecision), limit);
    computeOrbit(view);
    return view;
}

// c = i at the centre of a view 2^-60 wide: the reference never escapes.
DeepView viewAtI(std::int32_t limit)
{
    DeepView view(number("-0x1p-61"), number("0x1p-61"), number("0x0.fffffffffffffffp0"),
                  number("0x1.000000000000001p0"), limit);
    computeOrbit(view);
    return view;
}

std::vector<std::int32_t> column(const DeepView &view, int x, std::int32_t limit)
{
    DeepColumnEscaper escaper;
    escaper.start(view, x, 0, limit);
    while (!escaper.finished())
        escaper.advance(Escape::kSliceSteps);
    std::vector<std::int32_t> steps;
    for (int y = 0; y < kImageSize; ++y)
        steps.push_back(escaper.step(y));
    return steps;
}

} // namespace

class DeepViewTest : public QObject {
    Q_OBJECT

private slots:
    // Views too deep or too far are refused when made; a limit whose
    // orbit would not fit the cap when the orbit reaches it.
    void refusedViews_data()
    {
        QTest::addColumn<QString>("re");
        QTest::addColumn<QString>("im");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QString>("error");
        const int cap = ReferenceOrbit::kMaxStoredSteps;
        // clang-format off
        QTest::newRow("1e-4000 wide") << "-0.75" << "0.1" << "1e-4000" << "1e-4000" << 10 << cap << "";
        QTest::newRow("1e-4401 wide") << "-0.75" << "0.1" << "1e-4401" << "1e-4000" << 10 << cap << "deep";
        QTest::newRow("1e-4401 high") << "-0.75" << "0.1" << "1e-4000" << "1e-4401" << 10 << cap << "deep";
        QTest::newRow("zero wide") << "-0.75" << "0.1" << "0" << "1e-30" << 10 << cap << "";
        QTest::newRow("a point") << "-0.75" << "0.1" << "0" << "0" << 10 << cap << "";
        QTest::newRow("corner beyond 1e300") << "-0.75" << "1.1e300" << "1" << "1" << 10 << cap << "deep";
        QTest::newRow("corner within 1e300") << "-0.75" << "0.9e300" << "1" << "1" << 10 << cap << "";
        // The main cardioid's point never escapes: its orbit needs all the
        // limit's steps. The cap's points hold cap - 1 steps after Z_0.
        QTest::newRow("limit beyond the cap") << "-0.1" << "0.1" << "1e-20" << "1e-20" << 500 << 500 << "limit";
        QTest::newRow("limit at the cap") << "-0.1" << "0.1" << "1e-20" << "1e-20" << 499 << 500 << "";
        QTest::newRow("beyond the cap, reference escapes")
            << "0.5" << "0.5" << "1e-20" << "1e-20" << 100000 << 500 << "";
        // clang-format on
    }

    void refusedViews()
    {
        QFETCH(QString, re);
        QFETCH(QString, im);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(int, limit);
        QFETCH(int, cap);
        QFETCH(QString, error);
        QString caught;
        try {
            DeepView view = viewAbout(re, im, width, height, limit, cap);
            computeOrbit(view);
            QVERIFY(view.covers(limit));
        } catch (const DeepViewTooDeepError &e) {
            caught = "deep";
            QVERIFY(!e.message().empty());
        } catch (const DeepLimitTooHighError &e) {
            caught = "limit";
            QVERIFY(!e.message().empty());
        }
        QCOMPARE(caught, error);
    }

    // Each column's and row's offset from the reference point is the exact
    // one, c - C, correctly rounded to extended.
    void offsetsAreExact_data()
    {
        QTest::addColumn<QString>("re");
        QTest::addColumn<QString>("im");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        // clang-format off
        QTest::newRow("1e-20") << "-0.75" << "0.1" << "1.234e-20" << "1e-20";
        QTest::newRow("1e-300, wide and low") << "0.3" << "-0.5" << "3e-300" << "-1.7e-301";
        QTest::newRow("1e-3000") << "-1.25" << "0.001" << "1e-3000" << "1e-3000";
        QTest::newRow("a point") << "-0.75" << "0.1" << "0" << "0";
        // clang-format on
    }

    void offsetsAreExact()
    {
        QFETCH(QString, re);
        QFETCH(QString, im);
        QFETCH(QString, width);
        QFETCH(QString, height);
        const MpfrValue left = edge(re, width, -0.4), right = edge(re, width, 0.6);
        const MpfrValue top = edge(im, height, -0.45), bottom = edge(im, height, 0.55);
        const DeepView view(left, right, top, bottom, 10);
        const ReferenceOrbit &orbit = view.orbit();
        // (a (600 - k) + b k) / 600 - C, near enough to exact that rounding
        // it to extended is rounding the exact value.
        MpfrValue exact(4 * kTestBits), term(4 * kTestBits);
        const auto offset = [&](const MpfrValue &a, const MpfrValue &b, const MpfrValue &reference, int k) {
            mpfr_mul_si(exact.get(), a.get(), kImageSize - k, MPFR_RNDN);
            mpfr_mul_si(term.get(), b.get(), k, MPFR_RNDN);
            mpfr_add(exact.get(), exact.get(), term.get(), MPFR_RNDN);
            mpfr_div_si(exact.get(), exact.get(), kImageSize, MPFR_RNDN);
            mpfr_sub(exact.get(), exact.get(), reference.get(), MPFR_RNDN);
            return mpfr_get_ld(exact.get(), MPFR_RNDN);
        };
        for (int k = 0; k < kImageSize; ++k) {
            QCOMPARE(view.columnOffset(k), offset(left, right, orbit.pointRe(), k));
            QCOMPARE(view.rowOffset(k), offset(top, bottom, orbit.pointIm(), k));
        }
        // The reference point is the centre, to the orbit's precision.
        MpfrValue centre(4 * kTestBits);
        mpfr_add(centre.get(), left.get(), right.get(), MPFR_RNDN);
        mpfr_div_2ui(centre.get(), centre.get(), 1, MPFR_RNDN);
        mpfr_sub(centre.get(), centre.get(), orbit.pointRe().get(), MPFR_RNDN);
        QVERIFY(mpfr_zero_p(centre.get()) ||
                mpfr_get_exp(centre.get()) <= mpfr_get_exp(left.get()) - orbit.precision() + 1);
    }

    // The 1,200 offsets of a view share one set of scratch values for each
    // axis: fresh values for every offset were 48 MB of allocations for
    // corners of 20,000 digits, which held the window's thread for up to a
    // second under AddressSanitizer. Counted through GMP's allocator, which
    // MPFR's values take their limbs from: with shared scratch a view takes
    // about 20 corners' worth (the orbit's values, the scratch, MPFR's small
    // blocks), with fresh values some 3,600.
    void offsetsShareTheirScratch()
    {
        const QString re = QStringLiteral("-0.74364388703715870472"), im = QStringLiteral("0.13182590420531");
        const QString side = QStringLiteral("1e-3000");
        const MpfrValue left = edge(re, side, -0.4), right = edge(re, side, 0.6);
        const MpfrValue top = edge(im, side, -0.45), bottom = edge(im, side, 0.55);
        const AllocationCount count;
        const DeepView view(left, right, top, bottom, 10);
        const std::size_t cornerBytes = mpfr_custom_get_size(left.precision());
        QVERIFY2(count.bytes() < 64 * cornerBytes,
                 qPrintable(QStringLiteral("%1 corners").arg(count.bytes() / cornerBytes)));
    }

    // Slices of any budget compute the same orbit, each within its budget.
    void orbitInSlices()
    {
        const DeepView whole = spiralView(1000);
        DeepView sliced(number(kSpiral.left, kSpiral.cornerPrecision),
                        number(kSpiral.right, kSpiral.cornerPrecision),
                        number(kSpiral.top, kSpiral.cornerPrecision),
                        number(kSpiral.bottom, kSpiral.cornerPrecision), 1000);
        std::int32_t before = sliced.orbit().lastIndex();
        QCOMPARE(before, 0);
        while (!sliced.advance(7)) {
            const std::int32_t now = sliced.orbit().lastIndex();
            QCOMPARE(now - before, 7);
            before = now;
        }
        QVERIFY(sliced.orbit().escaped());
        QCOMPARE(sliced.orbit().lastIndex(), whole.orbit().lastIndex());
        for (std::int32_t n = 0; n <= whole.orbit().lastIndex(); ++n) {
            QCOMPARE(sliced.orbit().points()[n].twiceRe, whole.orbit().points()[n].twiceRe);
            QCOMPARE(sliced.orbit().points()[n].twiceIm, whole.orbit().points()[n].twiceIm);
            QCOMPARE(sliced.orbit().points()[n].excess, whole.orbit().points()[n].excess);
        }
    }

    // An orbit that has not escaped serves limits up to its own; a raised
    // limit extends it, and pixels come out as from a view made for it.
    void raisedLimit()
    {
        DeepView view = viewAtI(100);
        QVERIFY(!view.orbit().escaped());
        QVERIFY(view.covers(100));
        QVERIFY(!view.covers(101));
        DeepColumnEscaper escaper;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, escaper.start(view, 0, 0, 101));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, DeepEscape::escapeStep(view, 0, 0, 101));
        view.setLimit(400);
        QVERIFY(!view.orbitReady());
        computeOrbit(view);
        QVERIFY(view.covers(400));
        QCOMPARE(column(view, 123, 400), column(viewAtI(400), 123, 400));
        QCOMPARE(column(view, 123, 100), column(viewAtI(100), 123, 100));
        // A lower limit keeps the orbit.
        view.setLimit(50);
        QVERIFY(view.covers(400));

        // An orbit that escaped serves any limit.
        const DeepView spiral = spiralView(200);
        QVERIFY(spiral.orbit().escaped());
        QVERIFY(spiral.covers(1000000));
    }

    // The escaper gives the plain one-pixel loop's steps, whatever the
    // slices and the first row; rows before rowsDone() are final, and a
    // slice runs at most one step more than its budget.
    void slicesAgree_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("budget");
        QTest::addColumn<int>("firstRow");
        using Path = DeepColumnEscaper::Path;
        for (Path path : {Path::Fast, Path::Portable}) {
            const char *name = path == Path::Fast ? "fast" : "portable";
            QTest::addRow("%s, one step a slice", name) << int(path) << 1 << 0;
            QTest::addRow("%s, 997 steps a slice", name) << int(path) << 997 << 0;
            QTest::addRow("%s, long slices from row 137", name)
                << int(path) << int(Escape::kSliceSteps) << 137;
            QTest::addRow("%s, from the last row", name) << int(path) << 1000 << 599;
        }
    }

    void slicesAgree()
    {
        QFETCH(int, path);
        QFETCH(int, budget);
        QFETCH(int, firstRow);
        const std::int32_t limit = 1000;
        const DeepView view = spiralView(limit);
        DeepColumnEscaper escaper;
        escaper.setPath(static_cast<DeepColumnEscaper::Path>(path));
        for (int x : {0, 311, 599}) {
            std::vector<std::int32_t> plain;
            std::uint64_t plainSteps = 0;
            for (int y = 0; y < kImageSize; ++y) {
                plain.push_back(DeepEscape::escapeStep(view, x, y, limit));
                if (y >= firstRow)
                    plainSteps += plain.back() < 0 ? limit : plain.back() + 1;
            }
            escaper.start(view, x, firstRow, limit);
            QCOMPARE(escaper.rowsDone(), firstRow);
            int rowsDone = firstRow;
            while (!escaper.finished()) {
                const std::uint64_t stepsBefore = escaper.stepsRun();
                const int now = escaper.advance(static_cast<std::uint64_t>(budget));
                QCOMPARE(now, escaper.rowsDone());
                QVERIFY(escaper.stepsRun() - stepsBefore <= static_cast<std::uint64_t>(budget) + 1);
                QVERIFY(now >= rowsDone);
                for (int y = rowsDone; y < now; ++y)
                    QCOMPARE(escaper.step(y), plain[static_cast<std::size_t>(y)]);
                rowsDone = now;
            }
            QCOMPARE(escaper.stepsRun(), plainSteps);
        }
    }

    // A limit of 1 or less runs one step, as the shallow kernel does.
    void shortLimits_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("1") << 1;
        QTest::newRow("0") << 0;
        QTest::newRow("-5") << -5;
    }

    void shortLimits()
    {
        QFETCH(int, limit);
        // A view across |c| = 2, where the first step escapes for some
        // pixels only.
        const DeepView view = [] {
            DeepView v(number("1.9999999999999999999999"), number("2.0000000000000000000001"),
                       number("-1e-22"), number("1e-22"), 1);
            computeOrbit(v);
            return v;
        }();
        const MpfrCornerTexts texts{"1.9999999999999999999999", "2.0000000000000000000001", "-1e-22", "1e-22",
                                    kTestBits};
        int escaped = 0;
        for (int x = 0; x < kImageSize; x += 50) {
            const std::vector<std::int32_t> steps = column(view, x, limit);
            for (int y = 0; y < kImageSize; y += 50) {
                QCOMPARE(steps[static_cast<std::size_t>(y)], mpfrReferenceStep(texts, x, y, 1, 400));
                escaped += steps[static_cast<std::size_t>(y)] == 0;
            }
        }
        QVERIFY(escaped > 0 && escaped < 144);
    }

    // Escapers on two threads share one view and its orbit.
    void threadsShareTheView()
    {
        const std::int32_t limit = 1000;
        const DeepView view = spiralView(limit);
        std::vector<std::vector<std::int32_t>> columns(kImageSize / 10);
        const auto work = [&](int part) {
            X87Mode::setExtendedRoundToNearest();
            for (std::size_t k = static_cast<std::size_t>(part); k < columns.size(); k += 2)
                columns[k] = column(view, static_cast<int>(k) * 10, limit);
        };
        std::thread other(work, 1);
        work(0);
        other.join();
        for (std::size_t k = 0; k < columns.size(); ++k)
            for (int y = 0; y < kImageSize; y += 7)
                QCOMPARE(columns[k][static_cast<std::size_t>(y)],
                         DeepEscape::escapeStep(view, static_cast<int>(k) * 10, y, limit));
    }
};

QTEST_APPLESS_MAIN(DeepViewTest)
#include "tst_deepview.moc"
