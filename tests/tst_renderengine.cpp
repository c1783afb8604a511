// The render engine's contract with its front-ends: every pixel handed on
// once, in order, in the colours of the steps one ColumnEscaper gives on its
// own; a limit answered by pace() holding from the pixel in progress on, a
// deep view's orbit extended for it; abandonment at once; the view's errors
// before or after valuesTaken() as the window's history needs them; a deep
// view's redone pixels handed on column by column, as the escapers count
// them; a deep view's work kept and taken again by the renders after it,
// their pictures those they have without it; its pixels jumping along the
// orbit on either path, with the picture of the plain MPFR loop and of the
// render without jumps, also once the limit rose past the orbit, and
// abandonment while the jumps' table is built.

#include "DeepTestViews.h"
#include "base/Errors.h"
#include "helpers/EscapersRedone.h"

#include "colour/ColourScheme.h"
#include "deep/SharedOrbits.h"
#include "engine/DeepWorkCache.h"
#include "engine/RenderEngine.h"
#include "engine/RenderWorkers.h"
#include "kernel/ColumnEscaper.h"
#include "text/DecimalSeparator.h"

#include <QTest>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr std::int32_t kNoColour = -1;

// The fields of a view; texts with '.' are written with the separator in force.
ViewFields fieldsOf(const char *left, const char *right, const char *top, const char *bottom,
                    std::int32_t limit)
{
    ViewFields fields;
    fields.coordinates = {left, right, top, bottom};
    const std::string &separator = decimalSeparator();
    for (std::string &text : fields.coordinates)
        for (std::size_t at = text.find('.'); at != std::string::npos;
             at = text.find('.', at + separator.size()))
            text.replace(at, 1, separator);
    fields.limit = limit;
    fields.scheme = {1, 2, 3};
    return fields;
}

// Colours as one number each, kNoColour where nothing was handed on.
std::int32_t packed(Rgb c)
{
    return c.r << 16 | c.g << 8 | c.b;
}

// What a front-end saw of one render.
class Recorder : public RenderHooks {
public:
    Recorder(int width, int height)
        : width(width), colours(static_cast<std::size_t>(width * height), kNoColour)
    {
    }

    int width;
    std::vector<std::int32_t> colours; // row-major
    int handedOn = 0, handedTwice = 0, outOfOrder = 0;
    int paces = 0, orbitStarts = 0;
    // The answer to a pace, by its number from 1, and where that pace was.
    std::function<Pace(int number, int x, int y)> answer;
    std::vector<std::string> events;
    bool columnDoneAsks = false;

    Pace pace(int x, int y) override
    {
        ++paces;
        events.push_back(y == kNoPixel ? "pace" : "pace pixel");
        return answer ? answer(paces, x, y) : Pace{};
    }
    void valuesTaken(std::int32_t) override { events.push_back("values"); }
    void started() override { events.push_back("started"); }
    void bandStarted(const ImageFrame &band) override
    {
        QCOMPARE(band.bandTop, m_bandTop + m_bandRows);
        m_bandTop = band.bandTop;
        m_bandRows = band.bandRows;
        m_x = 0;
        m_nextRow = band.bandTop;
    }
    void pixelsReady(int x, int firstRow, int rows, const Rgb *c) override
    {
        events.push_back("pixels");
        if (x != m_x || firstRow != m_nextRow)
            ++outOfOrder;
        m_nextRow = firstRow + rows;
        for (int i = 0; i < rows; ++i) {
            std::int32_t &cell = colours[static_cast<std::size_t>((firstRow + i) * width + x)];
            handedTwice += cell != kNoColour;
            cell = packed(c[i]);
            ++handedOn;
        }
    }
    bool columnDone(int x, const ImageFrame &band) override
    {
        events.push_back("column");
        if (x != m_x || m_nextRow != band.bandTop + band.bandRows)
            ++outOfOrder;
        ++m_x;
        m_nextRow = band.bandTop;
        return columnDoneAsks;
    }
    void orbitStarted() override { ++orbitStarts; }
    void deepColumnRedone(int x, const RedoCount &count) override
    {
        events.push_back("redone");
        redone.push_back({m_bandTop, x, count});
    }

    std::vector<ColumnRedone> redone; // in the order handed on

private:
    int m_bandTop = 0, m_bandRows = 0, m_x = 0, m_nextRow = 0;
};

// The colours one ColumnEscaper gives on its own for the extended view,
// row-major: the reference the engine must meet.
std::vector<std::int32_t> referenceColours(const ViewFields &fields, int width, int height,
                                           std::int32_t limit)
{
    const ParsedView view = parseView(fields);
    ColourScheme scheme(1, 2, 3);
    std::vector<std::int32_t> colours(static_cast<std::size_t>(width * height));
    for (int x = 0; x < width; ++x) {
        ColumnEscaper escaper;
        escaper.start(Escape::column(x, view.rect.dx, view.rect.dy, static_cast<double>(view.rect.edges.left),
                                     static_cast<double>(view.rect.edges.top), width, height),
                      0, limit, 0, height);
        escaper.advance(UINT64_MAX);
        for (int y = 0; y < height; ++y) {
            const std::int32_t step = escaper.step(y);
            colours[static_cast<std::size_t>(y * width + x)] =
                step == Escape::kNoEscape ? 0 : packed(scheme.colourOf(step, limit));
        }
    }
    return colours;
}

// The first pixel (row-major index) where two images differ, or -1.
int firstDifference(const std::vector<std::int32_t> &a, const std::vector<std::int32_t> &b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<int>(i);
    return -1;
}

