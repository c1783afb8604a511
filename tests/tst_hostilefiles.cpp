// Hostile position files and save targets through the real buttons and
// dialogs: each gives its message (or none) within a second, leaves the
// fields as they should be, and the next render works.
//
// Root may read and write any file, so permissions would test nothing: run
// as root, this test drops to the user nobody before anything else starts
// (Qt's threads included), and so runs every case as an unprivileged user.
#include "Bitmap.h"
#include "ErrorHandler.h"
#include "HostileFiles.h"
#include "IniFile.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "ReferenceRender.h"
#include "RegularFile.h"
#include "UnprivilegedRun.h"
#include "text/DecimalSeparator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Upper limit, exclusive, for the time measured by press().
constexpr int kPromptMs = 1000;

// In the order of fieldTexts(): the four view limits, the iterations, then red, green and blue.
// rendersAgain() sets the same values.
const QStringList kDefaultFields{"-2", "0,5", "-1,25", "1,25", "30", "1", "2", "3"};

QString absolute(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// What one press of a file button showed: the error message, if any, and
// how long it took from choosing the file to the message, or to the first
// events processed after it.
struct Outcome {
    QString message;
    // Stays -1 if no file dialog appeared; the tests demand a value from 0 up to kPromptMs, so
    // that fails too.
    qint64 ms = -1;
};

Outcome press(QPushButton *button, const QString &fileName)
{
    Outcome outcome;
    QElapsedTimer timer;
    ModalDriver driver({[&](QWidget *dialog) {
                            // Started just before the file is chosen, so the time needed to open
                            // the dialog does not count.
                            timer.start();
                            QTimer::singleShot(0, [&] {
                                if (outcome.ms < 0)
                                    outcome.ms = timer.elapsed();
                            });
                            chooseFile(dialog, fileName);
                        },
                        [&](QWidget *box) {
                            // The time to the message replaces any time noted before it.
                            outcome.ms = timer.elapsed();
                            outcome.message = acceptErrorBox(box);
                        }},
                       5000);
    QTest::mouseClick(button, Qt::LeftButton);
    if (outcome.ms < 0 && timer.isValid())
        outcome.ms = timer.elapsed();
    return outcome;
}

// The next render, started with the draw button, shows the fields' view.
bool rendersAgain(MainWindow &form)
{
    const WindowControls ui(form);
    // Puts every field back to kDefaultFields, so this also serves as the reset between rows that
    // share one window.
    setView(form, "-2", "0,5", "-1,25", "1,25", 30);
    ui.redField->setValue(1);
    ui.greenField->setValue(2);
    ui.blueField->setValue(3);
    QTest::mouseClick(ui.drawButton, Qt::LeftButton);
    // The colours are not passed here, so the reference's own must agree with the 1, 2, 3 set
    // above.
    return waitUntilIdle(form) &&
           firstDifference(bitmapCopy(form), {-2, 0.5L, -1.25L, 1.25L, 30}) == QPoint(-1, -1);
}

} // namespace

// All rows work on one main window, so each must leave it with the default view and idle; the
// rendersAgain() call that ends every test sees to that.
class TestHostileFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setDecimalSeparator(",");
        QStandardPaths::setTestModeEnabled(true);
        // Root passes permission checks, so the rows that expect a refusal would mean nothing.
        QVERIFY(geteuid() != 0);
        m_form = startMainWindow();
        QVERIFY(m_form);
    }
    // Destroys the window within the test run, while the application still exists.
    void cleanupTestCase() { m_form.reset(); }

    void load_data();
    void load();
    void loadOfWhatTheDialogRefuses_data();
    void loadOfWhatTheDialogRefuses();
    void save_data();
    void save();
    void savePicture_data();
    void savePicture();

private:
    std::unique_ptr<MainWindow> m_form;
};

