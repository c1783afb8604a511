// Iteration skipping on the portable path (SkipTable.h): deep pixels that
// jump along the reference orbit must keep an error bound that holds, and
// so give the plain per-pixel MPFR loop's escape steps wherever that one
// decides, and the steps they give without jumps.
#include "DeepTestViews.h"
#include "MpfrReference.h"
#include "deep/DeepColumnEscaper.h"
#include "deep/DeepEscapeLoops.h"
#include "deep/SkipTable.h"

#include <QTest>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace DeepTestViews;

Q_DECLARE_METATYPE(DeepColumnEscaper::Path)

namespace {

// The centre of a spiral about a Misiurewicz point of preperiod 20 and
// period 3, to 110 digits, for a view 1e-100 wide.
const char kDeepSpiralRe[] = "-0.774868129645628925157419475619753687489872195095773373188292457205409595635"
                             "02951690269339643111698909887527121";
const char kDeepSpiralIm[] = "0.1346228068425293525850473677664601520233572586572244190697904789980090535425"
                             "0157477259115344574721034815670091";

// The view's table; with smallnessBits, radii of 2^-smallnessBits |2 Z|
// (near where the steps stop being linear, where the guards against escape
// and rebase bind) and jumps taken wherever the radii admit them, so that
// nothing but the radii keeps the pixels' bounds.
SkipTable tableOf(const DeepView &view, int smallnessBits = 0)
{
    SkipTable table =
        smallnessBits ? SkipTable(view, std::ldexp(1.0L, -smallnessBits), INFINITY) : SkipTable(view);
    while (!table.advance(UINT64_MAX)) {
    }
    return table;
}

struct ColumnRun {
    std::vector<std::int32_t> steps;
    std::uint64_t run = 0, skipped = 0;
    int redone = 0;
};

// The path's steps for the block, column by column, in slices of
// sliceSteps.
ColumnRun runBlock(const DeepView &view, const SkipTable *skips, int firstX, int firstY, int size,
                   std::int32_t limit, DeepColumnEscaper::Path path = DeepColumnEscaper::Path::Portable,
                   std::uint64_t sliceSteps = Escape::kSliceSteps)
{
    ColumnRun result;
    DeepColumnEscaper escaper;
    escaper.setPath(path);
    escaper.setSkipTable(skips);
    for (int x = firstX; x < firstX + size; ++x) {
        runColumn(escaper, view, x, firstY, size, limit, result.steps, sliceSteps);
        result.run += escaper.stepsRun();
        result.skipped += escaper.stepsSkipped();
        result.redone += escaper.pixelsRedone();
    }
    return result;
}

} // namespace

class DeepSkipTest : public QObject {
    Q_OBJECT

private slots:
    void blocksAgreeWithMpfr_data()
    {
        addBlockColumns();
        QTest::addColumn<double>("leastSkipped"); // share of the steps
        QTest::addColumn<int>("smallnessBits");   // 0: the table's own

        // Chaotic orbits of 3,000 to 7,000 steps beside a Misiurewicz
        // point, where the bound is tightest against the decisions.
        QTest::newRow("seahorse point, 1e-30")
            << kSeahorseRe << kSeahorseIm << "1e-30" << 0.6 << -0.2 << 20000 << 464 << 530 << 0.2 << 0;
        QTest::newRow("spiral centre, 1e-100")
            << kDeepSpiralRe << kDeepSpiralIm << "1e-100" << 0.0 << 0.0 << 12000 << 250 << 50 << 0.5 << 0;
        // Orbits that pass near 0 once a period, where the pixels rebase
        // and jump again from the orbit's start.
        QTest::newRow("minibrot, 2e-49")
            << kMinibrotRe << kMinibrotIm << "2e-49" << 0.3 << 0.1 << 12000 << 284 << 284 << 0.5 << 0;
        // Jumps that reach where the steps stop being linear and the guards
        // against escape and rebase bind: many more pixels are redone, but
        // none may come out wrong.
        QTest::newRow("seahorse point, 1e-30, smallness 1/8")
            << kSeahorseRe << kSeahorseIm << "1e-30" << 0.6 << -0.2 << 20000 << 464 << 530 << 0.0 << 3;
        QTest::newRow("minibrot, 2e-49, smallness 1/8")
            << kMinibrotRe << kMinibrotIm << "2e-49" << 0.3 << 0.1 << 12000 << 284 << 284 << 0.0 << 3;
    }

