// The command line: a position file shown at start-up in place of the
// default view, and the options answered without a display.
#include "Bitmap.h"
#include "KeyboardShortcuts.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "ReferenceRender.h"
#include "ToolkitArguments.h"
#include "text/DecimalSeparator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The view and the fields of a window that has loaded no position, with their values in the same
// order. The last three numbers, 1, 2 and 3, stand only in the fields; the view leaves them to
// ReferenceView.
const ReferenceView kDefaultView{-2, 0.5L, -1.25L, 1.25L, 30};
// Written with decimal commas, to match the separator that init() sets.
const QStringList kDefaultFields{"-2", "0,5", "-1,25", "1,25", "30", "1", "2", "3"};

// exitCode stays -1 when the program did not start, ran too long or crashed, so it cannot match
// the statuses 0, 1 and 2 that the tests expect.
struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

// The real program, with no display of any kind to connect to, unless the
// platform or the X display is given.
Run runProgram(const QStringList &arguments, const QString &platform = QString(),
               const QString &display = QString())
{
    // The environment of the test itself may name a display or a platform. All three variables are
    // removed first and set again only on request; otherwise the program could find a display in
    // the cases that are about having none.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUELVORA_BINARY), arguments);
    Run run;
    // False both after 30 seconds without an end and when the program did not start. It is killed
    // and waited for, so that no running process is left when the QProcess is destroyed; the
    // outputs stay empty.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // An exit code has a meaning only after a normal exit; after a crash the -1 stays.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

// The start file is tested on a MainWindow inside this process. The refusals and the information
// options run the real program instead, where the exit status and both output streams can be
// checked. The toolkit's options are tested by comparing two lists of remaining arguments.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registers the resources explicitly, which is needed when they are linked in from a
        // static library.
        Q_INIT_RESOURCE(quelvora);
        QVERIFY(m_dir.isValid());
    }
    // Runs before every data row, so that each starts with the decimal comma whatever the one
    // before it left.
    void init() { setDecimalSeparator(","); }

    // One row loads, the other four keep the default view. The garbage row gives its length, 24,
    // because the text holds a zero byte that would otherwise end it; its iter=50 stands under
    // [view], not [window], and the limit stays 30. In the damaged row the iter=99 and r=0 after
    // the bad coordinate must not show in the fields.
    void startFileTakesThePlaceOfTheDefaultView_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: no file at all
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("view"); // the ReferenceView shown, as its fields

        QTest::newRow("good file") << QByteArray(
                                          "[window]\ntopleft.rel=-1\ntopleft.img=0\nbottomright.rel=-0,5\n"
                                          "bottomright.img=0,5\niter=50\nr=3\ng=2\nb=1\n")
                                   << "good.pos" << QString()
                                   << QStringList{"-1", "0", "-0,5", "0,5", "50", "3", "2", "1"}
                                   << QByteArray("loaded");
        QTest::newRow("missing file")
            << QByteArray() << "missing.pos"
            << "Cannot open file \"" + QDir::toNativeSeparators(m_dir.filePath("missing.pos")) +
                   "\". No such file or directory."
            << kDefaultFields << QByteArray("default");
        // Its keys are all missing: the start fields stay.
        QTest::newRow("not a position file")
            << QByteArray("garbage\0\n[view]\niter=50\n", 24) << "garbage.pos" << QString() << kDefaultFields
            << QByteArray("default");
        QTest::newRow("folder") << QByteArray() << "folder.pos"
                                << "Cannot open file \"" +
                                       QDir::toNativeSeparators(m_dir.filePath("folder.pos")) +
                                       "\". Is a directory."
                                << kDefaultFields << QByteArray("default");
        // Read as far as the coordinate that is not a number, whose render fails.
        QTest::newRow("damaged file")
            << QByteArray("[window]\ntopleft.rel=-1,2,3\niter=99\nr=0\n") << "damaged.pos"
            << "'-1,2,3' is not a valid floating point value." << kDefaultFields << QByteArray("default");
    }
    void startFileTakesThePlaceOfTheDefaultView()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, view);
        const QString fileName = m_dir.filePath(name);
        // Empty contents mean no file: the name is then either made a folder or left missing.
        if (!contents.isEmpty()) {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(contents), qint64(contents.size()));
        } else if (name == "folder.pos") {
            QVERIFY(QDir(m_dir.path()).mkpath(name));
        }

        QString shown;
        // Set up before the window is shown, since an error box waits for an answer. When no box
        // comes, shown stays empty, which is what the rows without a message expect.
        ModalDriver driver([&](QWidget *box) { shown = acceptErrorBox(box); }, 20000);
        auto form = std::make_unique<MainWindow>();
        form->setStartFile(fileName);
        form->show();
        // The bitmap is read only once the window is idle; a half-drawn one would differ from the
        // reference.
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(shown, message);
        QCOMPARE(fieldTexts(*form), fields);
        const ReferenceView expected =
            view == "loaded" ? ReferenceView{-1, 0, -0.5L, 0.5L, 50, 3, 2, 1} : kDefaultView;
        // QPoint(-1, -1) stands for no differing pixel.
        QCOMPARE(firstDifference(bitmapCopy(*form), expected), QPoint(-1, -1));
        QCOMPARE(form->renderLimit(), expected.limit);
    }

    void informationOptionsNeedNoDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("--version") << "--version" << QByteArray("Quelvora 1.2\n");
        QTest::newRow("-v") << "-v" << QByteArray("Quelvora 1.2\n");
        QTest::newRow("--help") << "--help" << QByteArray("Usage: ");
        QTest::newRow("-h") << "-h" << QByteArray("Usage: ");
    }
    // Neither a platform nor a display is passed, so an option answered only after the toolkit had
    // connected to a display would fail here instead of giving status 0.
    void informationOptionsNeedNoDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, start);
        const Run run = runProgram({option});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith(start), run.out.constData());
        // True for --help and -h only; neither --version nor -v has an h.
        if (option.contains("h")) {
            QVERIFY2(run.out.contains("[FILE.pos]") && run.out.contains("--version"), run.out.constData());
            QVERIFY2(run.out.contains(KeyboardShortcuts::helpText().toLocal8Bit()), run.out.constData());
        }
        QCOMPARE(run.err, QByteArray());
    }

    // Told as such before anything needs a display: the same line and
    // status without one as with one.
    void wrongCommandLineIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("unknown option") << QStringList{"--zooom"} << "Unknown option 'zooom'.";
        QTest::newRow("--render misspelt")
            << QStringList{"--rendr", "a.pos", "b.png"} << "Unknown option 'rendr'.";
        QTest::newRow("unknown short option") << QStringList{"-x", "a.pos"} << "Unknown option 'x'.";
        QTest::newRow("two files") << QStringList{"a.pos", "b.pos"} << "Only one position file can be shown.";
        QTest::newRow("--size without --render")
            << QStringList{"a.pos", "--size", "800"} << "--size platí jen s --render nebo --zoom.";
        QTest::newRow("--quiet without --render")
            << QStringList{"--quiet"} << "--quiet platí jen s --render nebo --zoom.";
        QTest::newRow("--fit without --render")
            << QStringList{"a.pos", "--fit"} << "--fit platí jen s --render nebo --zoom.";
        QTest::newRow("--frames without --zoom")
            << QStringList{"a.pos", "--frames", "3"} << "--frames platí jen s --render nebo --zoom.";
        QTest::newRow("--size without its value") << QStringList{"--size"} << "Missing value after '--size'.";
        // --style belongs to the toolkit only with a value after it. Last on the line it is not
        // taken out, and the program meets it as an unknown option.
        QTest::newRow("toolkit option without its value")
            << QStringList{"a.pos", "--style"} << "Unknown option 'style'.";
        QTest::newRow("--render with one file")
            << QStringList{"--render", "a.pos"}
            << "--render chce dva soubory: pozici výřezu a obrázek, který z ní vznikne.";
        // Means width 0 and height 5, not a hexadecimal number; the smallest side is 1.
        QTest::newRow("--render with a bad size")
            << QStringList{"--render", "a.pos", "b.png", "--size", "0x5"}
            << "Neplatná velikost '0x5': čekám šířku a výšku od 1 do 65535 pixelů, např. 800x600 nebo 800.";
        QTest::newRow("--render with a zoom's option")
            << QStringList{"--render", "a.pos", "b.png", "--frames", "3"} << "--frames nepatří k --render.";
        QTest::newRow("--zoom with one file")
            << QStringList{"--zoom", "a.pos", "--frames", "3"}
            << "--zoom chce dva soubory: pozici cíle a složku nebo video, do kterých půjdou snímky.";
        QTest::newRow("--zoom without --frames")
            << QStringList{"--zoom", "a.pos", "out"} << "--zoom chce počet snímků: --frames N.";
        // The accepted range is 2 to 1000000. The rows try 1 and 1000001, just outside it, and -3,
        // which is taken as the value of --frames although it starts with a dash.
        const QString fewFrames = "Neplatný počet snímků '%1': čekám číslo od 2 do 1000000.";
        QTest::newRow("one frame") << QStringList{"--zoom", "a.pos", "out", "--frames", "1"}
                                   << fewFrames.arg(1);
        QTest::newRow("frames not a number")
            << QStringList{"--zoom", "a.pos", "out", "--frames", "-3"} << fewFrames.arg(-3);
        QTest::newRow("too many frames")
            << QStringList{"--zoom", "a.pos", "out", "--frames", "1000001"} << fewFrames.arg(1000001);
        QTest::newRow("--fps without --zoom")
            << QStringList{"a.pos", "--fps", "30"} << "--fps platí jen s --render nebo --zoom.";
        QTest::newRow("--render with a video's option")
            << QStringList{"--render", "a.pos", "b.png", "--fps", "30"} << "--fps nepatří k --render.";
        // 0 and 1001 lie just outside 1 to 1000; 29.97 is refused because the rate must be a whole
        // number.
        const QString badRate = "Neplatný počet snímků za sekundu '%1': čekám celé číslo od 1 do 1000.";
        for (const char *rate : {"0", "1001", "29.97", "-5", "fast"})
            QTest::addRow("rate %s", rate)
                << QStringList{"--zoom", "a.pos", "out.mp4", "--frames", "3", "--fps", rate}
                << badRate.arg(QString::fromLatin1(rate));
        // Frames count from 0, so 10 frames end at 9: 3-10 runs one past the end, 5-4 goes
        // backwards, and the others are not two numbers with one dash between them.
        const QString badRange = "Neplatný rozsah snímků '%1': čekám A-B, 0 <= A <= B <= 9.";
        for (const char *range : {"3-10", "5-4", "3", "-3", "a-b", "3-", "1-2-3"})
            QTest::addRow("range %s", range)
                << QStringList{"--zoom", "a.pos", "out", "--frames", "10", "--range", range}
                << badRange.arg(QString::fromLatin1(range));
        QTest::newRow("--zoom with --fit")
            << QStringList{"--zoom", "a.pos", "out", "--frames", "3", "--fit"} << "--fit nepatří k --zoom.";
        QTest::newRow("--zoom and --render")
            << QStringList{"--zoom", "a.pos", "out", "--frames", "3", "--render"}
            << "--render nepatří k --zoom.";
        QTest::newRow("--zoom into a video of an odd size")
            << QStringList{"--zoom", "a.pos", "movie.mp4", "--frames", "3", "--size", "601x400"}
            << "movie.mp4: video potřebuje sudou šířku i výšku (barvy se v něm ukládají po dvou pixelech).";
        // The extension is in capitals to check that it is recognised regardless of case.
        QTest::newRow("--zoom into a picture")
            << QStringList{"--zoom", "a.pos", "movie.PNG", "--frames", "3"}
            << "movie.PNG: snímky jdou do složky nebo do videa (.mp4, .webm nebo .mkv), ne do jednoho "
               "obrázku (.png).";
        QTest::newRow("--zoom with a bad size")
            << QStringList{"--zoom", "a.pos", "out", "--frames", "3", "--size", "65536"}
            << "Neplatná velikost '65536': čekám šířku a výšku od 1 do 65535 pixelů, např. 800x600 nebo 800.";
    }
    void wrongCommandLineIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        for (const QString &platform : {QString(), QStringLiteral("offscreen")}) {
            const Run run = runProgram(arguments, platform);
            QCOMPARE(run.exitCode, 2);
            // The complaints hold Czech letters, so the bytes are read as UTF-8. The whole of the
            // error output is compared, so one extra line from the toolkit would fail the row.
            QCOMPARE(QString::fromUtf8(run.err), "Quelvora: " + complaint + "\n");
            QCOMPARE(run.out, QByteArray());
        }
    }

    // Not a wrong command line: the window cannot open. One line and status
    // 1, not the toolkit's abort.
    void windowWithoutADisplayFailsInOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("display"); // empty: none set
        QTest::addColumn<QString>("reason");
        QTest::newRow("no display, no file") << QStringList{} << QString() << "could not connect to display";
        QTest::newRow("no display, a position file")
            << QStringList{"a.pos"} << QString() << "could not connect to display";
        QTest::newRow("a display nobody serves") << QStringList{"a.pos"} << ":97531"
                                                 << "could not connect to display :97531";
        // Asked for by argument, as runProgram() takes QT_QPA_PLATFORM out of the environment
        // here.
        QTest::newRow("no such window system") << QStringList{"-platform", "nosuch", "a.pos"} << QString()
                                               << "Could not find the Qt platform plugin \"nosuch\" in \"\"";
    }
    void windowWithoutADisplayFailsInOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(QString, reason);
        const Run run = runProgram(arguments, QString(), display);
        // An abort would end the program by a signal, which runProgram() reports as -1; status 2
        // is kept for a wrong command line.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err), "Quelvora: Okno nelze otevřít: " + reason + ".\n");
        QCOMPARE(run.out, QByteArray());
    }

    // The command line is read before the toolkit has taken its own options
    // out of it, so it takes the same ones out: checked against what the
    // toolkit leaves. The X11 plugin's own options are taken only under X11:
    // the end-to-end test checks those.
    void toolkitOptionsAreLeftToTheToolkit_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("window system")
            << QStringList{"-platform", "offscreen", "a.pos", "--platform", "offscreen"};
        QTest::newRow("styles") << QStringList{
            "-style",       "Fusion",   "--style=Fusion", "-stylesheet=none.qss",
            "--stylesheet", "none.qss", "a.pos"};
        QTest::newRow("first window")
            << QStringList{"-qwindowgeometry", "100x100+0+0", "--qwindowtitle", "T", "-qwindowicon", "i.png"};
        // -reverse and -widgetcount take no value. --size with its 5 and --quiet are the program's
        // own and have to stay.
        QTest::newRow("flags") << QStringList{"-reverse", "--size", "5", "-widgetcount", "--quiet"};
        QTest::newRow("session") << QStringList{"-session", "s1", "a.pos"};
        QTest::newRow("plugins and theme") << QStringList{
            "-plugin", "none", "--platformtheme", "none", "-platformpluginpath", "/nonexistent", "a.pos"};
        QTest::newRow("debugging") << QStringList{"-testability", "-qmljsdebugger=port:1", "--qmljsdebugger",
                                                  "port:2", "a.pos"};
        // The option comes last, with nothing to take as its value; what the toolkit does with it
        // decides whether it stays.
        QTest::newRow("a value missing at the end") << QStringList{"a.pos", "-style"};
        // Near misses: no dash, three dashes, more letters after the name, a capital letter.
        QTest::newRow("look-alikes") << QStringList{"platform",  "---platform", "x",
                                                    "-stylefoo", "-Style",      "y"};
        // -reverse stands where the title's value belongs, so the option before it decides how it
        // is read.
        QTest::newRow("a value that looks like an option")
            << QStringList{"-qwindowtitle", "-reverse", "a.pos"};
    }
    // No expected list is written down: argumentsLeftByToolkit() supplies it, so a toolkit that
    // takes other options than the command line assumes makes the row fail.
    void toolkitOptionsAreLeftToTheToolkit()
    {
        QFETCH(QStringList, arguments);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the toolkit start without a display and keeps the X11
        // plugin, with its extra options, out of the comparison.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const std::optional<QStringList> leftByToolkit = argumentsLeftByToolkit(arguments, environment);
        // Stops the row when there is no list; dereferencing an empty optional below would be
        // undefined.
        QVERIFY(leftByToolkit);
        QCOMPARE(argumentsLeftByCommandLine(arguments), *leftByToolkit);
    }

private:
    // Shared by the rows, which therefore use different file names; nothing may create missing.pos
    // in it.
    QTemporaryDir m_dir;
};

// A full application object is needed, since the start file test shows a real window.
QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