const char *const kSeahorse[] = {"-0.7459", "-0.7449", "0.1", "0.101"};

// 1e-40 wide on the needle, the real axis through the middle row of an even
// height: the bound leaves the axis's points unsure (their orbits stay on
// the needle, which even the plain MPFR loop does not decide), and they are
// redone as ties; the rows off the axis escape, certain.
const char *const kNeedle[] = {"-1.5436890126920763615708559718017479865252",
                               "-1.5436890126920763615708559718017479865251", "5e-41", "-5e-41"};
constexpr std::int32_t kNeedleLimit = 4000;

// 1e-20 wide about the seahorse valley's Misiurewicz point near -0.7766 +
// 0.1346i: the reference, on the set, never escapes, so its orbit runs to
// the limit, while the pixels escape at steps that vary across the view.
// Beside it, the same view with one corner moved by a tenth of its width,
// and another view elsewhere (the neck, raisedDeepLimitExtendsTheOrbit).
const std::map<std::string, std::array<const char *, 4>> kDeepViews = {
    {"seahorse",
     {"-0.77661059259970185656903950255299", "-0.77661059259970185655903950255299",
      "0.13460896167502816605173727023306", "0.13460896167502816606173727023306"}},
    {"seahorse left moved",
     {"-0.77661059259970185656803950255299", "-0.77661059259970185655903950255299",
      "0.13460896167502816605173727023306", "0.13460896167502816606173727023306"}},
    {"seahorse right moved",
     {"-0.77661059259970185656903950255299", "-0.77661059259970185655803950255299",
      "0.13460896167502816605173727023306", "0.13460896167502816606173727023306"}},
    {"seahorse top moved",
     {"-0.77661059259970185656903950255299", "-0.77661059259970185655903950255299",
      "0.13460896167502816605273727023306", "0.13460896167502816606173727023306"}},
    {"seahorse bottom moved",
     {"-0.77661059259970185656903950255299", "-0.77661059259970185655903950255299",
      "0.13460896167502816605173727023306", "0.13460896167502816606273727023306"}},
    {"neck", {"-0.75", "-0.74999999999999999999", "0.001", "0.00100000000000000001"}},
};

ViewFields deepFieldsOf(const std::string &name, std::int32_t limit)
{
    const std::array<const char *, 4> &c = kDeepViews.at(name);
    return fieldsOf(c[0], c[1], c[2], c[3], limit);
}

// One render of a deep view side x side pixels with the cache given: its
// picture, whether it completed, and the orbit steps it computed.
struct DeepDraw {
    std::vector<std::int32_t> colours;
    bool complete = false;
    std::int64_t steps = 0;
};

DeepDraw drawDeep(RenderWorkers &workers, const ViewFields &fields, int side, DeepWorkCache &cache,
                  const std::function<RenderHooks::Pace(int number, int x, int y)> &answer = nullptr)
{
    Recorder recorder(side, side);
    recorder.answer = answer;
    RenderSettings settings{side, side, side, std::chrono::milliseconds(0)};
    settings.deepWork = &cache;
    const std::int64_t before = cache.stepsComputed();
    const bool complete = render(workers, parseView(fields), settings, recorder);
    return {recorder.colours, complete, cache.stepsComputed() - before};
}

// The picture and orbit steps of the view drawn with nothing kept.
DeepDraw drawnAnew(RenderWorkers &workers, const ViewFields &fields, int side)
{
    DeepWorkCache empty;
    return drawDeep(workers, fields, side, empty);
}

// The four corners as decimal texts with a full stop, near the exact
// ones DeepTestViews.h gives: what a user types.
QStringList decimalCorners(const MpfrCornerTexts &corners)
{
    QStringList texts;
    for (const char *text : {corners.left, corners.right, corners.top, corners.bottom}) {
        const MpfrValue value = DeepTestViews::read(text, corners.cornerPrecision);
        char *decimal = nullptr;
        mpfr_asprintf(&decimal, "%.100Rf", value.get());
        texts << QString::fromLatin1(decimal);
        mpfr_free_str(decimal);
    }
    return texts;
}

QStringList decimalCorners(const char *re, const char *im, const char *side, double shiftRe, double shiftIm)
{
    std::vector<std::string> hex;
    return decimalCorners(DeepTestViews::cornersOf(hex, re, im, side, shiftRe, shiftIm, 500));
}

ViewFields fieldsOf(const QStringList &texts, std::int32_t limit)
{
    return fieldsOf(qPrintable(texts[0]), qPrintable(texts[1]), qPrintable(texts[2]), qPrintable(texts[3]),
                    limit);
}

// The steps the deep pixels jumped over, as the columns handed them on.
std::int64_t stepsSkipped(const Recorder &recorder)
{
    return totalRedone(recorder.redone).stepsSkipped;
}

} // namespace

Q_DECLARE_METATYPE(DeepColumnEscaper::Path)

