// Pictures of any size, rendered band by band on the workers: pixel for
// pixel the reference render of that size, and past the precision wall the
// MPFR loop's, with the count of the pixels computed again.
#include "EscapersRedone.h"
#include "MpfrReference.h"
#include "ReferenceRender.h"
#include "base/Errors.h"
#include "base/ImageGeometry.h"
#include "deep/DeepColumnEscaper.h"
#include "engine/PictureRender.h"
#include "text/DecimalSeparator.h"
#include "view/ParsedView.h"

#include <QImage>
#include <QTest>

#include <cstdlib>
#include <optional>
#include <set>

namespace {

// Keeps the rows it is given, and checks they come in order and whole.
class ImageSink : public PictureRowSink {
public:
    // A pixel no band writes stays magenta and so shows up in the comparison with the reference.
    ImageSink(int width, int height) : image(width, height, QImage::Format_RGB32) { image.fill(Qt::magenta); }

    void writeRows(int firstRow, int rows, const std::uint8_t *rgb) override
    {
        // One band out of order clears the flag for good. For 1000 x 600 the bands start at 0, 262
        // and 524, and nextRow ends at 600.
        inOrder = inOrder && firstRow == nextRow;
        nextRow = firstRow + rows;
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < image.width(); ++x) {
                // Rows follow each other without padding, 3 bytes a pixel. The cast makes the
                // product std::size_t, so it does not overflow int in a large picture.
                const std::uint8_t *p = rgb + (static_cast<std::size_t>(r) * image.width() + x) * 3;
                image.setPixel(x, firstRow + r, qRgb(p[0], p[1], p[2]));
            }
    }

    QImage image;
    int nextRow = 0;
    bool inOrder = true;
};

// Takes four texts in the order left, right, top, bottom and leaves them unparsed, so the
// separator set at the time of the render decides how they are read.
ViewFields fieldsOf(const QStringList &texts, int limit, std::array<int, 3> scheme = {1, 2, 3})
{
    ViewFields fields;
    for (int i = 0; i < 4; ++i)
        fields.coordinates[static_cast<std::size_t>(i)] = texts[i].toStdString();
    fields.limit = limit;
    fields.scheme = {scheme[0], scheme[1], scheme[2]};
    return fields;
}

// Renders into an ImageSink and returns a null image when the rows came out of order, when some
// are missing, or when the progress went backwards. An error thrown by renderPicture passes
// through to the caller.
QImage render(RenderWorkers &workers, const ViewFields &fields, int width, int height,
              std::int64_t *lastProgress = nullptr)
{
    ImageSink sink(width, height);
    // Starting at -1 accepts a first report of 0. Equal reports in a row are allowed, falling ones
    // are not.
    std::int64_t last = -1;
    bool rising = true;
    renderPicture(workers, fields, width, height, sink, [&](std::int64_t done) {
        rising = rising && done >= last;
        last = done;
    });
    if (!sink.inOrder || sink.nextRow != height || !rising)
        return {};
    // Written only after the checks, so a rejected render leaves the caller's value untouched.
    if (lastProgress)
        *lastProgress = last;
    return sink.image;
}

// 1e-30 wide and high. Near 0.77 neighbouring extended values are about 5e-20 apart, so both side
// edges would round to the same number; the texts have to keep all their digits.
const QStringList kDeepSpiral = {
    "-0.7748681296456289251574194756201236874899", "-0.7748681296456289251574194756191236874899",
    "0.1346228068425293525850473677660501520234", "0.1346228068425293525850473677670501520234"};

// A published deep-zoom benchmark location, 8e-114 wide and high, that
// needs orbits of 20,000 steps past a reference passing 3e-12 from 0.
const QStringList kDeepSpirals = {"-1.479815776132473260722984525978778546922407257740453696898"
                                  "785101398649207410022938202505173292820112273633130530004",
                                  "-1.479815776132473260722984525978778546922407257740453696898"
                                  "785101398649207410022938202505173292820112273633130529996",
                                  "-0.000639111932613617271521396322556715729573039189439847360"
                                  "473949364712209519618133219285730670364661511471954360004",
                                  "-0.000639111932613617271521396322556715729573039189439847360"
                                  "473949364712209519618133219285730670364661511471954359996"};
