// Quelvora --render: the real program, with no display of any kind, renders
// a position file's view into a PNG or bitmap file of any size, the same
// pixels as the window and the reference render, and fails cleanly. When
// started as root, this test drops to the user nobody first, so that
// permissions hold for it and for the program it starts.
#include "EscapersRedone.h"
#include "HostileFiles.h"
#include "MainWindowFixture.h"
#include "MpfrReference.h"
#include "ProgramRun.h"
#include "ReferenceRender.h"
#include "RegularFile.h"
#include "UnprivilegedRun.h"
#include "text/DecimalSeparator.h"
#include "view/ViewFields.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// In field order this is left -0.7453, right -0.7393, top 0.1102, bottom 0.1152: topleft.img is
// the right edge, whatever its name suggests.
const QByteArray kSeahorse = "[window]\ntopleft.rel=-0.7453\ntopleft.img=-0.7393\nbottomright.rel=0.1102\n"
                             "bottomright.img=0.1152\niter=200\nr=3\ng=1\nb=2\n";
// The same view as kSeahorse in numbers, for the reference render. The two must be changed
// together, or the picture comparisons fail.
const ReferenceView kSeahorseView{-0.7453L, -0.7393L, 0.1102L, 0.1152L, 200, 3, 1, 2};

// Past the precision wall: drawn by the deep path.
const QStringList kSpiral = {
    "-0.7748681296456289251574194756201236874899", "-0.7748681296456289251574194756191236874899",
    "0.1346228068425293525850473677660501520234", "0.1346228068425293525850473677670501520234"};

// 1e-40 wide on the needle, the real axis through the middle row: where
// the deep loop carries the error bound, the axis's points are computed
// again.
const QStringList kNeedle = {"-1.5436890126920763615708559718017479865252",
                             "-1.5436890126920763615708559718017479865251", "5e-41", "-5e-41"};

// Expects four texts in field order: left, right, top, bottom. The scheme keys are left out, so
// the program falls back on its start scheme 1, 2, 3. The four texts are filled in by one call,
// which leaves %5 as the only marker for the limit.
QByteArray positionOf(const QStringList &texts, int limit)
{
    return QStringLiteral("[window]\ntopleft.rel=%1\ntopleft.img=%2\nbottomright.rel=%3\nbottomright.img=%4\n"
                          "iter=%5\n")
        .arg(texts[0], texts[1], texts[2], texts[3])
        .arg(limit)
        .toUtf8();
}

} // namespace

// Needed for the data column that holds the expected view of a fitted picture.
Q_DECLARE_METATYPE(ReferenceView)

class RenderCommandTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. Many tests read this one position file and none of them
    // may change it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_seahorse = m_dir.filePath("seahorse.pos");
        QVERIFY(writeFile(m_seahorse, kSeahorse));
    }
    // Sets the separator of the test's own process, where the window is opened for comparison. The
    // started program gets its locale through runProgram instead.
    void init() { setDecimalSeparator("."); }

    void rendersTheReferencePicture_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("size"); // the --size arguments
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("PNG, default size") << "a.png" << QStringList{} << 600 << 600;
        QTest::newRow("PNG, not square") << "b.png" << QStringList{"--size", "357x211"} << 357 << 211;
        QTest::newRow("bitmap, not square") << "c.bmp" << QStringList{"--size", "357x211"} << 357 << 211;
        QTest::newRow("one number, a square") << "d.png" << QStringList{"--size", "123"} << 123 << 123;
        // Covers two things at once: the extension is matched in any case, and the size may be
        // joined to its option by an equals sign.
        QTest::newRow("extension in capitals") << "e.PNG" << QStringList{"--size=40x30"} << 40 << 30;
    }

    void rendersTheReferencePicture()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, size);
        QFETCH(int, width);
        QFETCH(int, height);
        const QString picture = m_dir.filePath(output);
        const Run run =
            runProgram(QStringList{"--render", m_seahorse, picture} + size + QStringList{"--quiet"});
        QCOMPARE(run.exitCode, 0);
        // With --quiet a successful run must not write a single byte to standard error.
        QCOMPARE(run.err, QByteArray());
        const QByteArray bytes = contents(picture);
        // The first bytes are checked as well as the pixels, so a picture written in the wrong
        // format for its extension fails here even if it can be read back.
        QVERIFY(bytes.startsWith(output.endsWith("bmp") ? "BM" : "\x89PNG"));
        const QImage image = readBack(picture);
        QCOMPARE(image.size(), QSize(width, height));
        QCOMPARE(image, referenceImage(kSeahorseView, width, height));
    }

    // A file saved under one locale renders the same under the other: the
    // coordinates read with either decimal separator, on both paths.
    void readsEitherDecimalSeparator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("position");
        const QStringList seahorse = {"-0.7453", "-0.7393", "0.1102", "0.1152"};
        // Takes the list by value, so the full-stop texts remain as they are for the other rows.
        const auto inCommas = [](QStringList texts) {
            for (QString &text : texts)
                text.replace('.', ',');
            return texts;
        };
        // Four rows for each locale: the shallow and the deep view, each written with full stops
        // and with commas.
        for (const QString &locale : {kFullStopLocale, kCommaLocale}) {
            const QByteArray name = locale.toLatin1();
            QTest::addRow("%s, full stops", name.constData()) << locale << positionOf(seahorse, 200);
            QTest::addRow("%s, commas", name.constData()) << locale << positionOf(inCommas(seahorse), 200);
            QTest::addRow("%s, deep, full stops", name.constData()) << locale << positionOf(kSpiral, 400);
            QTest::addRow("%s, deep, commas", name.constData())
                << locale << positionOf(inCommas(kSpiral), 400);
        }
    }
    void readsEitherDecimalSeparator()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, position);
        const QString file = m_dir.filePath("notation.pos"), picture = m_dir.filePath("notation.png");
        // The limit tells the two views apart, as only the deep rows use 400. Rows of the same
        // view share one expected picture.
        const QString expected = m_dir.filePath(position.contains("iter=400") ? "deep-c.png" : "sea-c.png");
        QVERIFY(writeFile(file, position));
        // The first row to need an expected picture renders it from the full-stop text. It stays
        // in m_dir for the later rows, so any row can also be run on its own.
        if (!QFile::exists(expected)) {
            // The full-stop file read in the full-stop locale, as always.
            QVERIFY(writeFile(m_dir.filePath("plain.pos"), QByteArray(position).replace(',', '.')));
            QCOMPARE(
                runProgram({"--render", m_dir.filePath("plain.pos"), expected, "--size", "160x90", "--quiet"})
                    .exitCode,
                0);
        }
        const Run run =
            runProgram({"--render", file, picture, "--size", "160x90", "--quiet"}, {}, 120000, locale);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // The files are compared byte by byte, not just their pixels: nothing in the output may
        // depend on the locale or the separator.
        QCOMPARE(contents(picture), contents(expected));
    }

    // --fit widens or narrows the view about its centre to the picture's
    // aspect, its height kept; a view of the picture's aspect is unchanged.
    void fitShowsMoreInsteadOfStretching_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<ReferenceView>("fitted");
        // The view is 0.01 wide and 0.01 high about the centre -0.745. At 300x150 the aspect is 2,
        // so the width becomes 0.02: from -0.755 to -0.735. At 100x200 it is one half, so the
        // width 0.005 gives -0.7475 to -0.7425. The square size leaves the view alone.
        QTest::newRow("wide") << "300x150" << ReferenceView{-0.755L, -0.735L, 0.1L, 0.11L, 200};
        QTest::newRow("tall") << "100x200" << ReferenceView{-0.7475L, -0.7425L, 0.1L, 0.11L, 200};
        QTest::newRow("square") << "120" << ReferenceView{-0.75L, -0.74L, 0.1L, 0.11L, 200};
    }
    void fitShowsMoreInsteadOfStretching()
    {
        QFETCH(QString, size);
        QFETCH(ReferenceView, fitted);
        const QString file = m_dir.filePath("square.pos"), picture = m_dir.filePath("fitted.png");
        QVERIFY(writeFile(file, positionOf({"-0.75", "-0.74", "0.1", "0.11"}, 200)));
        const Run run = runProgram({"--render", file, picture, "--size", size, "--fit", "--quiet"});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const QImage image = readBack(picture);
        // The reference is drawn at the size of the picture read back, so the row "120" needs no
        // parsing of its own.
        QCOMPARE(image, referenceImage(fitted, image.width(), image.height()));
    }

    void helpShowsAnExample()
    {
        QProcess process;
        // Help must work in an environment without a display, as rendering does.
        process.setProcessEnvironment(displayless());
        process.start(QStringLiteral(QUELVORA_BINARY), {"--help"});
        QVERIFY(process.waitForFinished(30000));
        const QByteArray out = process.readAllStandardOutput();
        // Help is expected on standard output, while the progress and error messages in the other
        // tests are read from standard error.
        QVERIFY2(out.contains("--render") && out.contains("--size <W[xH]>") && out.contains("--quiet") &&
                     out.contains("--fit") && out.contains("--zoom") && out.contains("flicker") &&
                     out.contains("Quelvora --render spiral.pos spiral.png --size 1920x1080"),
                 out.constData());
    }

    // A key the file lacks keeps the start value of its field: the view's
    // corners and limit (30), the scheme 1, 2, 3. The section alone, with
    // no keys at all, is still a position file.
    void missingKeysKeepTheStartFields_data()
    {
        QTest::addColumn<QByteArray>("position");
        QTest::addColumn<QString>("right"); // the right edge
        QTest::addColumn<int>("green");
        // topleft.img is the right edge, which moves from 0.5 to 0. The scheme value 7 is clamped
        // to 3, as the window's field would do.
        QTest::newRow("two keys") << QByteArray("[window]\ntopleft.img=0\ng=7\n") << "0"
                                  << 3; // g=7 stops at 3
        // The section must be recognised behind a UTF-8 byte order mark, with blanks inside the
        // brackets, in another case and without a line end.
        QTest::newRow("the section alone, as the reader matches it")
            << QByteArray("\xEF\xBB\xBF[ Window ]") << "0.5" << 2;
    }
    void missingKeysKeepTheStartFields()
    {
        QFETCH(QByteArray, position);
        QFETCH(QString, right);
        QFETCH(int, green);
        const QString file = m_dir.filePath("sparse.pos");
        QVERIFY(writeFile(file, position));
        const QString picture = m_dir.filePath("sparse.png");
        const Run run = runProgram({"--render", file, picture, "--size", "90x70", "--quiet"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        // Only the right edge and the second scheme value vary between the rows; the rest are the
        // start values. Both right edges, 0 and 0.5, are exact in a double, so the conversion adds
        // no rounding of its own.
        ReferenceView view{-2, right.toDouble(), -1.25L, 1.25L, 30, 1, green, 3};
        QCOMPARE(readBack(picture), referenceImage(view, 90, 70));
    }

    // At 600 x 600 the file is the window's picture, bit for bit, also past
    // the precision wall.
    void equalsTheWindowsPicture_data()
    {
        QTest::addColumn<QByteArray>("position");
        QTest::newRow("extended") << kSeahorse;
        QTest::newRow("deep") << positionOf(kSpiral, 400);
        // Past the field's length the text is cut, as loading it into the
        // field cuts it: the letter beyond the cut is never read.
        QString longLeft = QStringLiteral("-0.7453");
        // The zeros fill the text to exactly the allowed length without changing its value, and
        // the x is the first character past it. If the x were read, the text would be no number
        // and the run would fail.
        longLeft = longLeft.leftJustified(kMaxCoordinateLength, QLatin1Char('0')) + QLatin1Char('x');
        QTest::newRow("text over the field's length")
            << positionOf({longLeft, "-0.7393", "0.1102", "0.1152"}, 200);
    }

    void equalsTheWindowsPicture()
    {
        QFETCH(QByteArray, position);
        const QString file = m_dir.filePath("window.pos");
        QVERIFY(writeFile(file, position));
        const QString picture = m_dir.filePath("window.png");
        // No --size here: the default of 600 x 600 is what makes the file comparable with the
        // window's bitmap.
        QCOMPARE(runProgram({"--render", file, picture, "--quiet"}).exitCode, 0);
        auto form = startMainWindow();
        QVERIFY(form);
        // Loads the file directly, without the dialog; the picture is complete only after the wait
        // below.
        form->loadPosition(file);
        QVERIFY(waitUntilIdle(*form));
        // Images of different formats do not compare equal even when their pixels agree, so the
        // window's copy is converted first.
        QCOMPARE(readBack(picture), bitmapCopy(*form).convertToFormat(QImage::Format_RGB32));
    }

    void deepViewAtANonSquareSizeMatchesMpfr()
    {
        constexpr int kWidth = 301, kHeight = 170, kLimit = 1000;
        const QString file = m_dir.filePath("spiral.pos");
        QVERIFY(writeFile(file, positionOf(kSpiral, kLimit)));
        const QString picture = m_dir.filePath("spiral.png");
        QCOMPARE(runProgram({"--render", file, picture, "--size", "301x170", "--quiet"}).exitCode, 0);
        const QImage image = readBack(picture);
        QCOMPARE(image.size(), QSize(kWidth, kHeight));
        // These arrays must outlive the corners below, which are built from pointers into them.
        const QByteArray l = kSpiral[0].toLatin1(), r = kSpiral[1].toLatin1(), t = kSpiral[2].toLatin1(),
                         b = kSpiral[3].toLatin1();
        const MpfrCornerTexts corners{l.constData(), r.constData(), t.constData(), b.constData(), 256};
        // The corners are zero because only the limit and the scheme matter for a colour; the
        // position comes from the texts in corners.
        const ReferenceView colours{0, 0, 0, 0, kLimit};
        int differences = 0;
        // High-precision steps are slow, so a sample is taken: 23 columns, from 2 to 288, by 25
        // rows, from 1 to the last one, 169, make 575 pixels. Steps that do not divide the
        // picture's sides evenly spread the points over it.
        for (int x = 2; x < kWidth; x += 13)
            for (int y = 1; y < kHeight; y += 7)
                differences +=
                    image.pixel(x, y) !=
                    referenceColour(colours, mpfrReferenceStep(corners, x, y, kLimit, 320, kWidth, kHeight));
        QCOMPARE(differences, 0);
    }

    void sameFileOnAnyNumberOfThreads()
    {
        const QString one = m_dir.filePath("one.png"), two = m_dir.filePath("two.png");
        const QStringList size{"--size", "700x333", "--quiet"};
        // The argument after the list sets the number of threads.
        QCOMPARE(runProgram(QStringList{"--render", m_seahorse, one} + size, "1").exitCode, 0);
        QCOMPARE(runProgram(QStringList{"--render", m_seahorse, two} + size, "2").exitCode, 0);
        // Two empty results would also be equal, so one of them must hold something.
        QVERIFY(!contents(one).isEmpty());
        QCOMPARE(contents(one), contents(two));
    }

    // Not a terminal: a line at every tenth, the last at 100 %.
    void tellsProgressLineByLine()
    {
        // Run without --quiet, since the progress lines are what is tested.
        const Run run =
            runProgram({"--render", m_seahorse, m_dir.filePath("progress.png"), "--size", "200x300"});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 10);
        // The percentage is padded to three places, so the first line has " 10" and the last
        // "100". Only the start and the end of a line are checked, because the speed between them
        // differs from run to run.
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(QStringLiteral("Hotovo %1 %, ").arg((i + 1) * 10, 3).toUtf8()) &&
                         lines[i].endsWith(QStringLiteral(" řádků/s").toUtf8()),
                     lines[i].constData());
        // A carriage return would mean a line rewritten in place, which makes sense on a terminal
        // only.
        QVERIFY(!run.err.contains('\r'));
    }

    // The closing line of a deep view tells its pixels computed again, in
    // the program's decimal comma under either locale; a shallow view's
    // says nothing of them.
    void closingLineTellsTheDeepPixelsComputedAgain_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("deep");
        for (const QString &locale : {kFullStopLocale, kCommaLocale}) {
            QTest::addRow("%s, deep", qPrintable(locale)) << locale << true;
            QTest::addRow("%s, shallow", qPrintable(locale)) << locale << false;
        }
    }

    void closingLineTellsTheDeepPixelsComputedAgain()
    {
        QFETCH(QString, locale);
        QFETCH(bool, deep);
        // The side must agree with the "24" passed to --size below and with the 576 = 24 * 24
        // pixels in the pattern.
        constexpr int kSide = 24, kLimit = 4000;
        const QString file = m_dir.filePath("needle.pos");
        QVERIFY(writeFile(file, deep ? positionOf(kNeedle, kLimit) : kSeahorse));
        const Run run =
            runProgram({"--render", file, m_dir.filePath("needle.png"), "--size", "24"}, "3", 120000, locale);
        QCOMPARE(run.exitCode, 0);
        const QString last = QString::fromUtf8(run.err.trimmed().split('\n').last());
        QVERIFY2(last.startsWith(QStringLiteral("Hotovo 100 %, ")), qPrintable(last));
        // A shallow view's line must stop right after the speed, so there is nothing more to take
        // apart.
        if (!deep) {
            QVERIFY2(last.endsWith(QStringLiteral(" řádků/s")), qPrintable(last));
            return;
        }
        // Group 1 is the number of pixels computed again and group 4 the number in the optional
        // last clause. The share is 0, "pod 0,001" or a number with three decimals after a comma:
        // 144 of 576 would read 25,000.
        const QRegularExpressionMatch match =
            QRegularExpression(
                QStringLiteral(" řádků/s, znovu spočteno (\\d+) z 576 pixelů "
                               "\\((0|pod 0,001|\\d+,\\d{3}) %\\)(, z toho hraničních (\\d+))?$"))
                .match(last);
        QVERIFY2(match.hasMatch(), qPrintable(last));
        ViewFields fields;
        // The texts are in the order in which ViewFields holds its coordinates: left, right, top,
        // bottom.
        for (int i = 0; i < 4; ++i)
            fields.coordinates[static_cast<std::size_t>(i)] = kNeedle[i].toStdString();
        fields.limit = kLimit;
        // The program's own deep loop, the fast one.
        const RedoCount expected =
            totalRedone(escapersRedone(fields, kSide, kSide, kSide, DeepColumnEscaper::Path::Fast));
        QCOMPARE(match.captured(1).toLongLong(), expected.redone);
        // Without the last clause group 4 is empty and converts to 0, so the line may leave the
        // clause out only when the count is 0.
        QCOMPARE(match.captured(4).toLongLong(), expected.tied);
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {pos} and {out} stand for the files
        // Code 2 stands for a command line refused as it is, including a picture name or size that
        // cannot be served; code 1 for trouble with the position file.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // The marker is filled in by each bad size below, so the message must quote the argument
        // exactly as it was typed.
        const QString size = "Neplatná velikost '%1'";
        QTest::newRow("no files") << QStringList{"--render"} << 2 << "dva soubory";
        QTest::newRow("one file") << QStringList{"--render", "{pos}"} << 2 << "dva soubory";
        QTest::newRow("three files") << QStringList{"--render", "{pos}", "{out}", "x.png"} << 2
                                     << "dva soubory";
        QTest::newRow("unknown option")
            << QStringList{"--render", "{pos}", "{out}", "--colour"} << 2 << "Unknown option 'colour'";
        QTest::newRow("size missing")
            << QStringList{"--render", "{pos}", "{out}", "--size"} << 2 << "Missing value after '--size'";
        // Zero and negative sides, sides that are too large, a missing height, an exponent and a
        // leading blank are all refused. The bound applies to either side: 65536x1 fails although
        // it has few pixels.
        for (const char *bad : {"0", "-5", "x", "70000", "10x0", "65536x1", "12x", "1e3", " 5"})
            QTest::addRow("--size %s", bad)
                << QStringList{"--render", "{pos}", "{out}", "--size", bad} << 2 << size.arg(bad);
        QTest::newRow("unknown extension") << QStringList{"--render", "{pos}", "{dir}/picture.jpg"} << 2
                                           << "{dir}/picture.jpg: neznámý formát obrázku";
        // 4 bytes a pixel: 40000 x 40000 would need 6.4 GB, past BMP's 4 GiB.
        QTest::newRow("bitmap over 4 GiB")
            << QStringList{"--render", "{pos}", "{dir}/big.bmp", "--size", "40000"} << 2
            << "{dir}/big.bmp: Picture too large for a bitmap file (40000 x 40000).";
        QTest::newRow("no extension") << QStringList{"--render", "{pos}", "{dir}/picture"} << 2
                                      << "{dir}/picture: neznámý formát obrázku";
        // The reason is the system's own text for the error, so it is looked up and not spelled
        // out here.
        QTest::newRow("missing position file")
            << QStringList{"--render", "{dir}/missing.pos", "{out}"} << 1
            << "Cannot open file \"{dir}/missing.pos\". " + qt_error_string(ENOENT) + ".";
        QTest::newRow("not a number") << QStringList{"--render", "{bad}", "{out}"} << 1
                                      << "{bad}: 'zero' is not a valid floating point value.";
        // Each edge fits a double, but the width is 1E308 + 1E308 = 2E308, beyond the largest
        // double of about 1.8E308.
        QTest::newRow("width beyond a double")
            << QStringList{"--render", "{wide}", "{out}"} << 1 << "{wide}: Floating point overflow.";
        // Not a position file: no picture of the start view in its place.
        const QString notPosition = ": Není to soubor pozice, chybí v něm oddíl [window].";
        QTest::newRow("garbage and a NUL") << QStringList{"--render", "{dir}/garbage.pos", "{out}"} << 1
                                           << "{dir}/garbage.pos" + notPosition;
        QTest::newRow("text without the section")
            << QStringList{"--render", "{dir}/other.pos", "{out}"} << 1 << "{dir}/other.pos" + notPosition;
        QTest::newRow("empty file") << QStringList{"--render", "{dir}/empty.pos", "{out}"} << 1
                                    << "{dir}/empty.pos" + notPosition;
    }

    void refusesBadArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // A new folder for each row, so that the listing at the end can be compared in full.
        QTemporaryDir dir;
        const QString pos = dir.filePath("view.pos"), bad = dir.filePath("bad.pos"),
                      wide = dir.filePath("wide.pos");
        QVERIFY(writeFile(pos, kSeahorse));
        QVERIFY(writeFile(bad, "[window]\ntopleft.img=zero\n"));
        QVERIFY(writeFile(wide, "[window]\ntopleft.rel=-1E308\ntopleft.img=1E308\n"));
        // The explicit length keeps the NUL in the file: seven letters and one more byte.
        QVERIFY(writeFile(dir.filePath("garbage.pos"), QByteArray("garbage\0", 8)));
        // The keys of a view, but in a section of another name, or commented out.
        QVERIFY(
            writeFile(dir.filePath("other.pos"), "[view]\ntopleft.rel=-1\niter=50\n;[window]\nwindow=1\n"));
        QVERIFY(writeFile(dir.filePath("empty.pos"), QByteArray()));
        // Puts real paths in place of the markers. It serves the arguments and the expected
        // message alike, so both name the same files.
        const auto fill = [&](QString text) {
            return text.replace("{pos}", pos)
                .replace("{out}", dir.filePath("out.png"))
                .replace("{bad}", bad)
                .replace("{wide}", wide)
                .replace("{dir}", dir.path());
        };
        for (QString &argument : arguments)
            argument = fill(argument);
        const Run run = runProgram(arguments);
        QCOMPARE(run.exitCode, exitCode);
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.startsWith("Quelvora: ") && err.contains(fill(message)), qPrintable(err));
        // One line break means one message: no usage text and no second error may follow.
        QCOMPARE(err.count('\n'), 1);
        // Nothing written, no temporary file left.
        QCOMPARE(entries(dir.path()),
                 QStringList({"bad.pos", "empty.pos", "garbage.pos", "other.pos", "view.pos", "wide.pos"}));
    }

    // An output that is not a regular file is never opened for writing (a
    // FIFO would block the program for good); the position file is read
    // through the same checks as the load button's.
    void refusesHostileFiles_data()
    {
        QTest::addColumn<QString>("which"); // "output" or "position"
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO as picture") << "output"
                                         << "FIFO" << RegularFile::notRegularReason();
        QTest::newRow("link to a device as picture")
            << "output"
            << "link to /dev/zero" << RegularFile::notRegularReason();
        QTest::newRow("folder as picture") << "output"
                                           << "folder" << qt_error_string(EISDIR);
        QTest::newRow("FIFO as position") << "position"
                                          << "FIFO" << RegularFile::notRegularReason();
        QTest::newRow("position over the bound") << "position"
                                                 << "over the bound" << RegularFile::tooLargeReason();
    }

    void refusesHostileFiles()
    {
        QFETCH(QString, which);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The row decides which side is hostile; the other side stays an ordinary path.
        const bool output = which == "output";
        const QString position = dir.filePath("view.pos");
        const QString picture = dir.filePath("picture.png");
        const QString hostile = output ? picture : position;
        QVERIFY(writeFile(position, kSeahorse));
        // The hostile entry takes the position file's own name, so the ordinary file has to make
        // room for it.
        if (!output)
            QFile::remove(position);
        QVERIFY(makeHostile(kind, hostile));
        // Recorded before the run, to show afterwards that the refused entry was not altered or
        // replaced.
        const QString before = entryState(hostile);
        const Run run = runProgram({"--render", position, picture, "--quiet"}, QString(), 20000);
        QCOMPARE(run.exitCode, 1);
        const QString verb = output ? "create" : "open";
        // The whole output is compared, so the message must name the hostile path, give the reason
        // and be the only line.
        QCOMPARE(QString::fromUtf8(run.err),
                 "Quelvora: Cannot " + verb + " file \"" + hostile + "\". " + reason + ".\n");
        QCOMPARE(entryState(hostile), before);
        // The position file and the hostile picture, or the hostile position file alone.
        QCOMPARE(entries(dir.path()).size(), output ? 2 : 1);
    }

    void readOnlyFolderKeepsItsPicture()
    {
        // Permission bits do not hold root back, so the test would mean nothing without the change
        // of user made in main().
        QVERIFY(geteuid() != 0);
        QTemporaryDir dir;
        const QString picture = dir.filePath("picture.png");
        QVERIFY(writeFile(picture, "previous"));
        // Without the write bit nothing can be created in the folder, though its files can still
        // be reached. The picture itself stays writable, so overwriting it directly would succeed
        // and be caught by the comparison with "previous".
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const Run run = runProgram({"--render", m_seahorse, picture, "--quiet"});
        // Restored before the checks, because a failing check returns at once and the folder could
        // then not be cleaned up.
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err),
                 "Quelvora: Cannot create file \"" + picture + "\". " + qt_error_string(EACCES) + ".\n");
        QCOMPARE(contents(picture), QByteArray("previous"));
        QCOMPARE(entries(dir.path()), QStringList{"picture.png"});
    }

    // A render stopped midway leaves the picture there was: killed, it may
    // leave its temporary file (unless the system gives it an unnamed one);
    // interrupted (SIGINT, SIGTERM), it cleans up.
    void stoppedRenderKeepsTheOldPicture_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("killed") << int(SIGKILL);
        QTest::newRow("interrupted") << int(SIGINT);
        QTest::newRow("terminated") << int(SIGTERM);
    }

    void stoppedRenderKeepsTheOldPicture()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString position = dir.filePath("slow.pos"), picture = dir.filePath("picture.bmp");
        // A deep view inside the set at a high limit, large: hours of work
        // (the deep path looks for no repeating orbits).
        QVERIFY(writeFile(position, "[window]\ntopleft.rel=-0.2\ntopleft.img=-0.2000000000000000000001\n"
                                    "bottomright.rel=0.1\nbottomright.img=0.1000000000000000000001\n"
                                    "iter=100000\n"));
        const QByteArray previous = "an older picture";
        QVERIFY(writeFile(picture, previous));
        QProcess process;
        process.setProcessEnvironment(displayless());
        // 4000 x 4000 is 16 million pixels with up to 100000 steps each, so the run cannot finish
        // before the signal arrives.
        process.start(QStringLiteral(QUELVORA_BINARY), {"--render", position, picture, "--size", "4000"});
        QVERIFY(process.waitForStarted());
        // Under way: past reading the position file, computing pixels.
        QTest::qWait(1500);
        // If the program had already ended, the signal would hit nothing and the checks below
        // would prove nothing.
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(contents(picture), previous);
        // SIGKILL cannot be caught, so the process counts as crashed. The other two signals must
        // lead to an orderly exit with code 1 and a message, and only then is the folder required
        // to be free of temporary files.
        if (signal == SIGKILL) {
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        } else {
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 1);
            QVERIFY(process.readAllStandardError().endsWith(": Přerušeno.\n"));
            QCOMPARE(entries(dir.path()), QStringList({"picture.bmp", "slow.pos"}));
        }
    }

    // A successful render replaces the old file in place, its permissions kept.
    void replacesAnOldPicture()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath("picture.png");
        QVERIFY(writeFile(picture, "previous"));
        // Reading for the group but not for others differs from the modes a new file usually gets,
        // so permissions that were not carried over show up.
        QVERIFY(QFile::setPermissions(picture, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup));
        QCOMPARE(runProgram({"--render", m_seahorse, picture, "--size", "64", "--quiet"}).exitCode, 0);
        QCOMPARE(readBack(picture), referenceImage(kSeahorseView, 64, 64));
        // QFile::permissions also reports what the current user may do, in flags of their own. The
        // mask keeps just the nine mode bits of owner, group and others.
        const QFileDevice::Permissions modeBits =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(picture) & modeBits,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        QCOMPARE(entries(dir.path()), QStringList{"picture.png"});
    }

private:
    // Shared by the whole run and removed together with the test object.
    QTemporaryDir m_dir;
    // Path of the file with kSeahorse, set in initTestCase.
    QString m_seahorse;
};

// Written out in place of QTEST_MAIN because the change of user has to come first: the application
// object, the test's folder and the programs it starts then all belong to the same user.
int main(int argc, char **argv)
{
    const QByteArray home = becomeUnprivilegedWithOwnHome("tst_rendercommand");
    // An empty name means that the change failed. The run stops with an error, as the permission
    // tests would not hold.
    if (home.isEmpty())
        return 1;
    QApplication application(argc, argv);
    RenderCommandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rendercommand.moc"
