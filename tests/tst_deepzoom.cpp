// The zoom of a click as new texts: today's texts where the new view stays on
// the extended path, otherwise edges exact to a thousandth of a pixel with no
// digit to spare, checked against exact rational arithmetic of the tests' own.
#include "helpers/DecimalRational.h"
#include "helpers/SeparatorNotation.h"

#include "base/Errors.h"
#include "text/ExactText.h"
#include "text/NumberText.h"
#include "view/DeepZoom.h"
#include "view/PrecisionWall.h"
#include "view/ZoomSquare.h"

#include <QTest>

#include <climits>
#include <cstdint>
#include <string>

namespace {

const char *const separators[] = {",", "."};

using Texts = QList<QByteArray>; // left, right, top, bottom

Texts textsOf(const ZoomedView &view)
{
    return {QByteArray::fromStdString(view.left), QByteArray::fromStdString(view.right),
            QByteArray::fromStdString(view.top), QByteArray::fromStdString(view.bottom)};
}

Texts textsInNotation(const QStringList &texts, std::string_view separator)
{
    Texts result;
    for (const QString &text : texts)
        result << inNotation(text.toStdString(), separator);
    return result;
}

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

ZoomedView zoom(const Texts &texts, QPoint pointer, std::string_view separator)
{
    return zoomTexts(view(texts[0]), view(texts[1]), view(texts[2]), view(texts[3]), pointer.x(), pointer.y(),
                     separator);
}

mpq_class exactOf(const QByteArray &text, std::string_view separator)
{
    const std::optional<mpq_class> value = DecimalRational::read(view(text), separator);
    if (!value)
        qFatal("the test cannot read '%s'", text.constData());
    return *value;
}

std::int32_t wrapped(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The zoom's edges in exact arithmetic: low + (lowPixel / 600)(high - low)
// and high - (1 - highPixel / 600)(high - low), the square's pixels 49
// either side of the pointer in 32-bit sums.
std::pair<mpq_class, mpq_class> exactAxis(const mpq_class &low, const mpq_class &high, std::int32_t pointer)
{
    const mpq_class extent = high - low;
    const mpq_class lowPixel(wrapped(pointer, -49)), highPixel(wrapped(pointer, 49));
    return {low + lowPixel / 600 * extent, high - (1 - highPixel / 600) * extent};
}

// The written edge is within a thousandth of the pixel of the exact one,
// and no text of one digit fewer would be.
void checkEdge(const QByteArray &written, const mpq_class &exact, const mpq_class &pixel,
               std::string_view separator)
{
    const mpq_class bound = pixel / 1000;
    const std::optional<mpq_class> value = DecimalRational::read(view(written), separator);
    QVERIFY2(value.has_value(), written);
    QVERIFY2(abs(*value - exact) <= bound, written + " is too far from the exact edge");
    const DecimalRational::Digits digits = DecimalRational::digitsOf(view(written));
    QVERIFY2(!digits.trailingZero, written);
    if (digits.significant > 1) {
        QVERIFY2(abs(DecimalRational::roundedTo(exact, digits.significant - 1) - exact) > bound,
                 written + " has a digit to spare");
    }
    QVERIFY2(ExactText::parse(view(written), separator, 64).has_value(), written);
}

// Checks the zoom of the texts at the pointer against the exact zoom.
void checkDeepZoom(const Texts &texts, const ZoomedView &zoomed, QPoint pointer, std::string_view separator)
{
    QVERIFY(zoomed.deep);
    const auto [left, right] =
        exactAxis(exactOf(texts[0], separator), exactOf(texts[1], separator), pointer.x());
    const auto [top, bottom] =
        exactAxis(exactOf(texts[2], separator), exactOf(texts[3], separator), pointer.y());
    const mpq_class columnPixel = abs(right - left) / 600, rowPixel = abs(bottom - top) / 600;
    const Texts written = textsOf(zoomed);
    checkEdge(written[0], left, columnPixel, separator);
    checkEdge(written[1], right, columnPixel, separator);
    checkEdge(written[2], top, rowPixel, separator);
    checkEdge(written[3], bottom, rowPixel, separator);
}

// Today's zoom: the view read in extended, narrowed in extended, 15 digits.
Texts todaysZoom(const Texts &texts, QPoint pointer, std::string_view separator)
{
    const ViewRect old =
        readViewRect(view(texts[0]), view(texts[1]), view(texts[2]), view(texts[3]), separator);
    const ViewEdges edges = zoomSquare(old, pointer.x(), pointer.y());
    return {QByteArray::fromStdString(NumberText::format(edges.left, separator)),
            QByteArray::fromStdString(NumberText::format(edges.right, separator)),
            QByteArray::fromStdString(NumberText::format(edges.top, separator)),
            QByteArray::fromStdString(NumberText::format(edges.bottom, separator))};
}

} // namespace

class DeepZoomTest : public QObject {
    Q_OBJECT

private slots:
    void extendedPathKeepsToday_data();
    void extendedPathKeepsToday();
    void deepClick_data();
    void deepClick();
    void clicksAcrossTheWall_data();
    void clicksAcrossTheWall();
    void readingOrder_data();
    void readingOrder();
};

void DeepZoomTest::extendedPathKeepsToday_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QStringList>("view");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QStringList>("zoomed"); // empty: as today's zoom computes it