void TestHostileFiles::load_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");     // of "Cannot open file"; no render then
    QTest::addColumn<QString>("message");    // any other message (of the render)
    QTest::addColumn<QStringList>("fields"); // after the load

    // Index 5 is red: a file that loads changes it from 1 to 2, which tells a load apart from
    // untouched defaults.
    QStringList red2 = kDefaultFields;
    red2[5] = "2";
    // Built on red2, so this file is expected to leave red at 2 and green at 0.
    QStringList cr = red2;
    cr[6] = "0";
    const QString none;
    const QString tooLarge = RegularFile::tooLargeReason();
    const QString notRegular = RegularFile::notRegularReason();
    QTest::newRow("empty") << "empty" << none << none << kDefaultFields;
    QTest::newRow("binary garbage") << "binary garbage" << none << none << kDefaultFields;
    QTest::newRow("UTF-16 with BOM") << "UTF-16 with BOM" << none << none << kDefaultFields;
    QTest::newRow("CR line ends") << "CR line ends" << none << none << cr;
    QTest::newRow("10 MB single line") << "10 MB single line" << tooLarge << none << kDefaultFields;
    QTest::newRow("NUL in value") << "NUL in value" << none << none << kDefaultFields;
    QStringList nul = kDefaultFields;
    // The length 2 is given explicitly, as the string would otherwise end at the NUL. The field
    // keeps the real NUL, while the message shows the visible symbol U+2400 in its place.
    nul[0] = QString::fromUtf16(u"0\0", 2);
    QTest::newRow("NUL in coordinate")
        << "NUL in coordinate" << none
        << QString::fromUtf16(u"'0\u2400' is not a valid floating point value.") << nul;
    // The limit itself is still allowed: this file loads and sets red to 2, while the next row is
    // refused as too large.
    QTest::newRow("at the bound") << "at the bound" << none << none << red2;
    QTest::newRow("over the bound") << "over the bound" << tooLarge << none << kDefaultFields;
    QTest::newRow("FIFO") << "FIFO" << notRegular << none << kDefaultFields;
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << notRegular << none << kDefaultFields;
    // The system's own wording for the error, so the expectation holds in whatever language it
    // comes.
    QTest::newRow("no read permission")
        << "no read permission" << qt_error_string(EACCES) << none << kDefaultFields;
}

void TestHostileFiles::load()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    QFETCH(QStringList, fields);
    MainWindow &form = *m_form;
    const WindowControls ui(form);
    // Resets the fields that an earlier row may have changed, and gives the picture that must
    // survive a refused load.
    QVERIFY(rendersAgain(form));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("hostile.pos");
    QVERIFY(makeHostile(kind, fileName));
    const QImage before = bitmapCopy(form);

    const Outcome outcome = press(ui.loadPositionButton, fileName);
    QVERIFY2(outcome.ms >= 0 && outcome.ms < kPromptMs, qPrintable(QString::number(outcome.ms) + " ms"));
    // A reason means the file was refused before anything was rendered. Otherwise the message
    // comes from the render, or is empty when no box may appear.
    if (!reason.isEmpty()) {
        QCOMPARE(outcome.message,
                 ErrorHandler::withFullStop("Cannot open file \"" + absolute(fileName) + "\". " + reason));
        QCOMPARE(bitmapCopy(form), before); // nothing rendered
    } else {
        QCOMPARE(outcome.message, message);
    }
    QCOMPARE(fieldTexts(form), fields);
    QVERIFY(rendersAgain(form));
}

void TestHostileFiles::loadOfWhatTheDialogRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("dangling link") << "dangling link";
}

// The open dialog takes only existing files: a folder is opened in the
// dialog, a dangling link is reported missing by it. The fields stay.
void TestHostileFiles::loadOfWhatTheDialogRefuses()
{
    QFETCH(QString, kind);
    MainWindow &form = *m_form;
    const WindowControls ui(form);
    QVERIFY(rendersAgain(form));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("hostile.pos");
    QVERIFY(makeHostile(kind, fileName));
    const QImage before = bitmapCopy(form);

    bool stayedOpen = false;
    QString said;
    auto cancel = [&](QWidget *dialog) {
        // False if something other than the file dialog is showing, that is, if the dialog closed
        // on the choice.
        stayedOpen = qobject_cast<QFileDialog *>(dialog) != nullptr;
        static_cast<QDialog *>(dialog)->reject();
    };
    std::vector<ModalDriver::Action> actions{[&](QWidget *dialog) {
        // Later: the dialog's own message box, shown from within, must not
        // block the driver's action.
        QTimer::singleShot(0, dialog, [&, dialog] { chooseFile(dialog, fileName); });
        // A folder brings up no message box, so the dialog is cancelled by time, 200 ms being left
        // for it to enter the folder.
        if (kind == "folder")
            QTimer::singleShot(200, dialog, [&, dialog] { cancel(dialog); });
    }};
    // Three windows in turn: the dialog, its message box, and the dialog again, which is then
    // cancelled.
    if (kind == "dangling link") {
        actions.push_back([&](QWidget *box) {
            said = box->objectName();
            static_cast<QDialog *>(box)->reject();
        });
        actions.push_back(cancel);
    }
    ModalDriver driver(actions, 5000);
    QTest::mouseClick(ui.loadPositionButton, Qt::LeftButton);
    QVERIFY(driver.fired());
    QVERIFY(stayedOpen);
    QVERIFY(!form.isRendering());
    QCOMPARE(fieldTexts(form), kDefaultFields);
    QCOMPARE(bitmapCopy(form), before);
    QVERIFY(rendersAgain(form));
}

