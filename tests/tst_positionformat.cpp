// The position-file format on its own: which key holds which field, in
// which order they are written, and how a file's values are taken.
#include "files/IniDocument.h"
#include "files/PositionFile.h"

#include <QTest>

namespace {

// Parses the bytes and gives PositionFile::read a lookup tied to the [window] section. A missing
// key makes the lookup return the fallback it was handed, which is how a text from current
// survives.
PositionFile::Contents readBytes(const std::string &bytes, const std::array<std::string, 4> &current)
{
    const IniDocument document = IniDocument::fromBytes(bytes);
    return PositionFile::read(current, [&](std::string_view key, const std::string &fallback) {
        return document.readString(PositionFile::kSection, key, fallback);
    });
}

// In field order: left, right, top, bottom.
const std::array<std::string, 4> kCurrent = {"-2", "0,5", "-1,25", "1,25"};

} // namespace

// Lets the optional serve as a test data column. It has to stand outside any namespace and before
// the first use of the type.
Q_DECLARE_METATYPE(std::optional<std::int32_t>)

class PositionFormatTest : public QObject {
    Q_OBJECT

private slots:
    // Letters in place of numbers show which field goes under which key, and that the texts are
    // not checked on writing. The integers are not clamped either.
    void writtenInOrder()
    {
        ViewFields view;
        view.coordinates = {"L", "R", "T", "B"};
        view.limit = -7;
        view.scheme = {0, 3, 2147483647};
        const auto entries = PositionFile::entriesOf(view);
        const std::vector<std::pair<std::string_view, std::string>> expected = {{"topleft.rel", "L"},
                                                                                {"topleft.img", "R"},
                                                                                {"bottomright.rel", "T"},
                                                                                {"bottomright.img", "B"},
                                                                                {"iter", "-7"},
                                                                                {"r", "0"},
                                                                                {"g", "3"},
                                                                                {"b", "2147483647"}};
        QVERIFY(entries == expected);
    }

    void writtenThenRead()
    {
        ViewFields view;
        // The empty last text must come back empty and not as the fallback 1,25: a key with no
        // value still counts as given.
        view.coordinates = {"-0,75", "1E-300", "0", ""};
        view.limit = 2147483647;
        // The lowest 32-bit integer is written as a difference because 2147483648 does not fit an
        // int. The format returns it as it is, without the clamping that the window's scheme
        // fields do.
        view.scheme = {-2147483647 - 1, 1, 0};
        IniDocument document;
        for (const auto &[key, value] : PositionFile::entriesOf(view))
            QVERIFY(document.writeString(PositionFile::kSection, key, value));
        const PositionFile::Contents read = readBytes(document.bytes(), kCurrent);
        QCOMPARE(read.coordinates, view.coordinates);
        QCOMPARE(read.limit, std::optional<std::int32_t>(2147483647));
        QCOMPARE(read.scheme[0], std::optional<std::int32_t>(-2147483647 - 1));
        QCOMPARE(read.scheme[1], std::optional<std::int32_t>(1));
        QCOMPARE(read.scheme[2], std::optional<std::int32_t>(0));
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<std::int32_t>>("limit");
        // An empty optional means that the file gives no usable limit; no default is put in its
        // place. $FF is 15 * 16 + 15 = 255, and 2,5 is refused, not cut to 2.
        QTest::newRow("decimal") << QByteArray("iter=250") << std::optional<std::int32_t>(250);
        QTest::newRow("hexadecimal") << QByteArray("iter=$FF") << std::optional<std::int32_t>(255);
        QTest::newRow("missing") << QByteArray("other=1") << std::optional<std::int32_t>();
        QTest::newRow("empty") << QByteArray("iter=") << std::optional<std::int32_t>();
        QTest::newRow("not a number") << QByteArray("iter=abc") << std::optional<std::int32_t>();
        QTest::newRow("beyond 32 bits") << QByteArray("iter=2147483648") << std::optional<std::int32_t>();
        QTest::newRow("a fraction") << QByteArray("iter=2,5") << std::optional<std::int32_t>();
    }

    void integers()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<std::int32_t>, limit);
        const PositionFile::Contents read = readBytes("[window]\n" + line.toStdString() + "\n", kCurrent);
        QCOMPARE(read.limit, limit);
        // The lines hold no scheme key, so a bad limit must not spill over into the scheme.
        QVERIFY(!read.scheme[0] && !read.scheme[1] && !read.scheme[2]);
    }

    void coordinatesKeepTheirTextsUnlessGiven()
    {
        // Only the first [window] section counts, and a key present with an
        // empty value empties its field.
        const PositionFile::Contents read =
            readBytes("[other]\ntopleft.rel=9\n[window]\ntopleft.img=\nbottomright.img=0,1\n[window]\n"
                      "topleft.rel=8\n",
                      kCurrent);
        // Left stays -2, as neither the 9 in [other] nor the 8 in the second [window] counts;
        // right is emptied, top has no key, and bottom is given.
        QCOMPARE(read.coordinates, (std::array<std::string, 4>{"-2", "", "-1,25", "0,1"}));
    }
};

// Only strings are handled here, so no application object is needed.
QTEST_APPLESS_MAIN(PositionFormatTest)
#include "tst_positionformat.moc"