class RenderEngineTest : public QObject {
    Q_OBJECT

private slots:
    void everyPixelOnceInOrder_data();
    void everyPixelOnceInOrder();
    void limitFromPaceHoldsFromThePixelInProgress_data();
    void limitFromPaceHoldsFromThePixelInProgress();
    void abandonedRenderHandsOnNothingMore();
    void raisedDeepLimitExtendsTheOrbit();
    void sharedOrbitServesRenderAfterRender();
    void errorsBeforeOrAfterTheValuesAreTaken_data();
    void errorsBeforeOrAfterTheValuesAreTaken();
    void deepColumnsHandOnTheirRedonePixels_data();
    void deepColumnsHandOnTheirRedonePixels();
    void keptDeepWorkIsTakenAgain_data();
    void keptDeepWorkIsTakenAgain();
    void abandonedDeepWorkIsTakenUp_data();
    void abandonedDeepWorkIsTakenUp();
    void deepWorkCacheDropsTheLeastRecentlyUsed_data();
    void deepWorkCacheDropsTheLeastRecentlyUsed();
    void deepPixelsJumpToTheMpfrPicture_data();
    void deepPixelsJumpToTheMpfrPicture();
    void raisedLimitJumpsAlongTheExtendedOrbit();
    void abandonedWhileTheTableIsBuilt();
};

void RenderEngineTest::everyPixelOnceInOrder_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bandRows");
    QTest::addColumn<QString>("separator");
    for (const unsigned threads : {1u, 3u}) {
        QTest::addRow("%u threads, the window's one band", threads) << threads << 600 << 600 << 600 << ",";
        QTest::addRow("%u threads, bands of 97 rows", threads) << threads << 600 << 600 << 97 << ".";
        QTest::addRow("%u threads, 150 x 97, bands of 40", threads) << threads << 150 << 97 << 40 << ",";
    }
}

void RenderEngineTest::everyPixelOnceInOrder()
{
    QFETCH(unsigned, threads);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bandRows);
    QFETCH(QString, separator);
    setDecimalSeparator(separator.toStdString());
    const ViewFields fields = fieldsOf(kSeahorse[0], kSeahorse[1], kSeahorse[2], kSeahorse[3], 400);
    RenderWorkers workers(threads);
    Recorder recorder(width, height);
    // Every second column asks for a pace, as the window's refresh does.
    recorder.columnDoneAsks = true;
    QVERIFY(render(workers, parseView(fields),
                   RenderSettings{width, height, bandRows, std::chrono::milliseconds(1)}, recorder));
    QCOMPARE(recorder.handedTwice, 0);
    QCOMPARE(recorder.outOfOrder, 0);
    QCOMPARE(recorder.handedOn, width * height);
    QCOMPARE(firstDifference(recorder.colours, referenceColours(fields, width, height, 400)), -1);
    // A column that asks for a pace gets one before anything else happens.
    for (std::size_t i = 0; i + 1 < recorder.events.size(); ++i)
        if (recorder.events[i] == "column")
            QCOMPARE(recorder.events[i + 1], std::string("pace"));
    QCOMPARE(recorder.events.front(), std::string("values"));
    QCOMPARE(recorder.events[1], std::string("started"));
}

void RenderEngineTest::limitFromPaceHoldsFromThePixelInProgress_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<int>("fromColumn"); // the first pace at or past this column answers the new limit
    QTest::addColumn<bool>("inColumn");  // a pace with a pixel in progress, or one after a column
    for (const unsigned threads : {1u, 4u}) {
        QTest::addRow("%u threads, early, in a column", threads) << threads << 0 << true;
        QTest::addRow("%u threads, late, in a column", threads) << threads << 70 << true;
        QTest::addRow("%u threads, after a column", threads) << threads << 5 << false;
    }
}

void RenderEngineTest::limitFromPaceHoldsFromThePixelInProgress()
{
    QFETCH(unsigned, threads);
    QFETCH(int, fromColumn);
    QFETCH(bool, inColumn);
    setDecimalSeparator(",");
    constexpr int kSide = 120;
    // A limit high enough that a column takes many slices on one thread,
    // lowered below the steps of many pixels.
    constexpr std::int32_t kOld = 30000, kNew = 2000;
    const ViewFields fields = fieldsOf(kSeahorse[0], kSeahorse[1], kSeahorse[2], kSeahorse[3], kOld);
    RenderWorkers workers(threads);
    Recorder recorder(kSide, kSide);
    recorder.columnDoneAsks = !inColumn;
    // Where the new limit starts: the pixel in progress, or the next column.
    std::optional<int> from; // column-major index
    recorder.answer = [&](int, int x, int y) -> RenderHooks::Pace {
        if (from || (y == RenderHooks::kNoPixel) == inColumn)
            return {};
        // After a column, the next one starts with the new limit.
        const int column = y == RenderHooks::kNoPixel ? recorder.handedOn / kSide : x;
        if (column < fromColumn)
            return {};
        from = y == RenderHooks::kNoPixel ? column * kSide : x * kSide + y;
        return {false, kNew};
    };
    // Paces are due all the time: a slice of work between each.
    QVERIFY(render(workers, parseView(fields),
                   RenderSettings{kSide, kSide, kSide, std::chrono::milliseconds(0)}, recorder));
    QVERIFY2(from, "no pace answered the new limit");
    QCOMPARE(recorder.handedTwice, 0);
    const std::vector<std::int32_t> before = referenceColours(fields, kSide, kSide, kOld);
    const std::vector<std::int32_t> after = referenceColours(fields, kSide, kSide, kNew);
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y) {
            const std::size_t i = static_cast<std::size_t>(y * kSide + x);
            const bool changed = x * kSide + y >= *from;
            if (recorder.colours[i] != (changed ? after : before)[i])
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2), %3 the change at %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(changed ? "after" : "before")
                                     .arg(*from)));
        }
}