    const QStringList defaults{"-2", "0,5", "-1,25", "1,25"};
    const struct {
        const char *name;
        QStringList view;
        QPoint pointer;
        QStringList zoomed;
    } rows[] = {
        {"centre",
         defaults,
         {300, 300},
         {"-0,954166666666667", "-0,545833333333333", "-0,204166666666667", "0,204166666666667"}},
        {"left edge, beyond the view",
         defaults,
         {0, 300},
         {"-2,20416666666667", "-1,79583333333333", "-0,204166666666667", "0,204166666666667"}},
        {"square at the top-left corner",
         defaults,
         {49, 49},
         {"-2", "-1,59166666666667", "-1,25", "-0,841666666666667"}},
        {"square at the bottom-right corner",
         defaults,
         {551, 551},
         {"0,0916666666666667", "0,5", "0,841666666666667", "1,25"}},
        {"mirrored",
         {"0,5", "-2", "1,25", "-1,25"},
         {300, 300},
         {"-0,545833333333333", "-0,954166666666667", "0,204166666666667", "-0,204166666666667"}},
        {"pointer sums wrap around",
         defaults,
         {INT_MAX, INT_MIN},
         {"8947846,325", "-8947850,33333333", "8947847,07916667", "-8947849,57916667"}},
        // The new view 98/600 of 4e-12 wide at 1 is still above the wall.
        {"just above the wall", {"1", "1,000000000004", "0", "0,5"}, {300, 300}, {}},
        // The path is the one of today's texts as the window reads them: these
        // are above the wall, though the unrounded edges lie below it.
        {"today's texts above the wall", {"1", "1,00000000000304", "0", "0,5"}, {300, 300}, {}},
        {"long texts of a wide view",
         {"-0,12345678901234567890123", "0,5", "-1,25", "1,2500000000000000000000001"},
         {123, 456},
         {}},
        {"near the neck, 1e-10",
         {"-0,75000000005", "-0,74999999995", "0,10000000005", "0,10000000015"},
         {0, 599},
         {}},
        // Sums that wrap around make a square 2^32 - 98 pixels wide.
        {"deep view, pointer sums wrap around", {"1", "1,0000000000004", "0", "0,5"}, {INT_MAX, INT_MIN}, {}},
        {"all corners zero", {"0", "0", "0", "0"}, {300, 300}, {"0", "0", "0", "0"}},
    };
    for (const char *separator : separators) {
        for (const auto &row : rows) {
            QTest::addRow("%s %s", separator, row.name)
                << QByteArray(separator) << row.view << row.pointer << row.zoomed;
        }
    }
}

