// Escape step to colour: the colour step k, the four candidate channels and
// the scheme's choice among them.
#include "colour/ColourScheme.h"

#include <QTest>

using Channels = std::array<std::uint8_t, 4>;
// QTest columns hold only types known to the meta-type system.
Q_DECLARE_METATYPE(Channels)

class ColourSchemeTest : public QObject {
    Q_OBJECT

private slots:
    // The table follows k = 255 div (limit mod 255), with the truncation of C++: 300 leaves 45,
    // and 255 div 45 = 5; 256 leaves 1 and gives 255; -1 stays -1 and gives -255.
    void colourStep_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("k");
        // The last five leave no remainder: 255 div 255, as a remainder of 255 would give.
        // clang-format off
        const int table[][2] = {{1, 255}, {2, 127}, {10, 25}, {30, 8}, {100, 2},
                                {128, 1}, {255, 1}, {256, 255}, {300, 5}, {400, 1},
                                {509, 1}, {511, 255}, {-1, -255}, {2147483647, 2},
                                {0, 1}, {510, 1}, {765, 1}, {1020, 1}, {255 * 1000, 1}};
        // clang-format on
        for (const auto &row : table)
            QTest::addRow("%d", row[0]) << row[0] << row[1];
    }
    void colourStep()
    {
        QFETCH(int, limit);
        QFETCH(int, k);
        QCOMPARE(ColourScheme::colourStep(limit), k);
    }

    // With p = step * k, the expected bytes are 0, p, |255 - 2p| and 255 - p, each cut to its low
    // eight bits. Limit 30 has k = 8, so step 16 gives p = 128 and the bytes 128, |255 - 256| = 1
    // and 127. Limit 256 has k = 255, so step 255 gives p = 65025: its low byte is 1, that of |255
    // - 130050| = 129795 is 3, and that of -64770 is 254.
    void channels_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("step");
        QTest::addColumn<Channels>("expected");
        struct Row {
            int limit;
            int step;
            Channels channels;
        };
        const Row rows[] = {
            {30, 0, {0, 0, 255, 255}},
            {30, 1, {0, 8, 239, 247}},
            {30, 2, {0, 16, 223, 239}},
            {30, 16, {0, 128, 1, 127}},
            {30, 29, {0, 232, 209, 23}},
            {100, 0, {0, 0, 255, 255}},
            {100, 1, {0, 2, 251, 253}},
            {100, 2, {0, 4, 247, 251}},
            {100, 16, {0, 32, 191, 223}},
            {100, 99, {0, 198, 141, 57}},
            {256, 0, {0, 0, 255, 255}},
            {256, 1, {0, 255, 255, 0}},
            {256, 2, {0, 254, 253, 1}},
            {256, 16, {0, 240, 225, 15}},
            {256, 255, {0, 1, 3, 254}},
            {300, 0, {0, 0, 255, 255}},
            {300, 1, {0, 5, 245, 250}},
            {300, 2, {0, 10, 235, 245}},
            {300, 16, {0, 80, 95, 175}},
            {300, 299, {0, 215, 175, 40}},
            {510, 16, {0, 16, 223, 239}},
            {510, 509, {0, 253, 251, 2}},
            // Negative limits give a negative k; the products wrap in 32 bits.
            {-1, 0, {0, 0, 255, 255}},
            {-1, 1, {0, 1, 253, 254}},
            {2147483647, 2147483646, {0, 252, 7, 3}},
        };
        for (const Row &row : rows)
            QTest::addRow("limit %d step %d", row.limit, row.step) << row.limit << row.step << row.channels;
    }
    void channels()
    {
        QFETCH(int, limit);
        QFETCH(int, step);
        QFETCH(Channels, expected);
        QCOMPARE(ColourScheme::channels(step, limit), expected);
    }

    // Each of r, g and b picks one of the four candidates by index. At step 1 the candidates are
    // 0, 8, 239 and 247, so 3, 2, 1 gives (247, 239, 8). An index past 3 gives 0, as 253 and 255
    // do here.
    void schemes_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("step");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("default step 0") << 1 << 2 << 3 << 0 << QColor(0, 255, 255);
        QTest::newRow("default step 16") << 1 << 2 << 3 << 16 << QColor(128, 1, 127);
        QTest::newRow("default step 29") << 1 << 2 << 3 << 29 << QColor(232, 209, 23);
        QTest::newRow("all black") << 0 << 0 << 0 << 16 << QColor(0, 0, 0);
        QTest::newRow("grey") << 3 << 3 << 3 << 16 << QColor(127, 127, 127);
        QTest::newRow("reversed") << 3 << 2 << 1 << 1 << QColor(247, 239, 8);
        QTest::newRow("index past the candidates") << 253 << 2 << 255 << 1 << QColor(0, 239, 0);
    }
    void schemes()
    {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(int, step);
        QFETCH(QColor, colour);
        // The limit is fixed at 30, so the colours can be checked against the limit 30 rows of
        // channels_data().
        const Rgb c = ColourScheme(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b))
                          .colourOf(step, 30);
        QCOMPARE(QColor(c.r, c.g, c.b), colour);
    }
};

// Runs without an application object: only plain values are computed and compared.
QTEST_APPLESS_MAIN(ColourSchemeTest)
#include "tst_colourscheme.moc"