void RenderEngineTest::abandonedRenderHandsOnNothingMore()
{
    const ViewFields fields = fieldsOf("-2", "0.5", "-1.25", "1.25", 5000);
    for (const unsigned threads : {1u, 3u}) {
        RenderWorkers workers(threads);
        Recorder recorder(kImageSize, kImageSize);
        std::size_t eventsAtAbandon = 0;
        recorder.answer = [&](int number, int, int) -> RenderHooks::Pace {
            if (number < 4)
                return {};
            eventsAtAbandon = recorder.events.size();
            return {true, std::nullopt};
        };
        QVERIFY(!render(workers, parseView(fields),
                        RenderSettings{.paceInterval = std::chrono::milliseconds(0)}, recorder));
        QCOMPARE(recorder.paces, 4);
        QCOMPARE(recorder.events.size(), eventsAtAbandon);
        QVERIFY(recorder.handedOn < kImageSize * kImageSize);
        QCOMPARE(workers.computingWorkers() >= 0, true);
    }
}

void RenderEngineTest::raisedDeepLimitExtendsTheOrbit()
{
    // 1e-20 wide in the neck at -0.75 + 0.001i, past the extended path: its
    // points escape after about pi / 0.001 steps, so at a limit of 100 the
    // reference orbit has not escaped and a limit of 4000 must extend it.
    setDecimalSeparator(".");
    const ViewFields fields =
        fieldsOf("-0.75", "-0.74999999999999999999", "0.001", "0.00100000000000000001", 100);
    const ParsedView view = parseView(fields);
    QVERIFY(view.isDeep());
    constexpr int kSide = 48;
    const RenderSettings settings{kSide, kSide, kSide, std::chrono::milliseconds(0)};
    RenderWorkers workers(3);
    // A straight render at either limit.
    const auto straight = [&](std::int32_t limit) {
        ViewFields f = fields;
        f.limit = limit;
        Recorder r(kSide, kSide);
        render(workers, parseView(f), settings, r);
        return r.colours;
    };
    const std::vector<std::int32_t> low = straight(100), high = straight(4000);
    QVERIFY(firstDifference(low, high) >= 0);

    Recorder recorder(kSide, kSide);
    recorder.columnDoneAsks = true;
    std::optional<int> from;
    recorder.answer = [&](int, int x, int y) -> RenderHooks::Pace {
        const int column = y == RenderHooks::kNoPixel ? recorder.handedOn / kSide : x;
        if (from || column < kSide / 3)
            return {};
        from = y == RenderHooks::kNoPixel ? column * kSide : x * kSide + y;
        return {false, 4000};
    };
    QVERIFY(render(workers, view, settings, recorder));
    QVERIFY(from);
    QCOMPARE(recorder.orbitStarts, 2);
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y) {
            const std::size_t i = static_cast<std::size_t>(y * kSide + x);
            QCOMPARE(recorder.colours[i], (x * kSide + y >= *from ? high : low)[i]);
        }
}

// Two deep views about one point, a zoom's frames, given the orbit they
// share: the first render computes it, the second extends it in place to
// its higher limit, a limit raised during the second extends a copy and
// leaves the shared one; each picture is the one the view has alone.
void RenderEngineTest::sharedOrbitServesRenderAfterRender()
{
    setDecimalSeparator(".");
    // In the neck at -0.75 + 0.001i (raisedDeepLimitExtendsTheOrbit): the
    // reference does not escape within these limits.
    const ViewFields wide =
        fieldsOf("-0.75", "-0.74999999999999999999", "0.001", "0.00100000000000000001", 100);
    const ViewFields narrow = fieldsOf("-0.7499999999999999999975", "-0.7499999999999999999925",
                                       "0.0010000000000000000025", "0.0010000000000000000075", 300);
    constexpr int kSide = 48;
    const RenderSettings settings{kSide, kSide, kSide, std::chrono::milliseconds(0)};
    SharedOrbits orbits;
    for (const ViewFields *fields : {&wide, &narrow}) {
        const ParsedView view = parseView(*fields);
        const ParsedView::DeepCorners &c = *view.deep;
        orbits.include(c.left, c.right, c.top, c.bottom, kSide, kSide);
    }
    const ParsedView narrowView = parseView(narrow);
    const ParsedView::DeepCorners &c = *narrowView.deep;
    const std::shared_ptr<ReferenceOrbit> orbit =
        orbits.orbitFor(c.left, c.right, c.top, c.bottom, kSide, kSide, 1);
    RenderWorkers workers(3);
    const auto rendered = [&](const ViewFields &fields, const std::shared_ptr<ReferenceOrbit> &shared,
                              std::optional<std::int32_t> raisedTo) {
        Recorder recorder(kSide, kSide);
        recorder.answer = [&](int number, int, int) -> RenderHooks::Pace {
            return {false, number == 1 ? raisedTo : std::nullopt};
        };
        render(workers, parseView(fields), settings, recorder, shared);
        return recorder.colours;
    };
    QCOMPARE(rendered(wide, orbit, std::nullopt), rendered(wide, nullptr, std::nullopt));
    QCOMPARE(orbit->coveredLimit(), 100);
    QCOMPARE(rendered(narrow, orbit, std::nullopt), rendered(narrow, nullptr, std::nullopt));
    QCOMPARE(orbit->coveredLimit(), 300);
    ViewFields raised = narrow;
    raised.limit = 2000;
    QCOMPARE(rendered(narrow, orbit, 2000), rendered(raised, nullptr, std::nullopt));
    QCOMPARE(orbit->coveredLimit(), 300);
}

