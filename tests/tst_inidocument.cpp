/*
 * Checks how IniDocument finds, reads and rewrites keys in INI text held in memory as raw bytes.
 * Table-driven tests come in pairs: a function ending in _data fills the rows, and the slot of the
 * same name runs once for each row. Inputs travel as QByteArray through the tables and become
 * std::string only where IniDocument is called. Write tests compare the complete resulting text,
 * so a stray change to an unrelated byte fails them too. The later tests build their input in
 * code: random bytes, a file of about 20 MB and lines of 100,000 bytes.
 */
#include "files/IniDocument.h"

#include <QElapsedTimer>
#include <QTest>

#include <random>

namespace {
// Passes the length explicitly, since a QByteArray made from a bare pointer would end at the first
// NUL.
QByteArray toQt(const std::string &bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toStd(const QByteArray &bytes)
{
    return bytes.toStdString();
}

// Keeps the NUL bytes of a literal.
template <std::size_t N> QByteArray raw(const char (&text)[N])
{
    // N counts the terminating NUL that the language adds, so N - 1 leaves just that one out:
    // raw("1\0") has N = 3 and gives two bytes, '1' and NUL.
    return QByteArray(text, N - 1);
}

// Parses the file anew on each call, so no row can see what another one left behind. The default
// "DEF" is a text that no row stores as a value, which tells a key that was not found from a key
// with an empty value.
QByteArray read(const QByteArray &file, const char *section, const char *key,
                const char *defaultValue = "DEF")
{
    return toQt(IniDocument::fromBytes(toStd(file)).readString(section, key, defaultValue));
}
} // namespace

// Qt Test finds the slots by name through the meta-object. A data function and its test must
// therefore be renamed together, or the test runs without its rows and QFETCH fails.
class TestIniDocument : public QObject {
    Q_OBJECT

private slots:
    void readString_data();
    void readString();
    void hasSection_data();
    void hasSection();
    void writeString_data();
    void writeString();
    void refusesTextThatWouldAddLines_data();
    void refusesTextThatWouldAddLines();
    void writesPositionFileExample();
    void garbageReadsAndWritesConsistently();
    void bigFileIsFast();
    void veryLongLines();
};

// Column names and types must match the QFETCH lines in readString(). Rows that expect "DEF" are
// those where the key must not be found.
void TestIniDocument::readString_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    // The cast is needed because QByteArray counts in signed qsizetype. Deriving both lengths from
    // kValueLimit keeps the rows right when the limit changes.
    constexpr auto kLimit = static_cast<qsizetype>(IniDocument::kValueLimit);
    const QByteArray beyondLimit(kLimit + 953, 'x');
    const QByteArray atLimit(kLimit, 'x');