void DeepZoomTest::extendedPathKeepsToday()
{
    QFETCH(QByteArray, separator);
    QFETCH(QStringList, view);
    QFETCH(QPoint, pointer);
    QFETCH(QStringList, zoomed);

    const Texts texts = textsInNotation(view, ::view(separator));
    const ZoomedView result = zoom(texts, pointer, ::view(separator));
    QVERIFY(!result.deep);
    QCOMPARE(textsOf(result), todaysZoom(texts, pointer, ::view(separator)));
    if (!zoomed.isEmpty())
        QCOMPARE(textsOf(result), textsInNotation(zoomed, ::view(separator)));
}

void DeepZoomTest::deepClick_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QStringList>("view");
    QTest::addColumn<QPoint>("pointer");

    const QStringList atOne{"1", "1,0000000000004", "0", "0,5"};
    // Texts of the field's full length, 20,000 characters, a unit of their
    // last digit apart.
    QString longLeft = "0,";
    for (int i = 0; longLeft.size() < 19999; ++i)
        longLeft += QChar('0' + (i * 7 + 3) % 10);
    const QString longRight = longLeft + "9", longLeftFull = longLeft + "8";

    const struct {
        const char *name;
        QStringList view;
        QPoint pointer;
    } rows[] = {
        {"width 4e-13 at 1", atOne, {300, 300}},
        {"just below the wall", {"1", "1,000000000003", "0", "0,5"}, {300, 300}},
        // Today's texts below the wall, the unrounded edges above it.
        {"today's texts below the wall", {"1", "1,00000000000308", "0", "0,5"}, {300, 300}},
        {"mirrored", {"1,0000000000004", "1", "0,5", "0"}, {300, 300}},
        {"height 1e-13, wide columns", {"-1", "1", "0,5", "0,5000000000001"}, {17, 583}},
        {"near the neck, 1e-20",
         {"-0,75000000000000000001", "-0,74999999999999999999", "0,1", "0,10000000000000000002"},
         {451, 77}},
        {"at c = i, 1e-30",
         {"-5E-31", "5E-31", "0,9999999999999999999999999999995", "1,0000000000000000000000000000005"},
         {123, 456}},
        {"width 1e-300",
         {"-0,75", "-0,75" + QString(297, '0') + "1", "0,1", "0,1" + QString(297, '0') + "1"},
         {10, 590}},
        {"below the extended range", {"1E-6000", "2E-6000", "0", "1"}, {300, 300}},
        {"large magnitudes",
         {"1E20", "1,00000000000000000001E20", "-3E20", "-2,99999999999999999999E20"},
         {333, 222}},
        {"zero width", {"0,3", "0,3", "0", "1"}, {250, 250}},
        {"zero width, long text", {longLeftFull, longLeftFull, "0", "1"}, {250, 250}},
        {"width 1e-12 near the neck",
         {"-0,7500000000005", "-0,7499999999995", "0,1000000000005", "0,1000000000015"},
         {0, 599}},
        {"far outside the image", atOne, {-100000, 700000}},
        {"texts of 20,000 characters", {longLeftFull, longRight, "0", "1E-19990"}, {345, 543}},
    };
    for (const char *separator : separators) {
        for (const auto &row : rows) {
            QTest::addRow("%s %s", separator, row.name) << QByteArray(separator) << row.view << row.pointer;
        }
    }
}

void DeepZoomTest::deepClick()
{
    QFETCH(QByteArray, separator);
    QFETCH(QStringList, view);
    QFETCH(QPoint, pointer);

    const Texts texts = textsInNotation(view, ::view(separator));
    checkDeepZoom(texts, zoom(texts, pointer, ::view(separator)), pointer, ::view(separator));
}

void DeepZoomTest::clicksAcrossTheWall_data()
{
    QTest::addColumn<QByteArray>("separator");
    for (const char *separator : separators)
        QTest::newRow(separator) << QByteArray(separator);
}