void RenderEngineTest::errorsBeforeOrAfterTheValuesAreTaken_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("events");
    // A left edge beyond a double fails as its value is read, before the
    // limit is taken; a deep view too narrow after it, before the render
    // starts: the window's limit and history follow that order.
    QTest::newRow("left beyond a double")
        << QStringList{"1e400", "1e400", "0", "1"} << "FloatOverflowError" << QStringList{};
    QTest::newRow("top beyond a double")
        << QStringList{"0", "1", "-1e400", "-1e400"} << "FloatOverflowError" << QStringList{};
    QTest::newRow("too deep") << QStringList{"0.1", "0.1" + QString(4500, u'0') + "1", "0", "1e-4500"}
                              << "DeepViewTooDeepError" << QStringList{"values"};
}

void RenderEngineTest::errorsBeforeOrAfterTheValuesAreTaken()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, error);
    QFETCH(QStringList, events);
    setDecimalSeparator(".");
    const ViewFields fields =
        fieldsOf(qPrintable(texts[0]), qPrintable(texts[1]), qPrintable(texts[2]), qPrintable(texts[3]), 100);
    RenderWorkers workers(2);
    Recorder recorder(4, 4);
    QString thrown;
    try {
        render(workers, parseView(fields), RenderSettings{4, 4, 4}, recorder);
    } catch (const FloatOverflowError &) {
        thrown = "FloatOverflowError";
    } catch (const DeepViewTooDeepError &) {
        thrown = "DeepViewTooDeepError";
    }
    QCOMPARE(thrown, error);
    QStringList seen;
    for (const std::string &event : recorder.events)
        seen << QString::fromStdString(event);
    QCOMPARE(seen, events);
}

void RenderEngineTest::deepColumnsHandOnTheirRedonePixels_data()
{
    using Path = DeepColumnEscaper::Path;
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<int>("bandRows");
    QTest::addColumn<Path>("path");
    for (const unsigned threads : {1u, 3u}) {
        QTest::addRow("%u threads, portable, one band", threads) << threads << 24 << Path::Portable;
        // The axis's row 12 in the second band of three.
        QTest::addRow("%u threads, portable, bands of 9 rows", threads) << threads << 9 << Path::Portable;
        QTest::addRow("%u threads, fast", threads) << threads << 24 << Path::Fast;
    }
}

void RenderEngineTest::deepColumnsHandOnTheirRedonePixels()
{
    QFETCH(unsigned, threads);
    QFETCH(int, bandRows);
    QFETCH(DeepColumnEscaper::Path, path);
    setDecimalSeparator(".");
    constexpr int kSide = 24;
    const ViewFields fields = fieldsOf(kNeedle[0], kNeedle[1], kNeedle[2], kNeedle[3], kNeedleLimit);
    RenderWorkers workers(threads);
    Recorder recorder(kSide, kSide);
    RenderSettings settings{kSide, kSide, bandRows, std::chrono::milliseconds(1)};
    settings.deepPath = path;
    QVERIFY(render(workers, parseView(fields), settings, recorder));
    const auto expected = escapersRedone(fields, kSide, kSide, bandRows, path);
    QCOMPARE(recorder.redone.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(recorder.redone[i].bandTop, expected[i].bandTop);
        QCOMPARE(recorder.redone[i].x, expected[i].x);
        QCOMPARE(recorder.redone[i].count.redone, expected[i].count.redone);
        QCOMPARE(recorder.redone[i].count.tied, expected[i].count.tied);
    }
    // Each column's count comes just before it is done.
    for (std::size_t i = 0; i + 1 < recorder.events.size(); ++i)
        if (recorder.events[i] == "redone")
            QCOMPARE(recorder.events[i + 1], std::string("column"));
    // The portable loop redoes the axis's pixel in every column.
    if (path == DeepColumnEscaper::Path::Portable) {
        const RedoCount total = totalRedone(recorder.redone);
        QVERIFY2(total.redone >= kSide && total.tied >= 1, qPrintable(QString::number(total.redone)));
    }

    // A view on the extended path hands on none.
    Recorder shallow(kSide, kSide);
    QVERIFY(render(workers, parseView(fieldsOf(kSeahorse[0], kSeahorse[1], kSeahorse[2], kSeahorse[3], 400)),
                   settings, shallow));
    QVERIFY(shallow.redone.empty());
}

void RenderEngineTest::keptDeepWorkIsTakenAgain_data()
{
    // Renders one after another with one cache, each "view side limit
    // separator"; a limit "a>b" is raised to b at the render's first pace,
    // and "a>b!" also abandoned at its second, one orbit slice later. For
    // each, the limit whose orbit it goes on from: 0 when it computes its
    // own, its own limit or more when it computes no step (-1: abandoned).
    QTest::addColumn<QStringList>("renders");
    QTest::addColumn<QList<int>>("goesOnFrom");

    QTest::newRow("drawn again after another view")
        << QStringList{"seahorse 48 3000 .", "neck 48 300 .", "seahorse 48 3000 ."} << QList<int>{0, 0, 3000};
    QTest::newRow("read with the other separator")
        << QStringList{"seahorse 48 3000 .", "seahorse 48 3000 ,"} << QList<int>{0, 3000};
    QTest::newRow("a raised limit extends the orbit")
        << QStringList{"seahorse 48 500 ,", "seahorse 48 3000 ."} << QList<int>{0, 500};
    QTest::newRow("a lower limit takes it as it is")
        << QStringList{"seahorse 48 3000 .", "seahorse 48 500 .", "seahorse 48 3000 ."}
        << QList<int>{0, 3000, 3000};
    QTest::newRow("a limit raised while drawing is kept")
        << QStringList{"seahorse 48 500>3000 .", "seahorse 48 3000 ."} << QList<int>{0, 3000};
    QTest::newRow("an extension abandoned keeps the steps it reached")
        << QStringList{"seahorse 48 500 .", "seahorse 48 500>8000! .", "seahorse 48 500 .",
                       "seahorse 48 2500 ,"}
        << QList<int>{0, -1, 500, 2500};
    QTest::newRow("another image size is other work")
        << QStringList{"seahorse 48 3000 .", "seahorse 40 3000 ."} << QList<int>{0, 0};
    for (const char *corner : {"left", "right", "top", "bottom"})
        QTest::addRow("the %s corner moved is other work", corner)
            << QStringList{"seahorse 48 3000 .", QStringLiteral("seahorse_%1_moved 48 3000 .").arg(corner)}
            << QList<int>{0, 0};
}

