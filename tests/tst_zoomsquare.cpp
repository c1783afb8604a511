// The zoom's arithmetic on its own: the view read from the four texts and
// narrowed to the selection square around the pointer.
#include "base/Errors.h"
#include "text/DecimalSeparator.h"
#include "text/NumberText.h"
#include "view/ZoomSquare.h"

#include <QTest>

#include <climits>
#include <string>

namespace {

QString textOf(long double value)
{
    return QString::fromStdString(NumberText::format(value, ","));
}

ViewRect viewOf(const QStringList &texts)
{
    return readViewRect(texts[0].toStdString(), texts[1].toStdString(), texts[2].toStdString(),
                        texts[3].toStdString());
}

} // namespace

class ZoomSquareTest : public QObject {
    Q_OBJECT

private slots:
    void init() { setDecimalSeparator(","); }

    void zoomedTexts_data()
    {
        QTest::addColumn<QStringList>("view");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QStringList>("zoomed");
        const QStringList defaults{"-2", "0,5", "-1,25", "1,25"};
        QTest::newRow("centre") << defaults << QPoint(300, 300)
                                << QStringList{"-0,954166666666667", "-0,545833333333333",
                                               "-0,204166666666667", "0,204166666666667"};
        QTest::newRow("left edge, beyond the view") << defaults << QPoint(0, 300)
                                                    << QStringList{"-2,20416666666667", "-1,79583333333333",
                                                                   "-0,204166666666667", "0,204166666666667"};
        // The square's first column and row are the old view's left and top.
        QTest::newRow("square at the top-left corner")
            << defaults << QPoint(49, 49)
            << QStringList{"-2", "-1,59166666666667", "-1,25", "-0,841666666666667"};
        // Its last column and row plus one are the old right and bottom.
        QTest::newRow("square at the bottom-right corner")
            << defaults << QPoint(551, 551)
            << QStringList{"0,0916666666666667", "0,5", "0,841666666666667", "1,25"};
        QTest::newRow("mirrored") << QStringList{"0,5", "-2", "1,25", "-1,25"} << QPoint(300, 300)
                                  << QStringList{"-0,545833333333333", "-0,954166666666667",
                                                 "0,204166666666667", "-0,204166666666667"};
        // Pointer sums wrap around in 32 bits: x + 49 past the largest
        // integer ends far left of the view, y - 49 past the smallest far
        // below it.
        QTest::newRow("pointer sums wrap around")
            << defaults << QPoint(INT_MAX, INT_MIN)
            << QStringList{"8947846,325", "-8947850,33333333", "8947847,07916667", "-8947849,57916667"};
    }
    void zoomedTexts()
    {
        QFETCH(QStringList, view);
        QFETCH(QPoint, pointer);
        QFETCH(QStringList, zoomed);
        const ViewEdges edges = zoomSquare(viewOf(view), pointer.x(), pointer.y());
        QCOMPARE(
            (QStringList{textOf(edges.left), textOf(edges.right), textOf(edges.top), textOf(edges.bottom)}),
            zoomed);
    }

    // The texts are read right, left, bottom, top, and a width that does not
    // fit a double fails before the bottom and top are read.
    void readingOrder_data()
    {
        QTest::addColumn<QStringList>("view");
        QTest::addColumn<QString>("message");
        QTest::newRow("right before left")
            << QStringList{"a", "b", "-1,25", "1,25"} << "'b' is not a valid floating point value";
        QTest::newRow("bottom before top")
            << QStringList{"-2", "0,5", "c", "d"} << "'d' is not a valid floating point value";
        QTest::newRow("width before bottom")
            << QStringList{"-1E308", "1E308", "-1,25", "d"} << "Floating point overflow";
        QTest::newRow("height") << QStringList{"-2", "0,5", "1E308", "-1E308"} << "Floating point overflow";
    }
    void readingOrder()
    {
        QFETCH(QStringList, view);
        QFETCH(QString, message);
        try {
            viewOf(view);
            QFAIL("no error");
        } catch (const Error &error) {
            QCOMPARE(QString::fromStdString(error.what()), message);
        }
    }
};

QTEST_APPLESS_MAIN(ZoomSquareTest)
#include "tst_zoomsquare.moc"