// Well above the 20,000 steps the orbits need, so pixels that escape late still get their own step
// count.
constexpr int kDeepSpiralsLimit = 35494;

// 1e-40 wide on the needle, the real axis through row 12 of 24: the
// portable loop's bound leaves the axis's points unsure, and they are
// redone as ties.
const QStringList kNeedle = {"-1.5436890126920763615708559718017479865252",
                             "-1.5436890126920763615708559718017479865251", "5e-41", "-5e-41"};
constexpr int kNeedleLimit = 4000;

} // namespace

// Shallow pictures are compared whole with the reference render. The MPFR loop is slow, so deep
// ones are compared at a grid of sampled pixels. The other tests cover the errors thrown before
// any row is written and the count of pixels computed again.
class PictureRenderTest : public QObject {
    Q_OBJECT

private slots:
    // The texts here use periods. One test changes the separator, and this sets it back before the
    // next.
    void init() { setDecimalSeparator("."); }

    void matchesTheReferenceAtAnySize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("threads");

        const QStringList whole{"-2", "0.5", "-1.25", "1.25"};
        const QStringList seahorse{"-0.7453", "-0.7393", "0.1102", "0.1152"};
        // By the division explained below, 2^18 / 600 = 436 rows a band, so this picture takes two
        // bands, the second of 164 rows.
        QTest::newRow("the window's 600 x 600") << 600 << 600 << whole << 30 << 2;
        QTest::newRow("wide, not square") << 357 << 211 << seahorse << 200 << 2;
        QTest::newRow("tall, one thread") << 211 << 357 << seahorse << 200 << 1;
        // 2^18 / 1000 = 262 rows a band: three bands, the last of 76 rows.
        QTest::newRow("bands of unequal height") << 1000 << 600 << whole << 40 << 2;
        // The smallest sizes check that the division into columns and bands still works with a
        // single one of either.
        QTest::newRow("one pixel") << 1 << 1 << seahorse << 200 << 2;
        QTest::newRow("one row") << 97 << 1 << whole << 30 << 2;
        QTest::newRow("one column") << 1 << 97 << whole << 30 << 2;
        // 510 mod 255 = 0: colours as 255 div 255 would.
        QTest::newRow("limit without a remainder") << 300 << 200 << seahorse << 510 << 2;
    }

    void matchesTheReferenceAtAnySize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QStringList, texts);
        QFETCH(int, limit);
        QFETCH(int, threads);
        RenderWorkers workers(static_cast<unsigned>(threads));
        std::int64_t lastProgress = 0;
        const QImage image = render(workers, fieldsOf(texts, limit), width, height, &lastProgress);
        QVERIFY(!image.isNull());
        // The last report must be the full pixel count, so no column goes unreported. The cast
        // comes before the product to keep it in 64 bits.
        QCOMPARE(lastProgress, std::int64_t(width) * height);
        // The texts are read to extended, as strtold reads them.
        const ReferenceView exact{std::strtold(texts[0].toLatin1().constData(), nullptr),
                                  std::strtold(texts[1].toLatin1().constData(), nullptr),
                                  std::strtold(texts[2].toLatin1().constData(), nullptr),
                                  std::strtold(texts[3].toLatin1().constData(), nullptr), limit};
        QCOMPARE(image, referenceImage(exact, width, height));
    }

    void schemeAndLimitColourAsTheWindowDoes()
    {
        RenderWorkers workers(2);
        const QStringList texts{"-2", "0.5", "-1.25", "1.25"};
        // The scheme differs from the default 1, 2, 3 in every channel, so a renderer that ignored
        // it would not match. The edges are exact in binary, so the literals below equal the
        // parsed texts.
        const QImage image = render(workers, fieldsOf(texts, 300, {3, 0, 2}), 123, 45);
        ReferenceView view{-2, 0.5L, -1.25L, 1.25L, 300};
        view.r = 3;
        view.g = 0;
        view.b = 2;
        QCOMPARE(image, referenceImage(view, 123, 45));
    }

    void failsAsTheWindowDoes_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a number") << QStringList{"-2", "zero", "-1.25", "1.25"} << 30
                                      << "'zero' is not a valid floating point value";
        // The extended type holds the width of 2E308, but a double ends near 1.8E308, so the error
        // comes from the width and not from reading the texts.
        QTest::newRow("width beyond a double")
            << QStringList{"-1E308", "1E308", "-1.25", "1.25"} << 30 << "Floating point overflow";
    }

    void failsAsTheWindowDoes()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, limit);
        QFETCH(QString, message);
        RenderWorkers workers(2);
        ImageSink sink(50, 40);
        // Stays empty if nothing is thrown, and the comparison with the message then fails.
        QString thrown;
        try {
            renderPicture(workers, fieldsOf(texts, limit), 50, 40, sink, [](std::int64_t) {});
        } catch (const Error &e) {
            thrown = QString::fromStdString(e.message());
        }
        QCOMPARE(thrown, message);
        QCOMPARE(sink.nextRow, 0); // nothing reached the file
    }

    // Past the wall the deep path draws it; a non-square size divides the
    // two sides differently, and the band splits the rows.
    void deepViewAtANonSquareSizeMatchesMpfr()
    {
        RenderWorkers workers(2);
        // 2^18 / 1200 = 218 rows in the first band, which leaves 12 for the second. The sampled
        // rows run from 3 to 223 in steps of 11, so the last of them lies in the second band.
        constexpr int kWidth = 1200, kHeight = 230, kLimit = 1000;
        const QImage image = render(workers, fieldsOf(kDeepSpiral, kLimit), kWidth, kHeight);
        QVERIFY(!image.isNull());
        // Kept in named arrays because the corners are given pointers into them, which must stay
        // valid through the loop.
        const QByteArray l = kDeepSpiral[0].toLatin1(), r = kDeepSpiral[1].toLatin1(),
                         t = kDeepSpiral[2].toLatin1(), b = kDeepSpiral[3].toLatin1();
        const MpfrCornerTexts corners{l.constData(), r.constData(), t.constData(), b.constData(), 256};
        // The edges stay 0 because the steps come from MPFR; the view supplies just the limit and
        // the default scheme for the colours.
        const ReferenceView colours{0, 0, 0, 0, kLimit};
        int differences = 0, escaped = 0;
        for (int x = 5; x < kWidth; x += 37)
            for (int y = 3; y < kHeight; y += 11) {
                const std::int32_t step = mpfrReferenceStep(corners, x, y, kLimit, 320, kWidth, kHeight);
                // A negative step means the point did not escape. Counting the others guards
                // against a sample that lies wholly inside the set, where equal colours would
                // prove little.
                escaped += step >= 0;
                differences += image.pixel(x, y) != referenceColour(colours, step);
            }
        // Checked after the loop, so a failure gives the number of wrong pixels and not just the
        // first one.
        QCOMPARE(differences, 0);
        QVERIFY(escaped > 0);
    }

    // The count a deep picture returns is its columns' as their escapers
    // count them on their own; a shallow one returns none.
    void returnsTheDeepPixelsComputedAgain_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("limit");
        // Stored as int because the enum has no metatype declared for a column; the test casts it
        // back.
        QTest::addColumn<int>("path"); // DeepColumnEscaper::Path
        QTest::newRow("deep, portable") << kNeedle << kNeedleLimit << int(DeepColumnEscaper::Path::Portable);
        QTest::newRow("deep, fast") << kNeedle << kNeedleLimit << int(DeepColumnEscaper::Path::Fast);
        QTest::newRow("shallow") << QStringList{"-0.7453", "-0.7393", "0.1102", "0.1152"} << 200
                                 << int(DeepColumnEscaper::Path::Portable);
    }

    void returnsTheDeepPixelsComputedAgain()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, limit);
        QFETCH(int, path);
        // With 24 rows from 5e-41 down to -5e-41, row 12 lies at 5e-41 - 12 / 24 * 1e-40 = 0,
        // exactly on the real axis.
        constexpr int kWidth = 24, kHeight = 24;
        const auto deepPath = static_cast<DeepColumnEscaper::Path>(path);
        const ViewFields fields = fieldsOf(texts, limit);
        RenderWorkers workers(3);
        ImageSink sink(kWidth, kHeight);
        const std::optional<RedoCount> redone = renderPicture(
            workers, fields, kWidth, kHeight, sink, [](std::int64_t) {}, deepPath);
        const ParsedView view = parseView(fields);
        // The optional itself is part of the contract: a deep view returns a count, even if it is
        // zero, and a shallow one returns nothing.
        QCOMPARE(redone.has_value(), view.isDeep());
        if (!view.isDeep())
            return;
        // Computed apart from renderPicture, by running the escapers for the same view, size and
        // path, so a count lost or added twice between the workers would show.
        const RedoCount expected = totalRedone(escapersRedone(fields, kWidth, kHeight, kHeight, deepPath));
        QCOMPARE(redone->redone, expected.redone);
        QCOMPARE(redone->tied, expected.tied);
        // The axis crosses all 24 columns, so the portable path must redo at least one pixel in
        // each, and at least one must be a tie. Without this, two counts of zero would pass.
        if (deepPath == DeepColumnEscaper::Path::Portable)
            QVERIFY(expected.redone >= kWidth && expected.tied >= 1);
    }

    // The same picture whichever separator the texts are read with, and
    // the MPFR loop's at every sampled pixel it decides (its result the
    // same at twice the precision).
    void deepSpiralsMatchMpfrInEitherLocale()
    {
        RenderWorkers workers(2);
        constexpr int kSize = 40;
        const QImage image = render(workers, fieldsOf(kDeepSpirals, kDeepSpiralsLimit), kSize, kSize);
        QVERIFY(!image.isNull());
        setDecimalSeparator(",");
        // A copy, since the shared texts are needed with their periods for the MPFR corners below.
        QStringList commaTexts = kDeepSpirals;
        commaTexts.replaceInStrings(".", ",");
        QCOMPARE(render(workers, fieldsOf(commaTexts, kDeepSpiralsLimit), kSize, kSize), image);

        // As above, the arrays must outlive the pointers handed to the corners.
        const QByteArray l = kDeepSpirals[0].toLatin1(), r = kDeepSpirals[1].toLatin1(),
                         t = kDeepSpirals[2].toLatin1(), b = kDeepSpirals[3].toLatin1();
        const MpfrCornerTexts corners{l.constData(), r.constData(), t.constData(), b.constData(), 1200};
        const ReferenceView colours{0, 0, 0, 0, kDeepSpiralsLimit};
        int differences = 0;
        std::set<QRgb> shown;
        // x runs from 2 to 38 and y from 4 to 34 in steps of 6, which makes 7 x 6 = 42 pixels.
        for (int x = 2; x < kSize; x += 6)
            for (int y = 4; y < kSize; y += 6) {
                const std::int32_t step =
                    mpfrReferenceStep(corners, x, y, kDeepSpiralsLimit, 600, kSize, kSize);
                // A step that changes with the precision would be no reference, so such a pixel
                // fails the test instead of being passed over.
                QCOMPARE(mpfrReferenceStep(corners, x, y, kDeepSpiralsLimit, 1200, kSize, kSize), step);
                shown.insert(referenceColour(colours, step));
                differences += image.pixel(x, y) != referenceColour(colours, step);
            }
        QCOMPARE(differences, 0);
        // The set holds the reference's colours and not the picture's, so it shows that the sample
        // itself is varied enough to reveal an error.
        QVERIFY(shown.size() >= 8); // not a picture of one colour
    }
};

QTEST_MAIN(PictureRenderTest)
#include "tst_picturerender.moc"