// Each render's picture is the one it has with nothing kept, and its orbit
// steps are only those the kept orbit lacks.
void RenderEngineTest::keptDeepWorkIsTakenAgain()
{
    QFETCH(QStringList, renders);
    QFETCH(QList<int>, goesOnFrom);
    RenderWorkers workers(3);
    DeepWorkCache cache;
    for (qsizetype i = 0; i < renders.size(); ++i) {
        const QStringList parts = renders[i].split(u' ');
        const bool abandon = parts[2].endsWith(u'!');
        const QStringList limits = parts[2].chopped(abandon ? 1 : 0).split(u'>');
        setDecimalSeparator(parts[3].toStdString());
        const int side = parts[1].toInt();
        QString name = parts[0];
        const ViewFields fields = deepFieldsOf(name.replace(u'_', u' ').toStdString(), limits[0].toInt());
        const std::int32_t finalLimit = limits.last().toInt();
        const auto raise = [&](int number, int, int) -> RenderHooks::Pace {
            return {abandon && number == 2,
                    number == 1 && limits.size() > 1 ? std::optional(finalLimit) : std::nullopt};
        };
        const ParsedView parsed = parseView(fields);
        const auto keptTable = [&] {
            const ParsedView::DeepCorners &c = *parsed.deep;
            return cache.find(c.left, c.right, c.top, c.bottom, side, side).skipTable;
        };
        const std::shared_ptr<SkipTable> tableBefore = keptTable();
        const DeepDraw drawn = drawDeep(workers, fields, side, cache, raise);
        const QByteArray what = renders[i].toUtf8();
        // The table of jumps is kept with the orbit, and taken again with
        // it where the orbit is taken as it stands.
        if (!abandon) {
            QVERIFY2(keptTable(), what);
            if (drawn.steps == 0 && tableBefore)
                QVERIFY2(keptTable() == tableBefore, what);
        }
        if (abandon) {
            QVERIFY2(!drawn.complete, what);
            QCOMPARE(drawn.steps, static_cast<std::int64_t>(DeepView::kOrbitSliceSteps));
            continue;
        }
        ViewFields atFinalLimit = fields;
        atFinalLimit.limit = finalLimit;
        const DeepDraw alone = drawnAnew(workers, atFinalLimit, side);
        const std::int64_t kept =
            goesOnFrom[i] == 0 ? 0 : drawnAnew(workers, deepFieldsOf("seahorse", goesOnFrom[i]), side).steps;
        QVERIFY2(drawn.complete, what);
        QCOMPARE(drawn.steps, std::max<std::int64_t>(0, alone.steps - kept));
        // A limit raised while drawing leaves the pixels before it at the
        // lower one.
        if (limits.size() == 1)
            QVERIFY2(drawn.colours == alone.colours, what);
    }
    QVERIFY(cache.size() <= DeepWorkCache::kMaxEntries);
}

void RenderEngineTest::abandonedDeepWorkIsTakenUp_data()
{
    QTest::addColumn<bool>("nested");
    QTest::newRow("drawn after it returned") << false;
    QTest::newRow("drawn inside it, as the draw button does") << true;
}

// A render abandoned while its orbit runs leaves the steps computed so far,
// and the next render of the view goes on from them: between them they
// compute the steps of one orbit, and its picture is the one drawn anew.
void RenderEngineTest::abandonedDeepWorkIsTakenUp()
{
    QFETCH(bool, nested);
    setDecimalSeparator(".");
    constexpr int kSide = 32;
    // Three slices of DeepView::kOrbitSliceSteps at this precision; the
    // first pace comes after the first.
    const ViewFields fields = deepFieldsOf("seahorse", 5000);
    RenderWorkers workers(3);
    DeepWorkCache cache;
    DeepDraw next;
    const DeepDraw abandoned =
        drawDeep(workers, fields, kSide, cache, [&](int, int, int) -> RenderHooks::Pace {
            if (nested)
                next = drawDeep(workers, fields, kSide, cache);
            return {true, std::nullopt};
        });
    if (!nested)
        next = drawDeep(workers, fields, kSide, cache);
    const DeepDraw alone = drawnAnew(workers, fields, kSide);
    // The cache counts a nested render's steps in the render around it too.
    const std::int64_t abandonedOwn = nested ? abandoned.steps - next.steps : abandoned.steps;
    QVERIFY(!abandoned.complete);
    QCOMPARE(abandonedOwn, static_cast<std::int64_t>(DeepView::kOrbitSliceSteps));
    QVERIFY(next.complete);
    QCOMPARE(abandonedOwn + next.steps, alone.steps);
    QVERIFY(next.colours == alone.colours);
}

