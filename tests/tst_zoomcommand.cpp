// Quelvora --zoom: the real program, with no display, renders a zoom's
// frames into a folder, each the very picture --render makes of the
// frame's view with the target's limit and colours, keeps the frames of an
// earlier run, stops cleanly, and refuses bad input before writing anything.
#include "RegularFile.h"
#include "ZoomRun.h"

#include "text/DecimalSeparator.h"
#include "view/ZoomPath.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Past the precision wall: frames from the extended path into the deep one.
const QStringList kSpiral = {
    "-0.7748681296456289251574194756201236874899", "-0.7748681296456289251574194756191236874899",
    "0.1346228068425293525850473677660501520234", "0.1346228068425293525850473677670501520234"};
const QStringList kStartView = {"-2", "0.5", "-1.25", "1.25"};
// Beside a Misiurewicz point in the seahorse valley, 1e-45 wide: orbits so
// chaotic that one pixel in a few thousand is unsure on the deep path.
const QStringList kSeahorsePoint = {
    "-0.7766105925997018565640395025529947493281703213398660009692436578520469",
    "-0.7766105925997018565640395025529947493281703203398660009692436578520469",
    "0.13460896167502816605673727023305780954118749552040361733997923275544",
    "0.13460896167502816605673727023305780954118749652040361733997923275544"};
// Beside the needle, just above the real axis: the deep frames down to it
// reach across the axis but the last, so that they share two orbits.
const QStringList kBesideNeedle = {"-1.8999999999999999999999995", "-1.8999999999999999999999985",
                                   "0.0000000000000000000000025", "0.0000000000000000000000035"};

QStringList inCommas(QStringList texts)
{
    for (QString &text : texts)
        text.replace('.', ',');
    return texts;
}

QString frameName(int k)
{
    return QStringLiteral("frame-%1.png").arg(k, 6, 10, QLatin1Char('0'));
}

QStringList frameNames(int first, int last)
{
    QStringList names;
    for (int k = first; k <= last; ++k)
        names << frameName(k);
    return names;
}

// Frame k's view as texts in full-stop notation, for a --render of it.
QStringList frameTexts(const QStringList &start, const QStringList &target, int n, int k, QSize size)
{
    ZoomPath::Edges from, to;
    for (std::size_t i = 0; i < from.size(); ++i) {
        from[i] = start[int(i)].toStdString();
        to[i] = target[int(i)].toStdString();
    }
    QStringList texts;
    for (const std::string &text : ZoomPath::frame(from, to, n, k, size.width(), size.height(), "."))
        texts << QString::fromStdString(text);
    return texts;
}

} // namespace

class ZoomCommandTest : public QObject {
    Q_OBJECT

private slots:
    // Every frame is the picture --render makes of the frame's view at the
    // frame's size, with the target's limit and colours, though the deep
    // frames share their reference orbits; the last is the target with
    // --fit. The target may be written with either separator.
    void framesAreTheirViewsRendered_data()
    {
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("start"); // empty: the start view
        QTest::addColumn<int>("frames");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("commas"); // the target's file in comma notation
        QTest::newRow("seahorse, wide")
            << kSeahorse << 200 << QStringList{} << 5 << QSize(160, 90) << kFullStopLocale << false;
        QTest::newRow("seahorse in commas, full-stop locale")
            << kSeahorse << 200 << QStringList{} << 3 << QSize(90, 120) << kFullStopLocale << true;
        QTest::newRow("seahorse in full stops, comma locale")
            << kSeahorse << 200 << QStringList{} << 3 << QSize(90, 120) << kCommaLocale << false;
        QTest::newRow("into the deep path, from a start of its own")
            << kSpiral << 400 << kSeahorse << 4 << QSize(120, 80) << kCommaLocale << true;
        QTest::newRow("deep frames across the real axis and beside it")
            << kBesideNeedle << 600 << QStringList{} << 8 << QSize(64, 36) << kFullStopLocale << false;
    }
    void framesAreTheirViewsRendered()
    {
        QFETCH(QStringList, target);
        QFETCH(int, limit);
        QFETCH(QStringList, start);
        QFETCH(int, frames);
        QFETCH(QSize, size);
        QFETCH(QString, locale);
        QFETCH(bool, commas);
        QTemporaryDir dir;
        const QString targetFile = dir.filePath("target.pos"), folder = dir.filePath("frames");
        QVERIFY(writeFile(targetFile, positionOf(commas ? inCommas(target) : target, limit)));
        QStringList arguments = zoomArguments(targetFile, folder, frames, size);
        if (!start.isEmpty()) {
            QVERIFY(writeFile(dir.filePath("start.pos"), positionOf(start, 30, "r=0\ng=0\nb=0\n")));
            arguments << "--from" << dir.filePath("start.pos");
        }
        const Run run = runProgram(arguments, {}, 120000, locale);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(entries(folder), frameNames(0, frames - 1));

        const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        for (int k = 0; k < frames; ++k) {
            const QString frameFile = dir.filePath("frame.pos"), picture = dir.filePath("frame.png");
            const QStringList texts =
                frameTexts(start.isEmpty() ? kStartView : start, target, frames, k, size);
            QVERIFY(writeFile(frameFile, positionOf(texts, limit)));
            QCOMPARE(runProgram({"--render", frameFile, picture, "--size", sizeText, "--quiet"}).exitCode, 0);
            QVERIFY2(contents(QDir(folder).filePath(frameName(k))) == contents(picture),
                     qPrintable(QStringLiteral("frame %1").arg(k)));
        }
        const QString fitted = dir.filePath("fitted.png");
        QCOMPARE(runProgram({"--render", targetFile, fitted, "--size", sizeText, "--fit", "--quiet"}, {},
                            120000, locale)
                     .exitCode,
                 0);
        QCOMPARE(contents(QDir(folder).filePath(frameName(frames - 1))), contents(fitted));
    }

