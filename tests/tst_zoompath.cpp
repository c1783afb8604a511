// The frames of a zoom movie: centred on the target, shaped like the
// picture, heights shrinking by one factor, each edge within a thousandth
// of the frame's pixel. Checked against the tests' own exact reading of the
// texts (rationals) and the height's power at a precision far beyond the
// program's.
#include "helpers/DecimalRational.h"
#include "helpers/SeparatorNotation.h"

#include "base/Errors.h"
#include "view/ZoomPath.h"

#include <QTest>

#include <mpfr.h>

#include <string>

namespace {

using Edges = ZoomPath::Edges;

// Far beyond the digits of any row: the reference's rounding is no part of
// what is checked.
constexpr mpfr_prec_t kReferenceBits = 40000;

// The path and fit rows are added once for each of these separators, while badEndsAreRefused runs
// with the comma alone. Rows are written with commas, and edgesOf puts them into the notation
// under test.
const char *const kSeparators[] = {",", "."};

// The rows' views in comma notation, left, right, top, bottom.
const QStringList kStart = {"-2", "0,5", "-1,25", "1,25"};
// 0.006 wide and 0.005 high, so its aspect of 1.2 matches none of the picture sizes used below,
// and the edges have to be reshaped about the centre (-0.7423, 0.1127).
const QStringList kSeahorse = {"-0,7453", "-0,7393", "0,1102", "0,1152"};

// A view about c = -0.7436438870371587 + 0.1318259042053i, `depth` digits
// narrower than 1e-16: the offsets are written as whole numbers with an
// exponent so that every digit is the row's.
QStringList deepAround(int depth)
{
    // Top and bottom differ only in the digit after these zeros, so the height is 8 - 2 = 6 units
    // of the last place: depth 24 has the exponent E-41 and a height of 6E-41. A greater depth
    // shrinks the height and lengthens all four texts by as many digits.
    const std::string zeros(static_cast<std::size_t>(depth), '0');
    const QString exponent = QStringLiteral("E-%1").arg(depth + 17);
    const auto text = [&](const char *sign, const char *digits, const char *last) {
        return QString::fromLatin1(sign) + digits + QString::fromStdString(zeros) + last + exponent;
    };
    return {text("-", "74364388703715870", "3"), text("-", "74364388703715869", "7"),
            text("", "13182590420533000", "2"), text("", "13182590420533000", "8")};
}

// Entry i of the list becomes edge i, so the rows' order of left, right, top, bottom has to agree
// with the indices in ViewFields::Coordinate, by which checkFrame picks the edges out again.
Edges edgesOf(const QStringList &view, std::string_view separator)
{
    Edges edges;
    for (int i = 0; i < ViewFields::kCoordinateCount; ++i)
        edges[static_cast<std::size_t>(i)] = inNotation(view[i].toStdString(), separator).toStdString();
    return edges;
}

// Reads rows and the program's output alike. An unreadable text ends the whole test program
// through qFatal rather than failing one row, so the dereference below always has a value.
mpq_class exactOf(const std::string &text, std::string_view separator)
{
    const std::optional<mpq_class> value = DecimalRational::read(text, separator);
    if (!value)
        qFatal("the test cannot read '%s'", text.c_str());
    return *value;
}

// Owns one MPFR number. An mpfr_t points to memory of its own, so a copied struct would clear the
// same memory twice; hence no copying. A default-constructed one is NaN until a function writes to
// it, so it must be filled before it is compared.
struct ReferenceValue {
    mpfr_t value;
    ReferenceValue() { mpfr_init2(value, kReferenceBits); }
    explicit ReferenceValue(const mpq_class &q) : ReferenceValue()
    {
        mpfr_set_q(value, q.get_mpq_t(), MPFR_RNDN);
    }
    ~ReferenceValue() { mpfr_clear(value); }
    ReferenceValue(const ReferenceValue &) = delete;
    ReferenceValue &operator=(const ReferenceValue &) = delete;
};

// The written edge lies within the bound of the exact one.
void checkEdge(const std::string &written, const ReferenceValue &exact, const ReferenceValue &bound,
               std::string_view separator)
{
    // The text is read as an exact rational and rounded just once, to 40000 bits or some 12000
    // decimal digits. That leaves thousands of digits spare even for the edges of the 1E-4000 row,
    // so the subtraction below still shows a difference far under a pixel.
    const ReferenceValue value(exactOf(written, separator));
    ReferenceValue distance;
    mpfr_sub(distance.value, value.value, exact.value, MPFR_RNDN);
    // A failure here returns from checkEdge only: checkFrame goes on to the remaining edges, and
    // the test method learns of it through currentTestFailed().
    QVERIFY2(mpfr_cmpabs(distance.value, bound.value) <= 0, written.c_str());
}

// Frame k's edges against h_k = h_0 (h_last / h_0)^(k / (n - 1)) about the
// target's centre, computed here with a power rather than the program's
// logarithms, and its orientation the target's.
void checkFrame(const Edges &frame, const Edges &start, const Edges &target, int n, int k, int width,
                int height, std::string_view separator)
{
    const auto exact = [&](const Edges &view, ViewFields::Coordinate i) {
        return exactOf(view[i], separator);
    };
    // The midpoint is exact, as it is taken in rationals. The target's width is not used at all:
    // left and right give just the centre and the direction.
    const mpq_class centreX = (exact(target, ViewFields::kLeft) + exact(target, ViewFields::kRight)) / 2;
    const mpq_class centreY = (exact(target, ViewFields::kTop) + exact(target, ViewFields::kBottom)) / 2;
    // A view may be written upside down, with bottom less than top, so the height is taken without
    // its sign, which ySign keeps apart.
    const mpq_class startHeight = abs(exact(start, ViewFields::kBottom) - exact(start, ViewFields::kTop));
    const mpq_class targetHeight = abs(exact(target, ViewFields::kBottom) - exact(target, ViewFields::kTop));
    const int xSign = exact(target, ViewFields::kRight) < exact(target, ViewFields::kLeft) ? -1 : 1;
    const int ySign = exact(target, ViewFields::kBottom) < exact(target, ViewFields::kTop) ? -1 : 1;

    // Needs n of at least 2, or the exponent would have a zero denominator. For kStart to
    // kSeahorse with n = 7 and k = 3 the ratio is 0.005 / 2.5 = 0.002 and the exponent 1/2, so the
    // height is 2.5 x 0.0447 = 0.1118.
    ReferenceValue frameHeight(mpq_class(targetHeight / startHeight)), power(mpq_class(k, n - 1));
    mpfr_pow(frameHeight.value, frameHeight.value, power.value, MPFR_RNDN);
    const ReferenceValue h0(startHeight);
    mpfr_mul(frameHeight.value, frameHeight.value, h0.value, MPFR_RNDN);

    ReferenceValue bound, halfWidth, halfHeight;
    // A pixel is the frame's height over the picture's rows, and the bound a thousandth of that:
    // 0.005 / 720000 = 6.9e-9 for the seahorse at 720 rows.
    mpfr_div_ui(bound.value, frameHeight.value, static_cast<unsigned long>(height) * 1000, MPFR_RNDN);
    mpfr_mul_si(halfHeight.value, frameHeight.value, ySign, MPFR_RNDN);
    mpfr_div_2ui(halfHeight.value, halfHeight.value, 1, MPFR_RNDN);
    // halfHeight already carries ySign, so multiplying by ySign again cancels it and leaves
    // halfWidth with xSign alone. With a negative half the subtraction for left gives the larger
    // number, as a mirrored view needs.
    mpfr_mul_si(halfWidth.value, halfHeight.value, xSign * ySign * width, MPFR_RNDN);
    mpfr_div_ui(halfWidth.value, halfWidth.value, static_cast<unsigned long>(height), MPFR_RNDN);

    const ReferenceValue cx(centreX), cy(centreY);
    ReferenceValue edge;
    mpfr_sub(edge.value, cx.value, halfWidth.value, MPFR_RNDN);
    checkEdge(frame[ViewFields::kLeft], edge, bound, separator);
    mpfr_add(edge.value, cx.value, halfWidth.value, MPFR_RNDN);
    checkEdge(frame[ViewFields::kRight], edge, bound, separator);
    mpfr_sub(edge.value, cy.value, halfHeight.value, MPFR_RNDN);
    checkEdge(frame[ViewFields::kTop], edge, bound, separator);
    mpfr_add(edge.value, cy.value, halfHeight.value, MPFR_RNDN);
    checkEdge(frame[ViewFields::kBottom], edge, bound, separator);
}

} // namespace