    void blocksAgreeWithMpfr()
    {
        QFETCH(int, firstX);
        QFETCH(int, firstY);
        QFETCH(double, leastSkipped);
        QFETCH(int, smallnessBits);
        const int size = 24;
        std::vector<std::string> texts;
        std::int32_t limit = 0;
        const MpfrCornerTexts corners = fetchCorners(texts, 500, limit);
        const DeepView view = deepViewOf(corners, limit);
        const SkipTable table = tableOf(view, smallnessBits);
        const ColumnRun plain = runBlock(view, nullptr, firstX, firstY, size, limit);
        const ColumnRun skipping = runBlock(view, &table, firstX, firstY, size, limit);
        std::vector<std::int32_t> reference, doubled;
        mpfrBlock(corners, firstX, firstY, size, limit, view.precision(), reference, doubled);

        int undecided = 0, wrong = 0;
        for (std::size_t k = 0; k < doubled.size(); ++k) {
            if (reference[k] != doubled[k]) {
                ++undecided;
                continue;
            }
            if (skipping.steps[k] != doubled[k]) {
                ++wrong;
                qInfo("wrong at (%d, %d): %d, not %d", firstX + static_cast<int>(k) / size,
                      firstY + static_cast<int>(k) % size, skipping.steps[k], doubled[k]);
            }
        }
        const double skippedShare =
            static_cast<double>(skipping.skipped) / static_cast<double>(skipping.skipped + skipping.run);
        qInfo("%d bits, %d levels: %.1f %% of the steps skipped, %d redone (%d without), %d undecided",
              static_cast<int>(view.precision()), table.levels(), 100 * skippedShare, skipping.redone,
              plain.redone, undecided);
        QVERIFY(std::set<std::int32_t>(doubled.begin(), doubled.end()).size() >= 8);
        QCOMPARE(wrong, 0);
        QCOMPARE(skipping.steps, plain.steps);
        QVERIFY(skippedShare >= leastSkipped);
        if (smallnessBits == 0)
            QVERIFY(skipping.redone <= plain.redone + 2);
    }

    // The table's own radii and error share leave about as many pixels
    // unsure as no jumps do, over every 16th column of whole images beside
    // the seahorse point, where each bit the jumps add to the bound shows in
    // the redone share (a share of 1/4 already triples it at 1e-20).
    void ownSettingsRedoAsWithout_data()
    {
        addViewColumns();
        QTest::addColumn<double>("leastSkipped"); // share of the steps

        QTest::newRow("seahorse point, 1e-20")
            << kSeahorseRe << kSeahorseIm << "1e-20" << 0.45 << 0.0 << 17000 << 0.15;
        QTest::newRow("seahorse point, 1e-45")
            << kSeahorseRe << kSeahorseIm << "1e-45" << 0.6 << -0.2 << 7900 << 0.5;
    }

    void ownSettingsRedoAsWithout()
    {
        QFETCH(double, leastSkipped);
        std::vector<std::string> texts;
        std::int32_t limit = 0;
        const MpfrCornerTexts corners = fetchCorners(texts, 400, limit);
        const DeepView view = deepViewOf(corners, limit);
        const SkipTable table = tableOf(view);
        ColumnRun plain, skipping;
        DeepColumnEscaper escapers[2];
        escapers[1].setSkipTable(&table);
        for (int x = 8; x < view.width(); x += 16)
            for (auto [escaper, run] :
                 {std::pair(&escapers[0], &plain), std::pair(&escapers[1], &skipping)}) {
                escaper->setPath(DeepColumnEscaper::Path::Portable);
                runColumn(*escaper, view, x, 0, view.height(), limit, run->steps);
                run->run += escaper->stepsRun();
                run->skipped += escaper->stepsSkipped();
                run->redone += escaper->pixelsRedone();
            }
        const double skippedShare =
            static_cast<double>(skipping.skipped) / static_cast<double>(skipping.skipped + skipping.run);
        qInfo("%.1f %% of the steps skipped, %d of %zu pixels redone (%d without)", 100 * skippedShare,
              skipping.redone, plain.steps.size(), plain.redone);
        QCOMPARE(skipping.steps, plain.steps);
        QVERIFY(skippedShare >= leastSkipped);
        QVERIFY(plain.redone > 10);
        QVERIFY(skipping.redone <= plain.redone + plain.redone / 3 + 2);
    }