    // A run of a range writes those frames only; a later run keeps every
    // frame there is (here one replaced by a marker to show it is not
    // rendered again) and renders the rest, a temporary file left by a cut
    // run being no frame.
    void laterRunKeepsCompleteFrames()
    {
        QTemporaryDir dir, clean;
        const QString targetFile = dir.filePath("target.pos"), folder = dir.filePath("frames");
        QVERIFY(writeFile(targetFile, positionOf(kSeahorse, 200)));
        const QSize size(96, 54);
        QStringList arguments = zoomArguments(targetFile, folder, 6, size);
        QCOMPARE(runProgram(arguments + QStringList{"--range", "1-2"}).exitCode, 0);
        QCOMPARE(entries(folder), frameNames(1, 2));

        const QByteArray marker = "kept as it was";
        QVERIFY(writeFile(QDir(folder).filePath(frameName(2)), marker));
        const QString leftOver = frameName(4) + ".Ab12Cd";
        QVERIFY(writeFile(QDir(folder).filePath(leftOver), "cut short"));
        QCOMPARE(runProgram(arguments).exitCode, 0);
        QCOMPARE(entries(folder), QStringList(frameNames(0, 4) << leftOver << frameName(5)));
        QCOMPARE(contents(QDir(folder).filePath(frameName(2))), marker);

        const QString cleanFolder = clean.filePath("frames");
        QCOMPARE(runProgram(zoomArguments(targetFile, cleanFolder, 6, size)).exitCode, 0);
        for (const int k : {0, 1, 3, 4, 5})
            QCOMPARE(contents(QDir(folder).filePath(frameName(k))),
                     contents(QDir(cleanFolder).filePath(frameName(k))));
    }

    // A movie rendered in slices, as machines share it out, has the frames
    // of a single run, byte for byte, also where the deep path has pixels
    // it is unsure of: every slice takes the whole movie's orbits.
    void slicesHaveTheSingleRunsFrames()
    {
        QTemporaryDir dir;
        const QString targetFile = dir.filePath("target.pos");
        QVERIFY(writeFile(targetFile, positionOf(kSeahorsePoint, 20000)));
        const QSize size(160, 90);
        const int frames = 6;
        const QString single = dir.filePath("single"), sliced = dir.filePath("sliced");
        QCOMPARE(runProgram(zoomArguments(targetFile, single, frames, size), {}, 120000).exitCode, 0);
        for (const char *range : {"0-2", "3-4", "5-5"})
            QCOMPARE(
                runProgram(zoomArguments(targetFile, sliced, frames, size) << "--range" << range, {}, 120000)
                    .exitCode,
                0);
        for (int k = 0; k < frames; ++k)
            QVERIFY2(contents(QDir(single).filePath(frameName(k))) ==
                         contents(QDir(sliced).filePath(frameName(k))),
                     qPrintable(QStringLiteral("frame %1").arg(k)));
    }