// 25 clicks from a view 1e-12 wide centred on c = i, still on the extended
// path, into views far below the wall: every step's texts are the exact zoom
// of the previous step's, and the view shrinks by 98/600 each time.
void DeepZoomTest::clicksAcrossTheWall()
{
    QFETCH(QByteArray, separator);
    const std::string_view sep = view(separator);

    Texts texts = textsInNotation(
        QStringList{"-0,0000000000005", "0,0000000000005", "0,9999999999995", "1,0000000000005"}, sep);
    QVERIFY(
        !needsDeepPath(readViewRect(view(texts[0]), view(texts[1]), view(texts[2]), view(texts[3]), sep)));
    mpq_class width = exactOf(texts[1], sep) - exactOf(texts[0], sep);
    mpq_class height = exactOf(texts[3], sep) - exactOf(texts[2], sep);
    const mpq_class ratio(98, 600);
    for (int step = 0; step < 25; ++step) {
        const QPoint pointer =
            step % 2 ? QPoint(60 + (step * 37) % 480, 540 - (step * 53) % 480) : QPoint(300, 300);
        const ZoomedView zoomed = zoom(texts, pointer, sep);
        checkDeepZoom(texts, zoomed, pointer, sep);
        if (QTest::currentTestFailed())
            qWarning("step %d, pointer (%d, %d)", step, pointer.x(), pointer.y());
        QVERIFY(!QTest::currentTestFailed());
        texts = textsOf(zoomed);
        const mpq_class newWidth = exactOf(texts[1], sep) - exactOf(texts[0], sep);
        const mpq_class newHeight = exactOf(texts[3], sep) - exactOf(texts[2], sep);
        QVERIFY(abs(newWidth / width - ratio) < ratio / 100000);
        QVERIFY(abs(newHeight / height - ratio) < ratio / 100000);
        width = newWidth;
        height = newHeight;
    }
    const double finalWidth = mpq_class(width / DecimalRational::powerOfTen(-32)).get_d();
    QVERIFY2(finalWidth > 1.2 && finalWidth < 2.2,
             QByteArray::number(finalWidth)); // 1e-12 (98/600)^25 = 1.6e-32
}

// The texts are read right, left, bottom, top; a width that does not fit a
// double fails before the bottom and top are read, as today's zoom does.
void DeepZoomTest::readingOrder_data()
{
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QStringList>("view");
    QTest::addColumn<QString>("message");
    const struct {
        const char *name;
        QStringList view;
        const char *message;
    } rows[] = {
        {"right before left", {"a", "b", "-1,25", "1,25"}, "'b' is not a valid floating point value"},
        {"left", {"1.5", "1,0000000000004", "0", "0,5"}, "'1.5' is not a valid floating point value"},
        {"bottom before top", {"-2", "0,5", "c", "d"}, "'d' is not a valid floating point value"},
        {"top of a deep view",
         {"1", "1,0000000000004", "1e5000", "0,5"},
         "'1e5000' is not a valid floating point value"},
        {"width before bottom", {"-1E308", "1E308", "-1,25", "d"}, "Floating point overflow"},
        {"height", {"-2", "0,5", "1E308", "-1E308"}, "Floating point overflow"},
    };
    for (const char *separator : separators) {
        for (const auto &row : rows) {
            QTest::addRow("%s %s", separator, row.name)
                << QByteArray(separator) << row.view
                << QString::fromLatin1(inNotation(row.message, separator));
        }
    }
}

void DeepZoomTest::readingOrder()
{
    QFETCH(QByteArray, separator);
    QFETCH(QStringList, view);
    QFETCH(QString, message);
    try {
        zoom(textsInNotation(view, ::view(separator)), {300, 300}, ::view(separator));
        QFAIL("no error");
    } catch (const Error &error) {
        QCOMPARE(QString::fromStdString(error.message()), message);
    }
}

QTEST_APPLESS_MAIN(DeepZoomTest)
#include "tst_deepzoom.moc"
