// Deep views that share one reference orbit, as a zoom's frames do: every
// frame has the escape steps it has with an orbit of its own, on both
// inner paths, and the portable path's agree with the plain MPFR loop; the
// orbit is computed once, for the deepest frame of its kind; a view takes
// an orbit only where it serves it (the real axis above all); and a copy
// of a view extends an orbit of its own.
#include "MpfrReference.h"
#include "deep/DeepColumnEscaper.h"
#include "deep/SharedOrbits.h"
#include "text/DecimalSeparator.h"
#include "view/ParsedView.h"
#include "view/ZoomPath.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(ZoomPath::Edges)

namespace {

using Path = DeepColumnEscaper::Path;

const ZoomPath::Edges kStartView = {"-2", "0.5", "-1.25", "1.25"};
// A spiral about a Misiurewicz point in the seahorse valley, 1e-30 wide.
const ZoomPath::Edges kSpiral = {
    "-0.7748681296456289251574194756201236874899", "-0.7748681296456289251574194756191236874899",
    "0.1346228068425293525850473677660501520234", "0.1346228068425293525850473677670501520234"};
// Beside the needle, 1e-24 high, 3e-24 above the real axis: the frames
// down to it reach across the axis until their height is below 6e-24.
const ZoomPath::Edges kBesideNeedle = {"-1.8999999999999999999999995", "-1.8999999999999999999999985",
                                       "0.0000000000000000000000025", "0.0000000000000000000000035"};

struct Frame {
    ParsedView view;
    const ParsedView::DeepCorners &corners() const { return *view.deep; }
};

std::vector<Frame> deepFramesOf(const ZoomPath::Edges &start, const ZoomPath::Edges &target, int frames,
                                QSize size, std::int32_t limit)
{
    std::vector<Frame> deep;
    for (int k = 0; k < frames; ++k) {
        ViewFields fields;
        fields.coordinates = ZoomPath::frame(start, target, frames, k, size.width(), size.height(), ".");
        fields.limit = limit;
        ParsedView view = parseView(fields);
        if (view.deep)
            deep.push_back({std::move(view)});
    }
    return deep;
}

DeepView ownView(const ParsedView::DeepCorners &c, std::int32_t limit, QSize size)
{
    return DeepView(c.left, c.right, c.top, c.bottom, limit, ReferenceOrbit::kMaxStoredSteps, size.width(),
                    size.height());
}

DeepView sharingView(const ParsedView::DeepCorners &c, const std::shared_ptr<ReferenceOrbit> &orbit,
                     std::int32_t limit, QSize size)
{
    return DeepView(c.left, c.right, c.top, c.bottom, orbit, limit, size.width(), size.height());
}

void completeOrbit(DeepView &view)
{
    while (!view.advance(view.orbitSliceSteps())) {
    }
}

// Every pixel's escape step, column by column.
std::vector<std::int32_t> stepsOf(const DeepView &view, std::int32_t limit, Path path)
{
    std::vector<std::int32_t> steps;
    DeepColumnEscaper escaper;
    escaper.setPath(path);
    for (int x = 0; x < view.width(); ++x) {
        escaper.start(view, x, 0, limit);
        while (!escaper.finished())
            escaper.advance(Escape::kSliceSteps);
        for (int y = 0; y < view.height(); ++y)
            steps.push_back(escaper.step(y));
    }
    return steps;
}

// Hexadecimal texts of the corners, exact, for the MPFR loop.
struct CornerTexts {
    std::string texts[4];
    mpfr_prec_t bits = 0;

    explicit CornerTexts(const ParsedView::DeepCorners &c)
    {
        const MpfrValue *corners[] = {&c.left, &c.right, &c.top, &c.bottom};
        for (int i = 0; i < 4; ++i) {
            char *hex = nullptr;
            mpfr_asprintf(&hex, "%Ra", corners[i]->get());
            texts[i] = hex;
            mpfr_free_str(hex);
            bits = std::max(bits, corners[i]->precision());
        }
    }
    MpfrCornerTexts corners() const
    {
        return {texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), bits};
    }
};

