// Integer texts as the spin fields and position files read them.
#include "text/IntegerText.h"

#include <QTest>

// Table-driven check of IntegerText::parse: QtTest runs parse() once for each row that
// parse_data() adds. The rows allow leading spaces, one sign and one hex prefix (0x, 0X, $, x or
// X), in that order, and refuse anything after the digits.
class IntegerTextTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "30" << true << 30;
        QTest::newRow("leading spaces") << "  12" << true << 12;
        QTest::newRow("plus") << "+3" << true << 3;
        QTest::newRow("minus") << "-3" << true << -3;
        QTest::newRow("0x") << "0x2" << true << 2;
        QTest::newRow("0X") << "0X1f" << true << 31;
        QTest::newRow("dollar") << "$1F" << true << 31;
        QTest::newRow("x") << "x10" << true << 16;
        QTest::newRow("X negative") << "-X10" << true << -16;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        // Written as a difference because 2147483648 alone does not fit an int.
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
        // Hex digits are taken as a 32-bit pattern: FFFFFFFF lies above 2147483647 yet gives -1,
        // while the nine digits of 100000000 are refused.
        QTest::newRow("hex all bits") << "$FFFFFFFF" << true << -1;
        QTest::newRow("leading zeros") << "0000000000000000000007" << true << 7;
        // From here on the value column is only a filler, since parse() does not compare it.
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("blank") << "  " << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("trailing space") << "12 " << false << 0;
        QTest::newRow("two signs") << "--3" << false << 0;
        QTest::newRow("lone sign") << "-" << false << 0;
        QTest::newRow("lone prefix") << "0x" << false << 0;
        QTest::newRow("space after sign") << "- 3" << false << 0;
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("too small") << "-2147483649" << false << 0;
        QTest::newRow("hex too large") << "$100000000" << false << 0;
        QTest::newRow("decimal point") << "1,5" << false << 0;
        QTest::newRow("bad hex digit") << "$1G" << false << 0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const auto parsed = IntegerText::parse(text.toStdString());
        QCOMPARE(parsed.has_value(), valid);
        // A refused text leaves the optional empty, and it must not be dereferenced then.
        if (valid)
            QCOMPARE(*parsed, value);
    }
};

QTEST_APPLESS_MAIN(IntegerTextTest)
#include "tst_integertext.moc"