    // Not a terminal: a line as each frame is done, then the last one.
    void tellsFramesDone()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("target.pos"), positionOf(kSeahorse, 100)));
        QStringList arguments =
            zoomArguments(dir.filePath("target.pos"), dir.filePath("frames"), 4, QSize(40, 30));
        arguments.removeLast();
        const Run run = runProgram(arguments + QStringList{"--range", "1-3"});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(lines[i].startsWith(QStringLiteral("Hotovo %1 z 3 snímků, ").arg(i + 1).toUtf8()) &&
                         lines[i].contains(" snímků/min, zbývá "),
                     lines[i].constData());
        QVERIFY2(lines[3].startsWith(QStringLiteral("Hotovo 3 z 3 snímků, ").toUtf8()) &&
                     lines[3].endsWith(QStringLiteral(" snímků/min").toUtf8()),
                 lines[3].constData());
    }

    // The last line adds the pixels computed again of the deep frames, and
    // counts theirs alone: from the seahorse to the spiral in 4 frames, the
    // heights shrink by about 5.8e-10 a frame, so frames 2 and 3 (1.7e-21
    // and 1e-30 high) are past the wall, frame 1 (2.9e-12) is not.
    void lastLineTellsTheDeepFramesPixelsComputedAgain()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("target.pos"), positionOf(kSpiral, 400)));
        QVERIFY(writeFile(dir.filePath("start.pos"), positionOf(kSeahorse, 30)));
        QStringList arguments =
            zoomArguments(dir.filePath("target.pos"), dir.filePath("frames"), 4, QSize(40, 30)) +
            QStringList{"--from", dir.filePath("start.pos")};
        arguments.removeAll("--quiet");
        const Run run = runProgram(arguments);
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 5);
        const QString last = QString::fromUtf8(lines.last());
        QVERIFY2(QRegularExpression(QStringLiteral("^Hotovo 4 z 4 snímků, .* snímků/min, znovu spočteno \\d+ "
                                                   "z 2400 pixelů \\(.* %\\)"))
                     .match(last)
                     .hasMatch(),
                 qPrintable(last));
    }

    // Interrupted (SIGINT, SIGTERM), the run stops with status 1 and leaves
    // complete frames only.
    void interruptLeavesCompleteFramesOnly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("interrupted") << int(SIGINT);
        QTest::newRow("terminated") << int(SIGTERM);
    }
    void interruptLeavesCompleteFramesOnly()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString folder = dir.filePath("frames");
        const Run run = interruptedZoom(dir.filePath("slow.pos"), folder, signal);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.endsWith(": Přerušeno.\n"));
        const QStringList left = entries(folder);
        QVERIFY(left.size() < 40);
        QCOMPARE(left, frameNames(0, int(left.size()) - 1));
        for (const QString &name : left)
            QCOMPARE(QImage(QDir(folder).filePath(name)).size(), QSize(300, 300));
    }

    // Files that cannot make a zoom: one line, status 1, nothing written.
    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QStringList>("more"); // more arguments; {dir} stands for the folder
        QTest::addColumn<QString>("message");  // its end; {dir} as above
        const QByteArray seahorse = positionOf(kSeahorse, 200);
        QTest::newRow("target missing") << QByteArray() << QStringList{} << qt_error_string(ENOENT) + ".";
        QTest::newRow("target not a position file")
            << QByteArray("garbage") << QStringList{}
            << "target.pos: Není to soubor pozice, chybí v něm oddíl [window].";
        QTest::newRow("a text not a number")
            << positionOf({"-0.7453", "zero", "0.1102", "0.1152"}, 200) << QStringList{}
            << "target.pos: 'zero' is not a valid floating point value.";
        QTest::newRow("target without height") << positionOf({"-0.7453", "-0.7393", "0.1102", "0.1102"}, 200)
                                               << QStringList{} << "target.pos: Výřez nemá žádnou výšku.";
        QTest::newRow("target taller than the start")
            << positionOf(kStartView, 30) << QStringList{"--from", "{dir}/start.pos"}
            << "target.pos: Cílový výřez je vyšší než výchozí, zoom by vedl ven.";
        QTest::newRow("start missing")
            << seahorse << QStringList{"--from", "{dir}/none.pos"} << qt_error_string(ENOENT) + ".";
        QTest::newRow("output a file")
            << seahorse << QStringList{"{file}"} << "taken: existuje a není to složka.";
    }
    void refusesBadFiles()
    {
        QFETCH(QByteArray, target);
        QFETCH(QStringList, more);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString targetFile = dir.filePath("target.pos");
        if (!target.isEmpty())
            QVERIFY(writeFile(targetFile, target));
        QVERIFY(writeFile(dir.filePath("start.pos"), positionOf(kSeahorse, 200)));
        QVERIFY(writeFile(dir.filePath("taken"), "a file"));
        const QStringList before = entries(dir.path());
        QString output = dir.filePath("frames");
        QStringList extra;
        for (const QString &argument : more) {
            if (argument == "{file}")
                output = dir.filePath("taken");
            else
                extra << QString(argument).replace("{dir}", dir.path());
        }
        const Run run = runProgram(QStringList{"--zoom", targetFile, output, "--frames", "5"} + extra);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("Quelvora: ") && run.err.count('\n') == 1 &&
                     QString::fromUtf8(run.err).endsWith(message + "\n"),
                 run.err.constData());
        QCOMPARE(entries(dir.path()), before);
        QCOMPARE(contents(dir.filePath("taken")), QByteArray("a file"));
    }
};

QTEST_GUILESS_MAIN(ZoomCommandTest)
#include "tst_zoomcommand.moc"