void TestHostileFiles::save_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("tooLarge"); // else "Unable to write to"
    QTest::newRow("FIFO") << "FIFO" << false;
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << false;
    QTest::newRow("10 MB single line") << "10 MB single line" << true;
    QTest::newRow("over the bound") << "over the bound" << true;
    QTest::newRow("no read permission") << "no read permission" << false;
    QTest::newRow("read-only file") << "read-only file" << false;
}

// A refused save says so and leaves the entry exactly as it was.
void TestHostileFiles::save()
{
    QFETCH(QString, kind);
    QFETCH(bool, tooLarge);
    MainWindow &form = *m_form;
    const WindowControls ui(form);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("hostile.pos");
    if (kind == "read-only file") {
        // Content of an allowed size, so that only the missing write permission can cause the
        // refusal.
        QVERIFY(makeHostile("at the bound", fileName));
        QVERIFY(QFile::setPermissions(fileName, QFileDevice::ReadOwner));
    } else {
        QVERIFY(makeHostile(kind, fileName));
    }
    const QString before = entryState(fileName);
    // The file can now be written but not read, and the save must still be refused.
    if (kind == "no read permission")
        QVERIFY(QFile::setPermissions(fileName, QFileDevice::WriteOwner));

    const Outcome outcome = press(ui.savePositionButton, fileName);
    QVERIFY2(outcome.ms >= 0 && outcome.ms < kPromptMs, qPrintable(QString::number(outcome.ms) + " ms"));
    // The two messages differ in form: the size refusal gives the absolute path and a reason, the
    // other the name as chosen.
    QCOMPARE(outcome.message,
             tooLarge ? "Cannot open file \"" + absolute(fileName) + "\". " + RegularFile::tooLargeReason()
                      : "Unable to write to " + fileName + ".");
    QCOMPARE(entryState(fileName), before);
    // Shows that a failed save leaves no temporary file behind. QDir::System is needed to list
    // FIFOs and links that lead nowhere.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"hostile.pos"});
    QCOMPARE(fieldTexts(form), kDefaultFields);
    QVERIFY(rendersAgain(form));
}

void TestHostileFiles::savePicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only picture") << "read-only picture" << qt_error_string(EACCES);
    QTest::newRow("read-only folder") << "read-only folder" << qt_error_string(EACCES);
    QTest::newRow("FIFO") << "FIFO" << RegularFile::notRegularReason();
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << RegularFile::notRegularReason();
}

// The reason is the system's, never a sentence that repeats the name.
void TestHostileFiles::savePicture()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    MainWindow &form = *m_form;
    const WindowControls ui(form);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("ro.bmp");
    if (kind == "read-only picture") {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
        file.close();
        QVERIFY(QFile::setPermissions(fileName, QFileDevice::ReadOwner));
    } else if (kind != "read-only folder") {
        QVERIFY(makeHostile(kind, fileName));
    }
    const QString before = entryState(fileName);
    if (kind == "read-only picture")
        QVERIFY(QFile::setPermissions(fileName, QFileDevice::ReadOwner));
    // Entries can still be looked up, but none can be created.
    if (kind == "read-only folder")
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const Outcome outcome = press(ui.savePictureButton, fileName);
    // Restored before the first check that could leave the test, because the temporary folder
    // cannot be emptied and removed without write permission.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(outcome.ms >= 0 && outcome.ms < kPromptMs, qPrintable(QString::number(outcome.ms) + " ms"));
    QCOMPARE(outcome.message,
             ErrorHandler::withFullStop("Cannot create file \"" + absolute(fileName) + "\". " + reason));
    QCOMPARE(entryState(fileName), before);
    QVERIFY(rendersAgain(form));
}

int main(int argc, char **argv)
{
    // Has to come before QApplication, which starts threads. An empty path means it failed, and
    // then no test is run.
    const QByteArray home = becomeUnprivilegedWithOwnHome("tst_hostilefiles");
    if (home.isEmpty())
        return 1;
    int result = 0;
    {
        // The inner block destroys the test and the application before their home folder is
        // removed below.
        QApplication application(argc, argv);
        TestHostileFiles test;
        result = QTest::qExec(&test, argc, argv);
    }
    QDir(QString::fromLocal8Bit(home)).removeRecursively();
    return result;
}

#include "tst_hostilefiles.moc"