    QTest::newRow("plain") << QByteArray("[window]\nr=1\n") << QByteArray("window") << QByteArray("r")
                           << QByteArray("1");
    // Spaces and tabs are dropped on both sides of the section name, the key and the value.
    QTest::newRow("blanks around names and value")
        << QByteArray(" \t[ window \t] \n \t r \t= \t 1 \t\n") << QByteArray("window") << QByteArray("r")
        << QByteArray("1");
    QTest::newRow("inner blanks kept") << QByteArray("[window]\nr=a \t b\n") << QByteArray("window")
                                       << QByteArray("r") << QByteArray("a \t b");
    // The first '=' splits key from value and later ones belong to the value, so "r==a=b" reads as
    // "=a=b".
    QTest::newRow("equals sign in value")
        << QByteArray("[window]\nr==a=b\n") << QByteArray("window") << QByteArray("r") << QByteArray("=a=b");
    QTest::newRow("text after section header")
        << QByteArray("[window] ; note\nr=1\n") << QByteArray("window") << QByteArray("r") << QByteArray("1");
    QTest::newRow("names ignore case") << QByteArray("[WinDow]\nTopLeft.REL=1\n") << QByteArray("wINdow")
                                       << QByteArray("topleft.rel") << QByteArray("1");
    // "R" names the same key as "r", so this is a duplicate and the earlier line counts.
    QTest::newRow("first key wins") << QByteArray("[window]\nr=1\nR=2\n") << QByteArray("window")
                                    << QByteArray("r") << QByteArray("1");
    QTest::newRow("first section wins") << QByteArray("[window]\nr=1\n[window]\nr=2\ng=5\n")
                                        << QByteArray("window") << QByteArray("r") << QByteArray("1");
    // The search ends with the first section of that name. The g in the second one is out of
    // reach, and the default comes back.
    QTest::newRow("key of a later duplicate section")
        << QByteArray("[window]\nr=1\n[window]\ng=5\n") << QByteArray("window") << QByteArray("g")
        << QByteArray("DEF");
    // Blanks before the ';' do not stop a line from being a comment.
    QTest::newRow("comment") << QByteArray("[window]\n;r=1\n  ; r=2\nr=3\n") << QByteArray("window")
                             << QByteArray("r") << QByteArray("3");
    // With its header commented out, r=1 belongs to no section.
    QTest::newRow("commented section")
        << QByteArray(";[window]\nr=1\n") << QByteArray("window") << QByteArray("r") << QByteArray("DEF");
    // Blanks outside the quotes go first, then the pair of quotes; the blanks inside stay. This is
    // how a value can keep blanks at its ends.
    QTest::newRow("double quotes") << QByteArray("[window]\nr= \" a b \" \n") << QByteArray("window")
                                   << QByteArray("r") << QByteArray(" a b ");
    QTest::newRow("single quotes") << QByteArray("[window]\nr='1'\n") << QByteArray("window")
                                   << QByteArray("r") << QByteArray("1");
    QTest::newRow("empty quotes") << QByteArray("[window]\nr=\"\"\n") << QByteArray("window")
                                  << QByteArray("r") << QByteArray("");
    QTest::newRow("unmatched quote") << QByteArray("[window]\nr=\"1\n") << QByteArray("window")
                                     << QByteArray("r") << QByteArray("\"1");
    // Quotes are removed only when both ends carry the same one.
    QTest::newRow("mixed quotes") << QByteArray("[window]\nr=\"1'\n") << QByteArray("window")
                                  << QByteArray("r") << QByteArray("\"1'");
    // A single quote character is first and last byte at once. Comparing the two ends without
    // checking the length would take it for a pair.
    QTest::newRow("lone quote") << QByteArray("[window]\nr=\"\n") << QByteArray("window") << QByteArray("r")
                                << QByteArray("\"");
    QTest::newRow("line without equals is no key")
        << QByteArray("[window]\nr 1\nr\nr=3\n") << QByteArray("window") << QByteArray("r")
        << QByteArray("3");
    // A lone CR ends a line, and the last line needs no line end at all.
    QTest::newRow("CR line ends") << QByteArray("[window]\rr=1\rg=2") << QByteArray("window")
                                  << QByteArray("g") << QByteArray("2");
    QTest::newRow("CRLF line ends") << QByteArray("[window]\r\nr=1\r\ng=2\r\n") << QByteArray("window")
                                    << QByteArray("r") << QByteArray("1");
    QTest::newRow("mixed line ends") << QByteArray("[a]\r\nx=1\r[window]\nr=1\r\n") << QByteArray("window")
                                     << QByteArray("r") << QByteArray("1");
    QTest::newRow("long value cut") << "[window]\nr=" + beyondLimit + "\n"
                                    << QByteArray("window") << QByteArray("r") << atLimit;
    // The quotes must go before the cut. Cutting first would lose the closing quote and leave the
    // opening one in the result, with one x too few.
    QTest::newRow("long quoted value cut") << "[window]\nr=\"" + beyondLimit + "\"\n"
                                           << QByteArray("window") << QByteArray("r") << atLimit;
    QTest::newRow("value of exactly the limit")
        << "[window]\nr=" + atLimit << QByteArray("window") << QByteArray("r") << atLimit;
    // The limit falls between the two bytes C5 BE of one character. The whole character is
    // dropped, so the result is one byte shorter than the limit.
    QTest::newRow("cut keeps UTF-8 sequences whole")
        << "[window]\nr=" + QByteArray(kLimit - 1, 'x') + "\xC5\xBExyz" << QByteArray("window")
        << QByteArray("r") << QByteArray(kLimit - 1, 'x');
    // The mark has to be skipped, or the first line would not begin with '[' and its section would
    // be lost.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[window]\nr=1\n") << QByteArray("window")
                                     << QByteArray("r") << QByteArray("1");
    QTest::newRow("NUL bytes in value")
        << raw("[window]\nr=a\0b\n") << QByteArray("window") << QByteArray("r") << raw("a\0b");
    // A key without a value still exists, so the result is empty and not the default.
    QTest::newRow("empty value") << QByteArray("[window]\nr=  \n") << QByteArray("window") << QByteArray("r")
                                 << QByteArray("");
    QTest::newRow("empty file") << QByteArray() << QByteArray("window") << QByteArray("r")
                                << QByteArray("DEF");
    QTest::newRow("missing section") << QByteArray("[other]\nr=1\n") << QByteArray("window")
                                     << QByteArray("r") << QByteArray("DEF");
    QTest::newRow("missing key") << QByteArray("[window]\ng=1\n") << QByteArray("window") << QByteArray("r")
                                 << QByteArray("DEF");
    // The key stands both before and after the wanted section, so a search that runs past either
    // edge of it would return 1 or 3.
    QTest::newRow("key of another section") << QByteArray("[a]\nr=1\n[window]\ng=2\n[b]\nr=3\n")
                                            << QByteArray("window") << QByteArray("r") << QByteArray("DEF");
    QTest::newRow("key before any section")
        << QByteArray("r=1\n[window]\n") << QByteArray("window") << QByteArray("r") << QByteArray("DEF");
    // One name is longer than the wanted one and the other is a part of it; only a comparison of
    // whole names rejects both.
    QTest::newRow("section name is not a prefix")
        << QByteArray("[windows]\nr=1\n[win]\nr=2\n") << QByteArray("window") << QByteArray("r")
        << QByteArray("DEF");
}

