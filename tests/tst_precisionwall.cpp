// Which views the extended-precision renderer keeps and which go deep.
#include "text/DecimalSeparator.h"
#include "view/PrecisionWall.h"

#include <QTest>

class PrecisionWallTest : public QObject {
    Q_OBJECT

private slots:
    void init() { setDecimalSeparator("."); }

    void deepOrNot_data()
    {
        QTest::addColumn<QStringList>("view");
        QTest::addColumn<bool>("deep");
        QTest::newRow("default view") << QStringList{"-2", "0.5", "-1.25", "1.25"} << false;
        QTest::newRow("mirrored default") << QStringList{"0.5", "-2", "1.25", "-1.25"} << false;
        // The deepest views the program's tests and benchmarks draw.
        QTest::newRow("width 1e-12 near the neck")
            << QStringList{"-0.7500000000005", "-0.7499999999995", "0.1000000000005", "0.1000000000015"}
            << false;
        QTest::newRow("width 1e-12 at c = i")
            << QStringList{"-0.0000000000005", "0.0000000000005", "0.9999999999995", "1.0000000000005"}
            << false;
        // On both sides of the wall, corners of magnitude 1.
        QTest::newRow("width 1e-12 at 1") << QStringList{"1", "1.000000000001", "0", "0.5"} << false;
        QTest::newRow("width 6e-13 at 1") << QStringList{"1", "1.0000000000006", "0", "0.5"} << false;
        QTest::newRow("width 4e-13 at 1") << QStringList{"1", "1.0000000000004", "0", "0.5"} << true;
        // The height counts as the width does, and the largest corner is
        // any of the four.
        QTest::newRow("height 1e-13 at 1") << QStringList{"-1", "1", "0.5", "0.5000000000001"} << true;
        QTest::newRow("tiny view at the origin")
            << QStringList{"-1e-200", "1e-200", "-1e-200", "1e-200"} << false;
        QTest::newRow("tiny view beside the origin")
            << QStringList{"1e-200", "1.0000000000001e-200", "0", "1e-200"} << true;
        // Where doubles merge neighbouring columns the view must be deep.
        QTest::newRow("columns merge, width 1e-14")
            << QStringList{"-0.75", "-0.74999999999999", "0.1", "0.11"} << true;
        QTest::newRow("one text, zero width") << QStringList{"0.3", "0.3", "0", "1"} << true;
        QTest::newRow("all corners zero") << QStringList{"0", "0", "0", "0"} << false;
        const QString deepRight = "-0.75" + QString(297, '0') + "1";
        QTest::newRow("width 1e-300")
            << QStringList{"-0.75", deepRight, "0.1", "0.1" + QString(297, '0') + "1"} << true;
    }

    void deepOrNot()
    {
        QFETCH(QStringList, view);
        QFETCH(bool, deep);
        const ViewRect window = readViewRect(view[0].toStdString(), view[1].toStdString(),
                                             view[2].toStdString(), view[3].toStdString());
        QCOMPARE(needsDeepPath(window), deep);
    }
};

QTEST_APPLESS_MAIN(PrecisionWallTest)
#include "tst_precisionwall.moc"