    // The fast path jumps where jumps pay and runs the x87 pair elsewhere
    // (DeepColumnEscaper::setSkipTable): the MPFR loop's steps wherever it
    // decides, the steps without jumps, and the same work whatever the
    // slices, so that the picture and its time do not depend on how the
    // columns are shared out.
    void fastPathJumpsWherePaying_data()
    {
        addBlockColumns();
        QTest::addColumn<double>("leastSkipped"); // share of the steps

        QTest::newRow("seahorse point, 1e-30")
            << kSeahorseRe << kSeahorseIm << "1e-30" << 0.6 << -0.2 << 20000 << 464 << 530 << 0.1;
        QTest::newRow("spiral centre, 1e-100")
            << kDeepSpiralRe << kDeepSpiralIm << "1e-100" << 0.0 << 0.0 << 12000 << 250 << 50 << 0.5;
        QTest::newRow("minibrot, 2e-49")
            << kMinibrotRe << kMinibrotIm << "2e-49" << 0.3 << 0.1 << 12000 << 284 << 284 << 0.5;
    }

    void fastPathJumpsWherePaying()
    {
        QFETCH(int, firstX);
        QFETCH(int, firstY);
        QFETCH(double, leastSkipped);
        using Path = DeepColumnEscaper::Path;
        const int size = 24;
        std::vector<std::string> texts;
        std::int32_t limit = 0;
        const MpfrCornerTexts corners = fetchCorners(texts, 500, limit);
        const DeepView view = deepViewOf(corners, limit);
        const SkipTable table = tableOf(view);
        const ColumnRun plain = runBlock(view, nullptr, firstX, firstY, size, limit, Path::Fast);
        const ColumnRun jumping = runBlock(view, &table, firstX, firstY, size, limit, Path::Fast);
        std::vector<std::int32_t> reference, doubled;
        mpfrBlock(corners, firstX, firstY, size, limit, view.precision(), reference, doubled);
        for (std::size_t k = 0; k < doubled.size(); ++k)
            if (reference[k] == doubled[k] && jumping.steps[k] != doubled[k])
                QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, not %4")
                                     .arg(firstX + static_cast<int>(k) / size)
                                     .arg(firstY + static_cast<int>(k) % size)
                                     .arg(jumping.steps[k])
                                     .arg(doubled[k])));
        QCOMPARE(jumping.steps, plain.steps);
        const double skippedShare =
            static_cast<double>(jumping.skipped) / static_cast<double>(jumping.skipped + jumping.run);
        qInfo("%.1f %% of the steps skipped, %d redone (%d without)", 100 * skippedShare, jumping.redone,
              plain.redone);
        QVERIFY(skippedShare >= leastSkipped);
        QVERIFY(jumping.redone <= plain.redone + 2);
        // In slices of 37 steps and all at once: the same escape steps, and
        // about as many skipped (the pair's majorant starts afresh at each
        // call, which may move a hand-over).
        for (const std::uint64_t slice : {std::uint64_t{37}, UINT64_MAX}) {
            const ColumnRun sliced = runBlock(view, &table, firstX, firstY, size, limit, Path::Fast, slice);
            QCOMPARE(sliced.steps, jumping.steps);
            QVERIFY2(std::abs(static_cast<double>(sliced.skipped) - static_cast<double>(jumping.skipped)) <=
                         0.02 * static_cast<double>(jumping.skipped),
                     qPrintable(QStringLiteral("%1 skipped against %2").arg(sliced.skipped).arg(jumping.skipped)));
        }
    }

    // A table holds for its own view's offsets and orbit only: either path
    // refuses another view's (here one a pixel to the side, whose orbit
    // and offsets are others) and one not finished.
    void foreignTableIsRefused_data()
    {
        QTest::addColumn<DeepColumnEscaper::Path>("path");
        QTest::newRow("fast") << DeepColumnEscaper::Path::Fast;
        QTest::newRow("portable") << DeepColumnEscaper::Path::Portable;
    }

    void foreignTableIsRefused()
    {
        QFETCH(DeepColumnEscaper::Path, path);
        std::vector<std::string> texts;
        const DeepView view =
            deepViewOf(cornersOf(texts, kMinibrotRe, kMinibrotIm, "2e-49", 0.3, 0.1, 500), 2000);
        const DeepView beside =
            deepViewOf(cornersOf(texts, kMinibrotRe, kMinibrotIm, "2e-49", 0.3 + 1.0 / 600, 0.1, 500), 2000);
        const SkipTable table = tableOf(beside);
        SkipTable unfinished(view);
        DeepColumnEscaper escaper;
        escaper.setPath(path);
        escaper.setSkipTable(&table);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, escaper.start(view, 0, 0, 2000));
        escaper.setSkipTable(&unfinished);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, escaper.start(view, 0, 0, 2000));
        const SkipTable own = tableOf(view);
        escaper.setSkipTable(&own);
        escaper.start(view, 0, 0, 2000);
    }

    // The bound must hold after every jump, as after every step: pixels of
    // a chaotic block and of a minibrot's neighbourhood against their
    // orbits at four times the reference precision.
    void boundHoldsAcrossJumps_data()
    {
        addBlockColumns();
        QTest::addColumn<int>("smallnessBits"); // 0: the table's own

        QTest::newRow("seahorse point, 1e-45")
            << kSeahorseRe << kSeahorseIm << "1e-45" << 0.6 << -0.2 << 20000 << 160 << 344 << 0;
        QTest::newRow("minibrot, 2e-49")
            << kMinibrotRe << kMinibrotIm << "2e-49" << 0.3 << 0.1 << 4000 << 284 << 284 << 0;
        // Jumps that reach where the steps stop being linear.
        QTest::newRow("minibrot, 2e-49, smallness 1/8")
            << kMinibrotRe << kMinibrotIm << "2e-49" << 0.3 << 0.1 << 4000 << 284 << 284 << 3;
    }

    void boundHoldsAcrossJumps()
    {
        QFETCH(int, firstX);
        QFETCH(int, firstY);
        QFETCH(int, smallnessBits);
        std::vector<std::string> texts;
        std::int32_t limit = 0;
        const MpfrCornerTexts corners = fetchCorners(texts, 500, limit);
        const DeepView view = deepViewOf(corners, limit);
        const SkipTable table = tableOf(view, smallnessBits);
        std::vector<std::pair<int, int>> pixels;
        for (int k = 0; k < 8; ++k)
            pixels.emplace_back(firstX + 3 * k, firstY + (7 * k) % 32);
        const BoundCheck check = checkBound(view, corners, limit, pixels, &table);
        if (!check.failure.isEmpty())
            QFAIL(qPrintable(check.failure));
        qInfo("%lld of %lld steps skipped; the error took up to %.3g of the bound",
              static_cast<long long>(check.skipped), static_cast<long long>(check.steps), check.tightest);
        QVERIFY(check.skipped > check.steps / 2);
    }

    // Each entry's claims (SkipTable.h) against exact arithmetic: from
    // offsets at the entry's radius in eight directions and the view's
    // largest |dc| in four, the orbit at four times the reference
    // precision stays clear of escape and rebase at every step of the jump,
    // and ends within the entry's bound of the jump's linear map. A
    // minibrot's orbit passes near 0 once a period, where the rebase guard
    // sets the radius; beside a Misiurewicz point the smallness does.
    void entriesHoldTheirClaims_data()
    {
        addViewColumns();
        QTest::addColumn<int>("smallnessBits");

        QTest::newRow("minibrot, 2e-49") << kMinibrotRe << kMinibrotIm << "2e-49" << 0.3 << 0.1 << 2000 << 0;
        QTest::newRow("seahorse point, 1e-30")
            << kSeahorseRe << kSeahorseIm << "1e-30" << 0.3 << 0.1 << 2000 << 0;
        // Radii near where the steps stop being linear, with guards that
        // bind: the claims must hold whatever the smallness.
        QTest::newRow("minibrot, 2e-49, smallness 1/8")
            << kMinibrotRe << kMinibrotIm << "2e-49" << 0.3 << 0.1 << 2000 << 3;
        QTest::newRow("seahorse point, 1e-30, smallness 1/8")
            << kSeahorseRe << kSeahorseIm << "1e-30" << 0.3 << 0.1 << 2000 << 3;
    }

    void entriesHoldTheirClaims()
    {
        QFETCH(int, smallnessBits);
        std::vector<std::string> texts;
        std::int32_t limit = 0;
        const MpfrCornerTexts corners = fetchCorners(texts, 500, limit);
        const DeepView view = deepViewOf(corners, limit);
        const SkipTable table = tableOf(view, smallnessBits);
        const mpfr_prec_t bits = 4 * view.precision();
        const auto [orbitRe, orbitIm] = referenceOrbitOf(view);
        MpfrValue pointRe(bits), pointIm(bits);
        mpfr_set(pointRe.get(), view.orbit().pointRe().get(), MPFR_RNDN);
        mpfr_set(pointIm.get(), view.orbit().pointIm().get(), MPFR_RNDN);
        // Complex values at bits as pairs; |v| to extended.
        using Complex = std::pair<MpfrValue, MpfrValue>;
        const auto complex = [&](long double r, long double i) {
            Complex v{MpfrValue(bits), MpfrValue(bits)};
            mpfr_set_ld(v.first.get(), r, MPFR_RNDN);
            mpfr_set_ld(v.second.get(), i, MPFR_RNDN);
            return v;
        };
        const auto modulus = [&](const MpfrValue &r, const MpfrValue &i) {
            MpfrValue m(bits);
            mpfr_hypot(m.get(), r.get(), i.get(), MPFR_RNDN);
            return mpfr_get_ld(m.get(), MPFR_RNDN);
        };
        const long double pi = std::acos(-1.0L);
        MpfrValue t(bits), zr(bits), zi(bits), ar(bits), ai(bits);
        int checked = 0, guarded = 0;
        for (int k = 0; k < std::min(table.levels(), 3); ++k) {
            const std::int32_t steps = std::int32_t{1} << (SkipTable::kFirstLevel + k);
            for (std::int64_t j = 0; const SkipTable::Jump *jump = table.entry(k, j); ++j) {
                if (!(jump->radius > 0))
                    continue;
                const std::int32_t m = 1 + static_cast<std::int32_t>(j) * steps;
                long double closest = INFINITY; // of the orbit to 0 inside the jump, against the radius
                for (int phase = 0; phase < 32; ++phase) {
                    const long double turn = 2 * pi * (phase % 8) / 8, dcTurn = 2 * pi * (phase / 8) / 4;
                    const long double offset = table.offsetBound() / (1 + 0x1p-58L);
                    const Complex dc = complex(offset * std::cos(dcTurn), offset * std::sin(dcTurn));
                    Complex delta = complex(jump->radius * std::cos(turn), jump->radius * std::sin(turn));
                    Complex start = complex(0, 0);
                    mpfr_set(start.first.get(), delta.first.get(), MPFR_RNDN);
                    mpfr_set(start.second.get(), delta.second.get(), MPFR_RNDN);
                    for (std::int32_t n = m; n < m + steps; ++n) {
                        // z = Zh_n + delta; z <- z^2 + C + dc; delta = z - Zh_{n+1}.
                        mpfr_add(zr.get(), orbitRe[n].get(), delta.first.get(), MPFR_RNDN);
                        mpfr_add(zi.get(), orbitIm[n].get(), delta.second.get(), MPFR_RNDN);
                        mpfr_mul(t.get(), zr.get(), zi.get(), MPFR_RNDN);
                        mpfr_sqr(zr.get(), zr.get(), MPFR_RNDN);
                        mpfr_sqr(zi.get(), zi.get(), MPFR_RNDN);
                        mpfr_sub(zr.get(), zr.get(), zi.get(), MPFR_RNDN);
                        mpfr_mul_2ui(zi.get(), t.get(), 1, MPFR_RNDN);
                        for (auto [part, c, d] :
                             {std::tuple(&zr, &pointRe, &dc.first), std::tuple(&zi, &pointIm, &dc.second)}) {
                            mpfr_add(part->get(), part->get(), c->get(), MPFR_RNDN);
                            mpfr_add(part->get(), part->get(), d->get(), MPFR_RNDN);
                        }
                        mpfr_sub(delta.first.get(), zr.get(), orbitRe[n + 1].get(), MPFR_RNDN);
                        mpfr_sub(delta.second.get(), zi.get(), orbitIm[n + 1].get(), MPFR_RNDN);
                        const long double z = modulus(zr, zi), d = modulus(delta.first, delta.second);
                        const long double zh = modulus(orbitRe[n + 1], orbitIm[n + 1]);
                        if (!(z <= 2) || !(d < zh / 2))
                            QFAIL(qPrintable(QStringLiteral("level %1 from %2, step %3: |z| %4, |delta| %5, "
                                                            "|Z| %6")
                                                 .arg(SkipTable::kFirstLevel + k)
                                                 .arg(m)
                                                 .arg(n + 1)
                                                 .arg(static_cast<double>(z))
                                                 .arg(static_cast<double>(d))
                                                 .arg(static_cast<double>(zh))));
                        closest = std::min(closest, zh / 2 / d);
                    }
                    // The linear map's end, A delta_m + B dc, subtracted.
                    const Complex a = complex(jump->ar, jump->ai), b = complex(jump->br, jump->bi);
                    for (auto [x, y] : {std::pair(&a, &std::as_const(start)), std::pair(&b, &dc)}) {
                        mpfr_mul(t.get(), x->first.get(), y->first.get(), MPFR_RNDN);
                        mpfr_sub(delta.first.get(), delta.first.get(), t.get(), MPFR_RNDN);
                        mpfr_mul(t.get(), x->second.get(), y->second.get(), MPFR_RNDN);
                        mpfr_add(delta.first.get(), delta.first.get(), t.get(), MPFR_RNDN);
                        mpfr_mul(t.get(), x->first.get(), y->second.get(), MPFR_RNDN);
                        mpfr_sub(delta.second.get(), delta.second.get(), t.get(), MPFR_RNDN);
                        mpfr_mul(t.get(), x->second.get(), y->first.get(), MPFR_RNDN);
                        mpfr_sub(delta.second.get(), delta.second.get(), t.get(), MPFR_RNDN);
                    }
                    const long double gap = modulus(delta.first, delta.second);
                    const long double bound = jump->neglectedBound(jump->radius) +
                                              jump->aError * jump->radius +
                                              jump->bError * table.offsetBound();
                    if (!(gap <= bound))
                        QFAIL(qPrintable(QStringLiteral("level %1 from %2: the end is %3 off, beyond %4")
                                             .arg(SkipTable::kFirstLevel + k)
                                             .arg(m)
                                             .arg(static_cast<double>(gap))
                                             .arg(static_cast<double>(bound))));
                    ++checked;
                }
                // Jumps whose radius the rebase guard set: the orbit came
                // within a few times the radius of its limit.
                guarded += closest < 4;
            }
        }
        qInfo("%d jumps checked, %d of their entries near the rebase guard", checked, guarded);
        QVERIFY(checked > 500);
    }

    // The table built in slices of any size is the one built at once.
    void tableBuildsInSlices()
    {
        std::vector<std::string> texts;
        const MpfrCornerTexts corners = cornersOf(texts, kMinibrotRe, kMinibrotIm, "2e-49", 0.3, 0.1, 500);
        const DeepView view = deepViewOf(corners, 4000);
        const SkipTable whole = tableOf(view);
        SkipTable sliced(view);
        int slices = 0;
        while (!sliced.advance(7))
            ++slices;
        QVERIFY(slices > 10);
        QCOMPARE(sliced.levels(), whole.levels());
        QVERIFY(whole.levels() >= 4);
        QCOMPARE(sliced.mergesRun(), whole.mergesRun());
        for (int k = 0; k < whole.levels(); ++k)
            for (std::int64_t j = 0; whole.entry(k, j); ++j) {
                QVERIFY(sliced.entry(k, j));
                QCOMPARE(sliced.entry(k, j)->radius, whole.entry(k, j)->radius);
                QCOMPARE(sliced.entry(k, j)->e0, whole.entry(k, j)->e0);
            }
        // Entries at most a quarter of the orbit's points.
        QVERIFY(whole.storedBytes() / sizeof(SkipTable::Jump) <=
                static_cast<std::size_t>(view.orbit().lastIndex()) / 4);
    }
};

QTEST_APPLESS_MAIN(DeepSkipTest)
#include "tst_deepskip.moc"