// Section and key are passed as C strings, so a row cannot try a name with a NUL in it; file and
// expected value may hold them.
void TestIniDocument::readString()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);

    QCOMPARE(read(file, section.constData(), key.constData()), expected);
}

// A section counts by the same rules as for reading its keys, even
// without a key of its own.
void TestIniDocument::hasSection_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("found");
    QTest::newRow("header alone") << QByteArray("[window]") << true;
    // Here the header is not the first line: the mark stands before a key line, and a lone CR
    // separates the two.
    QTest::newRow("case, blanks, byte-order mark, CR")
        << QByteArray("\xEF\xBB\xBFx=1\r  [ WINDOW ]  \r") << true;
    QTest::newRow("after another section") << QByteArray("[view]\nr=1\n[window]\n") << true;
    // Without a ']' the name runs to the end of the line and the section still counts.
    QTest::newRow("unclosed header") << QByteArray("[window\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("garbage and a NUL") << raw("garbage\0") << false;
    QTest::newRow("keys only") << QByteArray("topleft.rel=-1\niter=30\n") << false;
    QTest::newRow("commented out") << QByteArray(";[window]\n") << false;
    QTest::newRow("a key of that name") << QByteArray("window=1\n[window2]\n") << false;
    // The name in the file has seven bytes, the last one NUL. Comparing them as C strings would
    // stop at the NUL and find a match.
    QTest::newRow("past a NUL in the name") << raw("[window\0]\n") << false;
}

void TestIniDocument::hasSection()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, found);
    QCOMPARE(IniDocument::fromBytes(toStd(file)).hasSection("window"), found);
}