// Qt Test runs each _data slot first and then its namesake once per row. QFETCH finds the values
// by column name and type, while the rows are filled in the order of the addColumn calls.
class ZoomPathTest : public QObject {
    Q_OBJECT

private slots:
    void framesFollowTheGeometricPath_data()
    {
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QList<int>>("ks");
        QTest::addColumn<QSize>("size");
        // kSeahorse with both pairs swapped. The heights are equal, so the ratio is 1 and every
        // frame stays 0.005 high: the row tests orientation without any zooming.
        const QStringList reversed = {"-0,7393", "-0,7453", "0,1152", "0,1102"};
        for (const char *separator : kSeparators) {
            // The separator is part of the row's name, so that the two passes can be told apart in
            // the report. The reference return type is needed for the values to be streamed into
            // the row Qt keeps.
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, separator %s", name, separator);
            };
            row("start view to the seahorse, wide") << QByteArray(separator) << kStart << kSeahorse << 7
                                                    << QList<int>{0, 1, 3, 5, 6} << QSize(1280, 720);
            row("start view to the seahorse, tall")
                << QByteArray(separator) << kStart << kSeahorse << 4 << QList<int>{0, 2, 3} << QSize(90, 160);
            row("reversed target keeps its orientation") << QByteArray(separator) << kSeahorse << reversed
                                                         << 3 << QList<int>{0, 1, 2} << QSize(300, 200);
            // The height falls from 2.5 to 6E-41 in 49 steps. Frame 20 is about 6.6E-17 high,
            // already less than the gap between neighbouring doubles near 1 (2.2E-16).
            row("across the precision wall to 1e-40")
                << QByteArray(separator) << kStart << deepAround(24) << 50 << QList<int>{0, 20, 37, 48, 49}
                << QSize(1280, 720);
            row("to 1e-300, from a start of its own")
                << QByteArray(separator) << kSeahorse << deepAround(284) << 300
                << QList<int>{1, 150, 298, 299} << QSize(1280, 720);
            // Heights here go far below the smallest positive double, about 5E-324. Frame 999, the
            // last, is not in the list but is still computed by the comparison after the loop.
            row("to 1e-4000") << QByteArray(separator) << kStart << deepAround(3984) << 1000
                              << QList<int>{500, 998} << QSize(1920, 1080);
        }
    }
    void framesFollowTheGeometricPath()
    {
        QFETCH(QByteArray, separator);
        QFETCH(QStringList, start);
        QFETCH(QStringList, target);
        QFETCH(int, frames);
        QFETCH(QList<int>, ks);
        QFETCH(QSize, size);
        const std::string_view notation(separator.constData(), std::size_t(separator.size()));
        const Edges from = edgesOf(start, notation), to = edgesOf(target, notation);
        for (const int k : ks) {
            const Edges frame = ZoomPath::frame(from, to, frames, k, size.width(), size.height(), notation);
            checkFrame(frame, from, to, frames, k, size.width(), size.height(), notation);
            // The row's name does not say which frame was checked. The flag stays set for the rest
            // of the row, so the first number printed is the frame that failed and later ones may
            // be good.
            if (QTest::currentTestFailed())
                qInfo("frame %d", k);
        }
        // The last frame is the target fitted to the picture, its top and
        // bottom the target's own texts.
        const Edges last =
            ZoomPath::frame(from, to, frames, frames - 1, size.width(), size.height(), notation);
        QCOMPARE(last, ZoomPath::fitted(to, size.width(), size.height(), notation));
        // Compared as texts, not within the bound: the same number spelt with other digits would
        // fail.
        QCOMPARE(last[ViewFields::kTop], to[ViewFields::kTop]);
        QCOMPARE(last[ViewFields::kBottom], to[ViewFields::kBottom]);
    }

    // A view that already has the picture's aspect comes out as it went in;
    // another is widened or narrowed about its centre, its height kept.
    void fitKeepsTheHeight_data()
    {
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<QStringList>("view");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("fitted");
        const QStringList square = {"-0,75", "-0,74", "0,1", "0,11"};
        for (const char *separator : kSeparators) {
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s, separator %s", name, separator);
            };
            row("square at 600 x 600") << QByteArray(separator) << square << QSize(600, 600) << square;
            // Left -0.745 - 0.01 x 1920 / 1080 / 2 = -0.753888..., a thousandth of
            // the pixel 9.26e-9: eight decimals are off by 1.1e-9, seven by 1.1e-8.
            row("square at 1920 x 1080") << QByteArray(separator) << square << QSize(1920, 1080)
                                         << QStringList{"-0,75388889", "-0,73611111", "0,1", "0,11"};
            // Narrowed: the width becomes 0.01 x 100 / 200 = 0.005, so the edges lie 0.0025 either
            // side of -0.745.
            row("square at 100 x 200") << QByteArray(separator) << square << QSize(100, 200)
                                       << QStringList{"-0,7475", "-0,7425", "0,1", "0,11"};
            row("16:9 at 1920 x 1080") << QByteArray(separator) << QStringList{"-0,8", "0,8", "-0,45", "0,45"}
                                       << QSize(1920, 1080) << QStringList{"-0,8", "0,8", "-0,45", "0,45"};
        }
    }
    void fitKeepsTheHeight()
    {
        QFETCH(QByteArray, separator);
        QFETCH(QStringList, view);
        QFETCH(QSize, size);
        QFETCH(QStringList, fitted);
        const std::string_view notation(separator.constData(), std::size_t(separator.size()));
        // The result must match text for text, so the number of decimals written is checked along
        // with the value.
        QCOMPARE(ZoomPath::fitted(edgesOf(view, notation), size.width(), size.height(), notation),
                 edgesOf(fitted, notation));
    }

    void badEndsAreRefused_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("target taller than the start")
            << kSeahorse << kStart << "Cílový výřez je vyšší než výchozí, zoom by vedl ven";
        // The two texts differ but name the same number, so the missing height shows only once
        // they are compared as values.
        QTest::newRow("target without height")
            << kStart << QStringList{"-1", "1", "0,5", "0,50"} << "Výřez nemá žádnou výšku";
        // The notation is the comma, so a decimal point makes the text unreadable.
        QTest::newRow("a text of the target that is not a number")
            << kStart << QStringList{"-1", "1", "0.5", "0,6"} << "'0.5' is not a valid floating point value";
        QTest::newRow("a text of the start that is not a number")
            << QStringList{"-2", "x", "-1", "1"} << kSeahorse << "'x' is not a valid floating point value";
    }
    void badEndsAreRefused()
    {
        QFETCH(QStringList, start);
        QFETCH(QStringList, target);
        QFETCH(QString, message);
        try {
            // Frame 2 of 5 lies between the ends, so the refusal is expected for a middle frame
            // too, not just where an end itself is asked for.
            ZoomPath::frame(edgesOf(start, ","), edgesOf(target, ","), 5, 2, 640, 480, ",");
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(QString::fromStdString(e.message()), message);
        }
    }
};

// Runs without any application object, which suffices for arithmetic on texts; a test that needs
// an event loop would need another main macro.
QTEST_APPLESS_MAIN(ZoomPathTest)
#include "tst_zoompath.moc"