void RenderEngineTest::deepWorkCacheDropsTheLeastRecentlyUsed_data()
{
    // Three views' work kept in turn, the first looked up before the third
    // is kept, under a bound of entries or bytes; then which are kept.
    QTest::addColumn<QString>("bound");
    QTest::addColumn<bool>("thirdIsLarge");
    QTest::addColumn<QList<bool>>("stillKept");
    QTest::newRow("two views") << "entries" << false << QList<bool>{true, false, true};
    QTest::newRow("two views' bytes") << "bytes" << false << QList<bool>{true, false, true};
    QTest::newRow("work beyond the bytes alone") << "bytes" << true << QList<bool>{true, true, false};
}

void RenderEngineTest::deepWorkCacheDropsTheLeastRecentlyUsed()
{
    QFETCH(QString, bound);
    QFETCH(bool, thirdIsLarge);
    QFETCH(QList<bool>, stillKept);
    setDecimalSeparator(".");
    // Unstarted orbits hold the room reserved for their limit.
    std::vector<DeepWorkCache::Work> work;
    const char *const names[] = {"seahorse", "neck", "seahorse left moved"};
    for (int i = 0; i < 3; ++i) {
        const ParsedView view = parseView(deepFieldsOf(names[i], i == 2 && thirdIsLarge ? 100000 : 1000));
        const ParsedView::DeepCorners &c = *view.deep;
        work.push_back({std::make_shared<DeepView>(c.left, c.right, c.top, c.bottom, nullptr, view.limit(),
                                                   kImageSize, kImageSize),
                        nullptr});
    }
    QVERIFY(DeepWorkCache::storedBytes(work[2]) >=
            (thirdIsLarge ? 2 : 1) * DeepWorkCache::storedBytes(work[0]));
    const std::size_t twoViews = DeepWorkCache::storedBytes(work[0]) + DeepWorkCache::storedBytes(work[1]);
    DeepWorkCache cache(bound == "entries" ? 2 : DeepWorkCache::kMaxEntries,
                        bound == "bytes" ? twoViews : DeepWorkCache::kMaxBytes);
    const auto found = [&](const DeepWorkCache::Work &w) {
        const DeepView &v = *w.view;
        return cache.find(v.left(), v.right(), v.top(), v.bottom(), v.width(), v.height()).view == w.view;
    };
    cache.keep(work[0]);
    cache.keep(work[1]);
    QVERIFY(found(work[0]));
    cache.keep(work[2]);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(found(work[static_cast<std::size_t>(i)]) == stillKept[i], names[i]);
    QVERIFY(cache.storedBytes() <= twoViews);
}

void RenderEngineTest::deepPixelsJumpToTheMpfrPicture_data()
{
    using Path = DeepColumnEscaper::Path;
    DeepTestViews::addViewColumns();
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("separator");
    using namespace DeepTestViews;
    // A minibrot's neighbourhood, where most steps are skipped, and
    // chaotic orbits beside a Misiurewicz point, where the bound is
    // tightest against the decisions and jumps soon stop paying.
    QTest::newRow("minibrot, fast, 1 thread, comma")
        << kMinibrotRe << kMinibrotIm << "8e-51" << 7.0 << 2.0 << 12000 << 1u << Path::Fast << ",";
    QTest::newRow("minibrot, fast, 3 threads, full stop")
        << kMinibrotRe << kMinibrotIm << "8e-51" << 7.0 << 2.0 << 12000 << 3u << Path::Fast << ".";
    QTest::newRow("seahorse point, fast, 3 threads")
        << kSeahorseRe << kSeahorseIm << "4e-32" << 15.0 << -5.0 << 20000 << 3u << Path::Fast << ".";
    QTest::newRow("minibrot, portable, 3 threads")
        << kMinibrotRe << kMinibrotIm << "8e-51" << 7.0 << 2.0 << 12000 << 3u << Path::Portable << ",";
}

// Every pixel that the MPFR loop decides (the same step at its precision
// and at twice it) has its step, with jumps as without them, and the two
// renders are the same picture.
void RenderEngineTest::deepPixelsJumpToTheMpfrPicture()
{
    QFETCH(unsigned, threads);
    QFETCH(DeepColumnEscaper::Path, path);
    QFETCH(QString, separator);
    constexpr int kSide = 24;
    std::vector<std::string> hex;
    std::int32_t limit = 0;
    const QStringList texts = decimalCorners(DeepTestViews::fetchCorners(hex, 500, limit));
    setDecimalSeparator(separator.toStdString());
    const ViewFields fields = fieldsOf(texts, limit);
    RenderWorkers workers(threads);
    RenderSettings settings{kSide, kSide, kSide, std::chrono::milliseconds(1)};
    settings.deepPath = path;
    Recorder jumping(kSide, kSide), plain(kSide, kSide);
    QVERIFY(render(workers, parseView(fields), settings, jumping));
    settings.deepSkipping = false;
    QVERIFY(render(workers, parseView(fields), settings, plain));
    QVERIFY(stepsSkipped(jumping) > 0);
    QCOMPARE(stepsSkipped(plain), 0);
    QCOMPARE(jumping.colours, plain.colours);

    const QByteArray left = texts[0].toLatin1(), right = texts[1].toLatin1(), top = texts[2].toLatin1(),
                     bottom = texts[3].toLatin1();
    const MpfrCornerTexts corners{left.constData(), right.constData(), top.constData(), bottom.constData(),
                                  500};
    const ParsedView parsed = parseView(fields);
    const ParsedView::DeepCorners &c = *parsed.deep;
    const mpfr_prec_t precision =
        DeepView::referenceOf(c.left, c.right, c.top, c.bottom, kSide, kSide).precision;
    std::vector<std::int32_t> reference, doubled;
    DeepTestViews::mpfrBlock(corners, 0, 0, kSide, limit, precision, reference, doubled, kSide, kSide);
    ColourScheme scheme(1, 2, 3);
    int decided = 0;
    std::set<std::int32_t> steps;
    for (std::size_t k = 0; k < reference.size(); ++k) {
        if (reference[k] != doubled[k])
            continue;
        const int x = static_cast<int>(k) / kSide, y = static_cast<int>(k) % kSide;
        const std::int32_t expected =
            doubled[k] == kMpfrReferenceNoEscape ? 0 : packed(scheme.colourOf(doubled[k], limit));
        QCOMPARE(jumping.colours[static_cast<std::size_t>(y * kSide + x)], expected);
        ++decided;
        steps.insert(doubled[k]);
    }
    QVERIFY(decided >= kSide * kSide - 2);
    QVERIFY(steps.size() >= 8);
}