// Each row gives the text before, the key and value to write, and the complete text expected
// after.
void TestIniDocument::writeString_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    // Every case writes into section "window".
    QTest::newRow("replace keeps every other byte")
        << raw("; head\r\n[other]\nr=9\n\xE8\xED\0\xFF\n[window]\n \tR = 1 ; x \ng=2\n\n[tail]\nz\n")
        << QByteArray("r") << QByteArray("3")
        << raw("; head\r\n[other]\nr=9\n\xE8\xED\0\xFF\n[window]\n \tR = 3\ng=2\n\n[tail]\nz\n");
    QTest::newRow("replace empty value") << QByteArray("[window]\nr=\n") << QByteArray("r") << QByteArray("7")
                                         << QByteArray("[window]\nr=7\n");
    // The old quotes are replaced together with the old value, and none are added around the new
    // one.
    QTest::newRow("replace quoted value") << QByteArray("[window]\nr=\"1\"") << QByteArray("r")
                                          << QByteArray("2") << QByteArray("[window]\nr=2");
    // Reading never reaches the second section, so changing its g would have no effect. The key is
    // added to the first section instead.
    QTest::newRow("replace in first of duplicate sections")
        << QByteArray("[window]\nr=1\n[window]\ng=2\n") << QByteArray("g") << QByteArray("5")
        << QByteArray("[window]\nr=1\ng=5\n[window]\ng=2\n");
    // An added line takes the line end that the file already uses.
    QTest::newRow("CRLF file stays CRLF") << QByteArray("[window]\r\nr=1\r\n") << QByteArray("g")
                                          << QByteArray("2") << QByteArray("[window]\r\nr=1\r\ng=2\r\n");
    QTest::newRow("CR file stays CR") << QByteArray("[window]\rr=1\r") << QByteArray("g") << QByteArray("2")
                                      << QByteArray("[window]\rr=1\rg=2\r");
    // The new key goes after g=2, the last line with a key, and so stays above the blank line and
    // the comment that lead over to the next section.
    QTest::newRow("new key after last key line")
        << QByteArray("[window]\nr=1\njunk\ng=2\n\n; c\n[next]\nx=1\n") << QByteArray("b") << QByteArray("3")
        << QByteArray("[window]\nr=1\njunk\ng=2\nb=3\n\n; c\n[next]\nx=1\n");
    // Without a key line to follow, the place is directly below the header.
    QTest::newRow("new key in section without keys")
        << QByteArray("[window]\n; c\n[x]\n") << QByteArray("r") << QByteArray("1")
        << QByteArray("[window]\nr=1\n; c\n[x]\n");
    // The header must get a line end first, or the key would land on the header's own line, where
    // text is ignored.
    QTest::newRow("new key after header without line end")
        << QByteArray("[window]") << QByteArray("r") << QByteArray("1") << QByteArray("[window]\nr=1\n");
    QTest::newRow("new key after last line without line end")
        << QByteArray("[window]\r\nr=1") << QByteArray("g") << QByteArray("2")
        << QByteArray("[window]\r\nr=1\r\ng=2\r\n");
    QTest::newRow("same key before any section is not used")
        << QByteArray("r=1\n[window]\n") << QByteArray("r") << QByteArray("2")
        << QByteArray("r=1\n[window]\nr=2\n");
    QTest::newRow("new section at end") << QByteArray("[a]\nx=1\n") << QByteArray("r") << QByteArray("1")
                                        << QByteArray("[a]\nx=1\n[window]\nr=1\n");
    // Three CRLFs are added: one to finish the line "x=1", one after the header and one after the
    // key.
    QTest::newRow("new section after last line without line end")
        << QByteArray("[a]\r\nx=1") << QByteArray("r") << QByteArray("1")
        << QByteArray("[a]\r\nx=1\r\n[window]\r\nr=1\r\n");
    QTest::newRow("new file") << QByteArray() << QByteArray("r") << QByteArray("1")
                              << QByteArray("[window]\nr=1\n");
    // Leading blanks of the new value take the place of the old ones after '='. If they were added
    // to them, each further save would make the line longer. With no leading blanks in the value,
    // the old ones stay, as in the first row.
    QTest::newRow("value with leading blanks replaces those after =")
        << QByteArray("[window]\nr = 1\n") << QByteArray("r") << QByteArray(" \t2")
        << QByteArray("[window]\nr = \t2\n");
    // The mark must stay in front, and as no line precedes the header, no line end is put between
    // them.
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << QByteArray("r") << QByteArray("1")
                                          << QByteArray("\xEF\xBB\xBF[window]\nr=1\n");
}