constexpr std::int32_t kServedLimit = 600;

const char *pathName(Path path)
{
    return path == Path::Fast ? "fast" : "portable";
}

} // namespace

class SharedOrbitsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setDecimalSeparator("."); }

    // The deep frames of a zoom, each with the orbit of its kind from
    // SharedOrbits and with its own: the same steps on both paths; the
    // orbit computed by the first frame of its kind and found complete by
    // the others. onAxis counts the deep frames across the real axis. The
    // x87 loops, which do not carry the error bound yet, agree as well
    // only because no pixel of these small frames is unsure (in a deep
    // 1280 x 720 frame a handful are: docs/performance.md).
    void framesHaveTheirOwnSteps_data()
    {
        QTest::addColumn<ZoomPath::Edges>("target");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("deepFrames");
        QTest::addColumn<int>("onAxis");
        QTest::newRow("spiral, 1e-30") << kSpiral << 8 << 1000 << 5 << 0;
        QTest::newRow("beside the needle, 1e-24") << kBesideNeedle << 12 << 600 << 6 << 5;
    }
    void framesHaveTheirOwnSteps()
    {
        QFETCH(ZoomPath::Edges, target);
        QFETCH(int, frames);
        QFETCH(int, limit);
        QFETCH(int, deepFrames);
        QFETCH(int, onAxis);
        const QSize size(48, 27);
        const std::vector<Frame> deep = deepFramesOf(kStartView, target, frames, size, limit);
        QCOMPARE(int(deep.size()), deepFrames);
        SharedOrbits orbits;
        for (const Frame &frame : deep)
            orbits.include(frame.corners().left, frame.corners().right, frame.corners().top,
                           frame.corners().bottom, size.width(), size.height());

        int acrossAxis = 0;
        std::vector<const ReferenceOrbit *> orbitsSeen;
        for (std::size_t k = 0; k < deep.size(); ++k) {
            const ParsedView::DeepCorners &c = deep[k].corners();
            const auto orbit =
                orbits.orbitFor(c.left, c.right, c.top, c.bottom, size.width(), size.height(), limit);
            QVERIFY(orbit);
            acrossAxis += mpfr_zero_p(orbit->pointIm().get());
            // A kind's orbit, once computed, serves its later frames as it is.
            const bool seen =
                std::find(orbitsSeen.begin(), orbitsSeen.end(), orbit.get()) != orbitsSeen.end();
            DeepView shared = sharingView(c, orbit, limit, size);
            QVERIFY2(shared.sharesOrbit(), qPrintable(QStringLiteral("frame %1").arg(k)));
            QCOMPARE(shared.orbitReady(), seen);
            if (!seen)
                orbitsSeen.push_back(orbit.get());
            completeOrbit(shared);
            DeepView own = ownView(c, limit, size);
            completeOrbit(own);
            QVERIFY(orbit->precision() >= own.orbit().precision());
            // Its pixels are judged and redone at its own precision.
            QCOMPARE(shared.precision(), own.precision());
            for (const Path path : {Path::Fast, Path::Portable})
                QVERIFY2(stepsOf(shared, limit, path) == stepsOf(own, limit, path),
                         qPrintable(QStringLiteral("frame %1, %2 path").arg(k).arg(pathName(path))));
        }
        QCOMPARE(acrossAxis, onAxis);
        QCOMPARE(int(orbitsSeen.size()), onAxis > 0 && onAxis < deepFrames ? 2 : 1);
    }

    // The shallowest deep frame of each zoom with the shared, finer orbit,
    // on the portable path, against the plain MPFR loop wherever that
    // decides (the same at the frame's precision and at twice it).
    void finerOrbitAgreesWithMpfr_data()
    {
        QTest::addColumn<ZoomPath::Edges>("target");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("limit");
        QTest::newRow("spiral, 1e-30") << kSpiral << 6 << 1000;
        // The frames across the real axis share the deepest of them's.
        QTest::newRow("beside the needle, 1e-24") << kBesideNeedle << 10 << 600;
    }
    void finerOrbitAgreesWithMpfr()
    {
        QFETCH(ZoomPath::Edges, target);
        QFETCH(int, frames);
        QFETCH(int, limit);
        const QSize size(24, 14);
        const std::vector<Frame> deep = deepFramesOf(kStartView, target, frames, size, limit);
        QVERIFY(deep.size() >= 2);
        SharedOrbits orbits;
        for (const Frame &frame : deep)
            orbits.include(frame.corners().left, frame.corners().right, frame.corners().top,
                           frame.corners().bottom, size.width(), size.height());
        const ParsedView::DeepCorners &c = deep.front().corners();
        DeepView shared = sharingView(
            c, orbits.orbitFor(c.left, c.right, c.top, c.bottom, size.width(), size.height(), limit), limit,
            size);
        QVERIFY(shared.sharesOrbit());
        QVERIFY(shared.orbit().precision() > shared.precision());
        completeOrbit(shared);
        const std::vector<std::int32_t> steps = stepsOf(shared, limit, Path::Portable);
        const CornerTexts texts(c);
        int decided = 0;
        for (int x = 0; x < size.width(); ++x)
            for (int y = 0; y < size.height(); ++y) {
                const std::int32_t once = mpfrReferenceStep(texts.corners(), x, y, limit, shared.precision(),
                                                            size.width(), size.height());
                const std::int32_t twice = mpfrReferenceStep(
                    texts.corners(), x, y, limit, 2 * shared.precision(), size.width(), size.height());
                if (once != twice)
                    continue;
                ++decided;
                const std::int32_t step = steps[std::size_t(x * size.height() + y)];
                QVERIFY2(
                    step == (once == kMpfrReferenceNoEscape ? Escape::kNoEscape : once),
                    qPrintable(QStringLiteral("(%1, %2): %3, not %4").arg(x).arg(y).arg(step).arg(once)));
            }
        QVERIFY(decided > size.width() * size.height() / 2);
    }

    // An orbit that does not serve the view is left: the view computes its
    // own, with the steps it has alone.
    void takesOnlyAnOrbitThatServes_data()
    {
        QTest::addColumn<ZoomPath::Edges>("view");
        QTest::addColumn<ZoomPath::Edges>("orbitsView"); // whose own reference is offered
        // The offered orbit's precision: the offered view's own (a
        // shallower view's is too coarse), or raised to the view's, so that
        // only its point can stand in the way.
        QTest::addColumn<bool>("raisePrecision");
        QTest::addColumn<bool>("served");
        const ZoomPath::Edges spiral30 = ZoomPath::fitted(kSpiral, 48, 27, ".");
        const ZoomPath::Edges spiral25 = ZoomPath::frame(kStartView, kSpiral, 31, 26, 48, 27, ".");
        // A view across the axis beside the needle, and one above it.
        const ZoomPath::Edges needleAcross = {"-1.9000000000000000000003", "-1.8999999999999999999997",
                                              "-0.0000000000000000000001", "0.0000000000000000000002"};
        const ZoomPath::Edges needleAbove = {"-1.90000000000000000000003", "-1.89999999999999999999997",
                                             "0.00000000000000000000001", "0.00000000000000000000002"};
        QTest::newRow("a deeper view's") << spiral25 << spiral30 << true << true;
        QTest::newRow("a shallower view's") << spiral30 << spiral25 << false << false;
        QTest::newRow("a point outside the view")
            << spiral30
            << ZoomPath::Edges{"-0.7748681296456289251574194756191236874899",
                               "-0.7748681296456289251574194756181236874899",
                               "0.1346228068425293525850473677660501520234",
                               "0.1346228068425293525850473677670501520234"}
            << true << false;
        QTest::newRow("off the axis, for a view across it") << needleAcross << needleAbove << true << false;
        QTest::newRow("on the axis, for a view across it") << needleAcross << needleAcross << true << true;
    }
    void takesOnlyAnOrbitThatServes()
    {
        QFETCH(ZoomPath::Edges, view);
        QFETCH(ZoomPath::Edges, orbitsView);
        QFETCH(bool, raisePrecision);
        QFETCH(bool, served);
        const QSize size(48, 27);
        const auto parsedView = [](const ZoomPath::Edges &edges) {
            ViewFields fields;
            fields.coordinates = edges;
            fields.limit = kServedLimit;
            return parseView(fields);
        };
        const std::int32_t limit = kServedLimit;
        const ParsedView parsed = parsedView(view), offered = parsedView(orbitsView);
        QVERIFY(parsed.deep && offered.deep);
        const ParsedView::DeepCorners &o = *offered.deep;
        const DeepView::Reference reference =
            DeepView::referenceOf(o.left, o.right, o.top, o.bottom, size.width(), size.height());
        const mpfr_prec_t ownPrecision = ownView(*parsed.deep, limit, size).precision();
        QCOMPARE(reference.precision < ownPrecision, !raisePrecision);
        const auto orbit = std::make_shared<ReferenceOrbit>(
            reference.re, reference.im, raisePrecision ? ownPrecision + 8 : reference.precision, limit);
        DeepView shared = sharingView(*parsed.deep, orbit, limit, size);
        QCOMPARE(shared.sharesOrbit(), served);
        DeepView own = ownView(*parsed.deep, limit, size);
        completeOrbit(shared);
        completeOrbit(own);
        QCOMPARE(orbit->coveredLimit() > 0, served);
        for (const Path path : {Path::Fast, Path::Portable})
            QVERIFY2(stepsOf(shared, limit, path) == stepsOf(own, limit, path), pathName(path));
    }

    // The view given a shared orbit extends it in place, so that the next
    // view finds the steps it needs; a copy of the view (what a render
    // extends while its job still reads the original) extends an orbit of
    // its own and leaves the shared one as it was.
    void copyExtendsAnOrbitOfItsOwn()
    {
        const QSize size(48, 27);
        // Inside the main cardioid: the reference never escapes, so that
        // every limit needs its steps.
        ViewFields fields;
        fields.coordinates = {"-0.1000000000000000000000000000005", "-0.0999999999999999999999999999995",
                              "0.1000000000000000000000000000005", "0.0999999999999999999999999999995"};
        fields.limit = 100;
        const ParsedView view = parseView(fields);
        const ParsedView::DeepCorners &c = *view.deep;
        const DeepView::Reference reference =
            DeepView::referenceOf(c.left, c.right, c.top, c.bottom, size.width(), size.height());
        const auto orbit =
            std::make_shared<ReferenceOrbit>(reference.re, reference.im, reference.precision, 100);
        DeepView first = sharingView(c, orbit, 100, size);
        completeOrbit(first);
        DeepView second = sharingView(c, orbit, 300, size);
        QVERIFY(!second.orbitReady());
        completeOrbit(second);
        QCOMPARE(orbit->coveredLimit(), 300);
        DeepView copy(second);
        copy.setLimit(500);
        QVERIFY(!copy.orbitReady());
        completeOrbit(copy);
        QCOMPARE(copy.orbit().coveredLimit(), 500);
        QCOMPARE(orbit->coveredLimit(), 300);
        QVERIFY(second.covers(300) && !second.covers(301));
        QCOMPARE(&second.orbit(), orbit.get());
        DeepView own = ownView(c, 500, size);
        completeOrbit(own);
        QVERIFY(stepsOf(copy, 500, Path::Portable) == stepsOf(own, 500, Path::Portable));
    }
};

QTEST_APPLESS_MAIN(SharedOrbitsTest)
#include "tst_sharedorbits.moc"