// A limit raised past the orbit during a render with jumps: the extended
// orbit gets a table of its own before any pixel jumps along it, and the
// picture is the straight renders' (without jumps) on either side of the
// pixel in progress.
void RenderEngineTest::raisedLimitJumpsAlongTheExtendedOrbit()
{
    using namespace DeepTestViews;
    // The minibrot's nucleus in the middle: the reference does not escape,
    // and the raised limit extends its orbit.
    const QStringList texts = decimalCorners(kMinibrotRe, kMinibrotIm, "2e-49", 0, 0);
    setDecimalSeparator(".");
    constexpr int kSide = 24, kLow = 2000, kHigh = 12000;
    RenderSettings settings{kSide, kSide, kSide, std::chrono::milliseconds(0)};
    RenderWorkers workers(3);
    const auto straight = [&](std::int32_t limit) {
        RenderSettings plain = settings;
        plain.deepSkipping = false;
        Recorder r(kSide, kSide);
        render(workers, parseView(fieldsOf(texts, limit)), plain, r);
        return r.colours;
    };
    const std::vector<std::int32_t> low = straight(kLow), high = straight(kHigh);
    QVERIFY(firstDifference(low, high) >= 0);

    Recorder recorder(kSide, kSide);
    recorder.columnDoneAsks = true;
    std::optional<int> from;
    std::int64_t skippedBefore = 0;
    recorder.answer = [&](int, int x, int y) -> RenderHooks::Pace {
        const int column = y == RenderHooks::kNoPixel ? recorder.handedOn / kSide : x;
        if (from || column < kSide / 3)
            return {};
        from = y == RenderHooks::kNoPixel ? column * kSide : x * kSide + y;
        skippedBefore = stepsSkipped(recorder);
        return {false, kHigh};
    };
    QVERIFY(render(workers, parseView(fieldsOf(texts, kLow)), settings, recorder));
    QVERIFY(from);
    QCOMPARE(recorder.orbitStarts, 2);
    QVERIFY(skippedBefore > 0);
    QVERIFY(stepsSkipped(recorder) > skippedBefore);
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y) {
            const std::size_t i = static_cast<std::size_t>(y * kSide + x);
            QCOMPARE(recorder.colours[i], (x * kSide + y >= *from ? high : low)[i]);
        }
}

// Abandoned between the table's slices: render() returns at once, with no
// pixel handed on after it, on a first render and on a limit raised past
// the orbit.
void RenderEngineTest::abandonedWhileTheTableIsBuilt()
{
    using namespace DeepTestViews;
    setDecimalSeparator(".");
    // About the minibrot's nucleus the reference does not escape: a limit
    // of 200,000 gives an orbit of as many steps and a table of some
    // 200,000 merges, in many slices.
    constexpr std::int32_t kLimit = 200000;
    const QStringList texts = decimalCorners(kMinibrotRe, kMinibrotIm, "2e-49", 0, 0);
    // The orbit's progress, which stays at its whole length while the
    // table is built.
    struct OrbitRecorder : Recorder {
        using Recorder::Recorder;
        std::int64_t done = 0;
        int tablePaces = 0;
        void orbitProgress(std::int64_t stepsDone, std::int32_t limit) override
        {
            done = stepsDone;
            tablePaces += stepsDone >= limit;
        }
    };
    for (const bool raised : {false, true})
        for (const unsigned threads : {1u, 3u}) {
            RenderWorkers workers(threads);
            OrbitRecorder recorder(8, 8);
            std::size_t eventsAtAbandon = 0;
            int handedAtAbandon = -1;
            recorder.answer = [&](int, int, int) -> RenderHooks::Pace {
                if (raised && recorder.orbitStarts == 1)
                    return {false, recorder.handedOn > 0 ? std::optional(kLimit) : std::nullopt};
                if (recorder.tablePaces < 2)
                    return {};
                eventsAtAbandon = recorder.events.size();
                handedAtAbandon = recorder.handedOn;
                return {true, std::nullopt};
            };
            QVERIFY(!render(workers, parseView(fieldsOf(texts, raised ? 2000 : kLimit)),
                            RenderSettings{8, 8, 8, std::chrono::milliseconds(0)}, recorder));
            QCOMPARE(recorder.orbitStarts, raised ? 2 : 1);
            QCOMPARE(recorder.tablePaces, 2);
            QCOMPARE(recorder.events.size(), eventsAtAbandon);
            QCOMPARE(recorder.handedOn, handedAtAbandon);
            QVERIFY(raised ? handedAtAbandon > 0 : handedAtAbandon == 0);
        }
}

QTEST_GUILESS_MAIN(RenderEngineTest)
#include "tst_renderengine.moc"