// Reading drops blanks around a value, hence the trimmed() in the comparison. A row whose value
// has quotes around it or exceeds kValueLimit would not read back in this form.
void TestIniDocument::writeString()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);

    IniDocument document = IniDocument::fromBytes(toStd(before));
    QVERIFY(document.writeString("window", toStd(key), toStd(value)));
    QCOMPARE(toQt(document.bytes()), after);
    QCOMPARE(toQt(document.readString("window", toStd(key), "DEF")), value.trimmed());
    // Writing it again changes nothing.
    QVERIFY(document.writeString("window", toStd(key), toStd(value)));
    QCOMPARE(toQt(document.bytes()), after);
}

// Each row puts a line end or a NUL into one of the three texts.
void TestIniDocument::refusesTextThatWouldAddLines_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    // Written as it is, this value would end its line and open a further section with an r of its
    // own.
    QTest::newRow("LF in value, new section")
        << QByteArray("window") << QByteArray("r") << QByteArray("-1\n[evil]\nr=0");
    QTest::newRow("CR in value") << QByteArray("window") << QByteArray("r") << QByteArray("-1\r[other]");
    // A NUL is refused on writing, although one already in a file is read as part of the value.
    QTest::newRow("NUL in value") << QByteArray("window") << QByteArray("r") << raw("1\0");
    QTest::newRow("line end in key") << QByteArray("window") << QByteArray("a\nb") << QByteArray("1");
    QTest::newRow("line end in section") << QByteArray("w\r\n[x") << QByteArray("r") << QByteArray("1");
}

// Each row runs against an empty document, where the section would have to be created, and against
// one that already has it. A refusal must return false and leave every byte as it was, including
// no half-added header.
void TestIniDocument::refusesTextThatWouldAddLines()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    for (const std::string &before : {std::string(), std::string("[window]\r\nr=5\r\n[other]\r\n")}) {
        IniDocument document = IniDocument::fromBytes(before);
        QVERIFY(!document.writeString(toStd(section), toStd(key), toStd(value)));
        QCOMPARE(document.bytes(), before);
    }
}

// Each new key goes after the last key line, so the order of the calls becomes the order in the
// file. Values are plain text to the document, decimal commas included.
void TestIniDocument::writesPositionFileExample()
{
    const std::pair<const char *, const char *> keys[] = {{"topleft.rel", "-2"},
                                                          {"topleft.img", "0,5"},
                                                          {"bottomright.rel", "-1,25"},
                                                          {"bottomright.img", "1,25"},
                                                          {"iter", "30"},
                                                          {"r", "1"},
                                                          {"g", "2"},
                                                          {"b", "3"}};
    const QByteArray expected = "[window]\n"
                                "topleft.rel=-2\n"
                                "topleft.img=0,5\n"
                                "bottomright.rel=-1,25\n"
                                "bottomright.img=1,25\n"
                                "iter=30\n"
                                "r=1\n"
                                "g=2\n"
                                "b=3\n";

    // A document made without any bytes behaves like an empty file: the first write adds the
    // header, and lines end in LF.
    IniDocument document;
    for (const auto &[key, value] : keys)
        QVERIFY(document.writeString("window", key, value));
    QCOMPARE(toQt(document.bytes()), expected);

    // Saving the same view again over the file changes nothing.
    for (const auto &[key, value] : keys)
        QVERIFY(document.writeString("window", key, value));
    QCOMPARE(toQt(document.bytes()), expected);
}

