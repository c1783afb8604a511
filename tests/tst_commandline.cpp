// The command line: a position file shown at start-up in place of the
// default view, and the options answered without a display.
#include "Bitmap.h"
#include "DecimalSeparator.h"
#include "KeyboardShortcuts.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "ReferenceRender.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const ReferenceView kDefaultView{-2, 0.5L, -1.25L, 1.25L, 30};
const QStringList kDefaultFields{"-2", "0,5", "-1,25", "1,25", "30", "1", "2", "3"};

struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

// The real program, with no display of any kind to connect to.
Run runProgram(const QStringList &arguments, const QString &platform = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUELVORA_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(quelvora);
        QVERIFY(m_dir.isValid());
    }
    void init() { setDecimalSeparator(","); }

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
        if (!contents.isEmpty()) {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(contents), qint64(contents.size()));
        } else if (name == "folder.pos") {
            QVERIFY(QDir(m_dir.path()).mkpath(name));
        }

        QString shown;
        ModalDriver driver([&](QWidget *box) { shown = acceptErrorBox(box); }, 20000);
        auto form = std::make_unique<MainWindow>();
        form->setStartFile(fileName);
        form->show();
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(shown, message);
        QCOMPARE(fieldTexts(*form), fields);
        const ReferenceView expected =
            view == "loaded" ? ReferenceView{-1, 0, -0.5L, 0.5L, 50, 3, 2, 1} : kDefaultView;
        QCOMPARE(firstDifference(bitmapCopy(*form), expected), QPoint(-1, -1));
        QCOMPARE(form->renderState().limit, expected.maxIter);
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
    void informationOptionsNeedNoDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, start);
        const Run run = runProgram({option});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith(start), run.out.constData());
        if (option.contains("h")) {
            QVERIFY2(run.out.contains("[FILE.pos]") && run.out.contains("--version"), run.out.constData());
            QVERIFY2(run.out.contains(KeyboardShortcuts::helpText().toLocal8Bit()), run.out.constData());
        }
        QCOMPARE(run.err, QByteArray());
    }

    void wrongCommandLineIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("complaint");
        QTest::newRow("unknown option") << QStringList{"--zoom"} << QByteArray("Unknown option 'zoom'.");
        QTest::newRow("two files") << QStringList{"a.pos", "b.pos"} << QByteArray("Only one position file");
    }
    void wrongCommandLineIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, complaint);
        const Run run = runProgram(arguments, QStringLiteral("offscreen"));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(complaint), run.err.constData());
        QCOMPARE(run.out, QByteArray());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