void TestIniDocument::garbageReadsAndWritesConsistently()
{
    // Mostly the bytes that mean something to the format, so that sections
    // and keys named "a" and "b" turn up all over the place.
    const std::string alphabet("[]=;\"'\r\n \t\0ab", 13);
    // The standard fixes the output of mt19937 for a given seed, so a failing round can be
    // repeated exactly.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(200'000, '\0');
        for (char &c : bytes) {
            // Draws below 256 are used as the byte itself, so half of them are spread over all
            // byte values. The others pick from the alphabet: 300 % 13 is 1, which gives ']'.
            const unsigned draw = random() % 512;
            c = static_cast<char>(draw < 256 ? draw
                                             : static_cast<unsigned char>(alphabet[draw % alphabet.size()]));
        }
        IniDocument document = IniDocument::fromBytes(bytes);
        // What garbage holds under this key is unknown, so only the bound on its length can be
        // checked.
        const std::string before = document.readString("a", "b", "DEF");
        QVERIFY(before.size() <= IniDocument::kValueLimit);

        QVERIFY(document.writeString("a", "b", "value"));
        QCOMPARE(document.readString("a", "b", "DEF"), std::string("value"));
        // Adding a second key moves bytes around in the document; b is read once more to show that
        // it is still found afterwards.
        QVERIFY(document.writeString("a", "new", "1"));
        QCOMPARE(document.readString("a", "new", "DEF"), std::string("1"));
        QCOMPARE(document.readString("a", "b", "DEF"), std::string("value"));
    }
}

void TestIniDocument::bigFileIsFast()
{
    // About 20 MB in many sections, with the wanted section at the end.
    std::string bytes;
    // A block takes about 42 bytes, which makes well over 400,000 sections.
    for (int i = 0; bytes.size() < 20'000'000; ++i)
        bytes += "[section" + std::to_string(i) + "]\nkey=some value\n; comment\n\n";
    bytes += "[window]\nr=1\n";

    QElapsedTimer timer;
    timer.start();
    // The move lets the document take over the 20 MB without a copy; bytes must not be relied on
    // after this.
    IniDocument document = IniDocument::fromBytes(std::move(bytes));
    QCOMPARE(document.readString("window", "r", "DEF"), std::string("1"));
    QVERIFY(document.writeString("window", "r", "2"));
    QVERIFY(document.writeString("window", "g", "3"));
    QCOMPARE(document.readString("window", "g", "DEF"), std::string("3"));
    // The time covers parsing, two reads and two writes. The bound is wide enough for slow
    // machines, yet work that grows with the square of the size would exceed it.
    QVERIFY2(timer.elapsed() < 10'000, qPrintable(QString::number(timer.elapsed()) + " ms"));
}

// Reading cuts the value to kValueLimit, but writing must replace all 100,000 bytes of it. If only
// the part that can be read were replaced, the rest would remain behind the new "1". The section
// name and the line without '=' must come through at full length.
void TestIniDocument::veryLongLines()
{
    const std::string longText(100'000, 'v');
    IniDocument document = IniDocument::fromBytes("[" + longText + "]\n" + longText + "\n[window]\n" +
                                                  longText + "\nr=" + longText + "\n");
    QCOMPARE(document.readString("window", "r", "DEF"), std::string(IniDocument::kValueLimit, 'v'));
    QVERIFY(document.writeString("window", "r", "1"));
    QCOMPARE(toQt(document.bytes()),
             toQt("[" + longText + "]\n" + longText + "\n[window]\n" + longText + "\nr=1\n"));
}

QTEST_GUILESS_MAIN(TestIniDocument)
#include "tst_inidocument.moc"
