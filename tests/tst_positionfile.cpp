// Saving and loading views as position files through the real dialogs.
#include "Bitmap.h"
#include "FileSizeLimit.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "ReferenceRender.h"
#include "text/DecimalSeparator.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The bytes that saving the untouched start window must give, with bare line feeds and decimal
// commas. The key names do not follow the fields: topleft.img holds the right edge and
// bottomright.rel the top one, so this view runs from -2 to 0,5 across and from -1,25 to 1,25
// down. Other tests build their files by replacing parts of this text.
const QByteArray kDefaultsFile = "[window]\n"
                                 "topleft.rel=-2\n"
                                 "topleft.img=0,5\n"
                                 "bottomright.rel=-1,25\n"
                                 "bottomright.img=1,25\n"
                                 "iter=30\n"
                                 "r=1\n"
                                 "g=2\n"
                                 "b=3\n";

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with bytes that are not empty.
QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opened without the Text flag, so line ends go out exactly as given. The file is closed when the
// local object dies, so the bytes can be read back as soon as this returns.
bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The driver must exist before the click, because the dialog is answered while the click is being
// handled: fired() is asked straight afterwards, without a wait. A failed QVERIFY leaves only this
// helper; the calling test is marked as failed but runs on.
void save(MainWindow &form, const QString &fileName)
{
    const WindowControls ui(form);
    ModalDriver driver([&](QWidget *dialog) { chooseFile(dialog, fileName); });
    QTest::mouseClick(ui.savePositionButton, Qt::LeftButton);
    QVERIFY(driver.fired());
}

// Returning means that the dialog was answered, not that the view is drawn: callers use
// waitUntilIdle before they look at the picture.
void load(MainWindow &form, const QString &fileName)
{
    const WindowControls ui(form);
    ModalDriver driver([&](QWidget *dialog) { chooseFile(dialog, fileName); });
    QTest::mouseClick(ui.loadPositionButton, Qt::LeftButton);
    QVERIFY(driver.fired());
}

} // namespace

class PositionFileTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and data row, so a test cannot inherit another separator.
    // The folder is shared by the whole run, which is why the tests use different file names in
    // it.
    void init()
    {
        setDecimalSeparator(",");
        QVERIFY(m_dir.isValid());
    }

    void defaultsRoundTrip()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        const QString typed = m_dir.filePath("defaults"); // no extension typed
        save(*form, typed);
        // The extension is added on saving, and the dialog must afterwards report the completed
        // name, not the typed one.
        const QString fileName = typed + ".pos";
        QCOMPARE(contents(fileName), kDefaultsFile);
        QVERIFY(!QFile::exists(typed));
        QCOMPARE(form->savePositionDialog.fileName(), fileName);

        // The coordinates, the limit and the red field are moved away from the saved values first.
        // Otherwise a load that did nothing would pass the comparison below.
        setView(*form, "1", "2", "3", "4", 99);
        ui.redField->setValue(0);
        load(*form, fileName);
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(fieldTexts(*form), (QStringList{"-2", "0,5", "-1,25", "1,25", "30", "1", "2", "3"}));
        QCOMPARE(form->renderLimit(), 30);
        // The point (-1, -1) stands for "no pixel differs"; a real difference would have
        // coordinates from 0 up.
        QCOMPARE(firstDifference(bitmapCopy(*form), {-2, 0.5L, -1.25L, 1.25L, 30}), QPoint(-1, -1));
    }

    void loadReadsIntegersLikeTheRuntime_data()
    {
        QTest::addColumn<QByteArray>("lines");
        // The columns are the lines put under the section and the eight field texts expected after
        // loading. In the first row abc is no number, so the limit stays 30; 9 is a number but too
        // large for a scheme field and stops at 3; 0x2 gives 2; the missing b leaves 3.
        QTest::addColumn<QStringList>("fields");
        // The window holds -2, 0,5, -1,25, 1,25, limit 30 and scheme 1, 2, 3 when loading.
        QTest::newRow("bad limit kept, index clamped, hex")
            << QByteArray("iter=abc\nr=9\ng=0x2\n")
            << QStringList{"-2", "0,5", "-1,25", "1,25", "30", "3", "2", "3"};
        // $1F is 1 * 16 + 15 = 31. A blank or a plus sign before the digits is accepted, and -3 is
        // a valid integer that stops at the field's lower end, 0.
        QTest::newRow("dollar hex, blanks, signs")
            << QByteArray("iter=$1F\nr= 2\ng=+1\nb=-3\n")
            << QStringList{"-2", "0,5", "-1,25", "1,25", "31", "2", "1", "0"};
        // A blank after the number does no harm. 2147483648 is one more than a signed 32-bit
        // integer holds, so it counts as no number and red stays 1, where an integer such as 9
        // would have been clamped to 3.
        QTest::newRow("trailing blank and range")
            << QByteArray("iter=40 \nr=2147483648\n")
            << QStringList{"-2", "0,5", "-1,25", "1,25", "40", "1", "2", "3"};
        // Unlike the scheme fields the limit is not clamped, so a negative one reaches its field
        // unchanged.
        QTest::newRow("unbounded limit")
            << QByteArray("iter=-7\n") << QStringList{"-2", "0,5", "-1,25", "1,25", "-7", "1", "2", "3"};
        // Coordinates are taken as text: 1,0 is not shortened to 1. Only the blanks around the
        // value are dropped.
        QTest::newRow("texts verbatim, missing keys kept")
            << QByteArray("topleft.rel=-1,5\nbottomright.img=  1,0 \n")
            << QStringList{"-1,5", "0,5", "-1,25", "1,0", "30", "1", "2", "3"};
    }
    void loadReadsIntegersLikeTheRuntime()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QStringList, fields);
        auto form = startMainWindow();
        QVERIFY(form);
        const QString fileName = m_dir.filePath("integers.pos");
        // The capital W and the CRLF after the section, with bare line feeds below it, also check
        // that neither the case nor mixed line ends matter.
        QVERIFY(writeFile(fileName, "[Window]\r\n" + lines));
        load(*form, fileName);
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(fieldTexts(*form), fields);
    }

    // A file without the section holds no key: every field stays as it is,
    // and the view in them is drawn.
    void fileWithoutTheSectionLeavesTheFields()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        setView(*form, "-1", "0,25", "-0,5", "0,5", 55);
        const QString fileName = m_dir.filePath("garbage.pos");
        // The length is given because the text holds a NUL, at which a plain C string would end: 9
        // bytes up to the first line feed, then 14, 7 and 7 make 37. One key stands before any
        // section and the other in a foreign one, so neither may be taken.
        QVERIFY(writeFile(fileName, QByteArray("garbage\0\ntopleft.rel=7\n[view]\niter=9\n", 37)));
        load(*form, fileName);
        QVERIFY(waitUntilIdle(*form));
        QCOMPARE(fieldTexts(*form), (QStringList{"-1", "0,25", "-0,5", "0,5", "55", "1", "2", "3"}));
        QCOMPARE(firstDifference(bitmapCopy(*form), {-1, 0.25L, -0.5L, 0.5L, 55}), QPoint(-1, -1));
    }

    void saveIntoExistingFileChangesOnlyTheValues()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const QString fileName = m_dir.filePath("existing.pos");
        // Each oddity here can be lost by a careless rewrite: an iter key in a foreign section,
        // capitals and blanks around the equals sign, a byte that is not valid UTF-8, and a last
        // line without a line end.
        const QByteArray before = "; my favourite views\r\n"
                                  "[other]\r\n"
                                  "iter=7\r\n"
                                  "\r\n"
                                  "[WINDOW]\r\n"
                                  "comment=keep me \xe9\r\n"
                                  "ITER = 12\r\n"
                                  "topleft.rel=old\r\n"
                                  "\r\n"
                                  "[tail]\r\n"
                                  "x=1";
        QVERIFY(writeFile(fileName, before));
        setView(*form, "-1", "0,25", "-0,5", "0,5", 55);
        save(*form, fileName);
        // Keys already there keep their place, spelling and spacing, so "ITER = 12" becomes "ITER
        // = 55". The six missing ones follow the section's last entry, before the blank line, in
        // writing order and with the file's own CRLF.
        const QByteArray after = "; my favourite views\r\n"
                                 "[other]\r\n"
                                 "iter=7\r\n"
                                 "\r\n"
                                 "[WINDOW]\r\n"
                                 "comment=keep me \xe9\r\n"
                                 "ITER = 55\r\n"
                                 "topleft.rel=-1\r\n"
                                 "topleft.img=0,25\r\n"
                                 "bottomright.rel=-0,5\r\n"
                                 "bottomright.img=0,5\r\n"
                                 "r=1\r\n"
                                 "g=2\r\n"
                                 "b=3\r\n"
                                 "\r\n"
                                 "[tail]\r\n"
                                 "x=1";
        QCOMPARE(contents(fileName), after);
    }

    void failingSaveIsReported()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // A regular file where the folder should be: nothing can be created
        // there, whoever runs the test. (That a failed save leaves an
        // existing file as it was is checked with the file class itself.)
        const QString blocker = m_dir.filePath("blocker");
        QVERIFY(writeFile(blocker, "keep"));
        const QString fileName = blocker + "/view.pos";
        QString shown;
        // The handlers stand in the order in which the windows appear, first the file dialog and
        // then the error box. The save() helper has a handler for the dialog alone, so it does not
        // fit here.
        ModalDriver driver({[&](QWidget *dialog) { chooseFile(dialog, fileName); },
                            [&](QWidget *box) { shown = acceptErrorBox(box); }});
        QTest::mouseClick(ui.savePositionButton, Qt::LeftButton);
        QVERIFY(driver.fired());
        QCOMPARE(shown, "Unable to write to " + fileName + ".");
        QCOMPARE(contents(blocker), QByteArray("keep"));
    }

    void failingSaveKeepsThePreviousFile()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        // A folder of its own, because the listing at the end must show this one file, while m_dir
        // also holds the files of other tests.
        const QTemporaryDir folder;
        const QString fileName = folder.filePath("previous.pos");
        // The limit 77 differs from both the start value 30 and the 12345 about to be saved, so
        // the final comparison can tell the old file from either.
        const QByteArray previous = QByteArray(kDefaultsFile).replace("iter=30", "iter=77");
        QVERIFY(writeFile(fileName, previous));
        ui.limitField->setValue(12345);
        QString shown;
        {
            // Room for less than the new file: the write fails half-way.
            const FileSizeLimit limit(40);
            ModalDriver driver({[&](QWidget *dialog) { chooseFile(dialog, fileName); },
                                [&](QWidget *box) { shown = acceptErrorBox(box); }});
            QTest::mouseClick(ui.savePositionButton, Qt::LeftButton);
            QVERIFY(driver.fired());
        }
        QCOMPARE(shown, "Unable to write to " + fileName + ".");
        QCOMPARE(contents(fileName), previous);
        // Hidden entries are listed too, so a temporary file left behind under a dotted name would
        // be noticed.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"previous.pos"});
    }

    void fileFromTheOtherSeparatorLoadsButDoesNotRender()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        const QString fileName = m_dir.filePath("fullstop.pos");
        QVERIFY(writeFile(fileName, QByteArray(kDefaultsFile).replace(',', '.')));
        // Copied before the load, to show afterwards that the refused view left the picture alone.
        const QImage image = bitmapCopy(*form);
        QString shown;
        ModalDriver driver({[&](QWidget *dialog) { chooseFile(dialog, fileName); },
                            [&](QWidget *box) { shown = acceptErrorBox(box); }});
        QTest::mouseClick(ui.loadPositionButton, Qt::LeftButton);
        QVERIFY(driver.fired());
        // The left edge, -2, reads the same under either separator, so the right edge is the first
        // text to be refused. The fields still show what the file held.
        QCOMPARE(shown, QStringLiteral("'0.5' is not a valid floating point value."));
        QCOMPARE(ui.rightField->text(), QStringLiteral("0.5"));
        QCOMPARE(bitmapCopy(*form), image);
    }

    void pastedLinesCannotAddSections()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        const QString fileName = m_dir.filePath("pasted.pos");
        const QByteArray before = "[window]\r\ntopleft.rel=-2\r\n[other]\r\nx=1\r\n";
        QVERIFY(writeFile(fileName, before));
        QGuiApplication::clipboard()->setText("-1\r\n[other]");
        ui.leftField->selectAll();
        QTest::keyClick(ui.leftField, Qt::Key_V, Qt::ControlModifier);
        // If the line breaks got through, this text would open a section and add a second r key to
        // the file.
        QGuiApplication::clipboard()->setText("7\n[evil]\nr=0");
        ui.redField->lineEdit()->selectAll();
        QTest::keyClick(ui.redField->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(ui.leftField->text(), QStringLiteral("-1"));
        save(*form, fileName);
        const QByteArray written = contents(fileName);
        QVERIFY2(written.startsWith("[window]\r\ntopleft.rel=-1\r\n"), written.constData());
        // The keys missing from the file must land inside [window], before [other], whose lines
        // stay as they were.
        QVERIFY2(written.endsWith("\r\ng=2\r\nb=3\r\n[other]\r\nx=1\r\n"), written.constData());
        QCOMPARE(written.count('['), 2);
        QVERIFY(!written.contains("evil") && !written.contains("r=0"));
    }

    void cancelChangesNothing()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        const QStringList before = fieldTexts(*form);
        ModalDriver driver([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
        QTest::mouseClick(ui.loadPositionButton, Qt::LeftButton);
        QVERIFY(driver.fired());
        QCOMPARE(fieldTexts(*form), before);
        // Asked without waiting: a cancelled load must not even start a drawing.
        QVERIFY(!form->isRendering());
    }

private:
    QTemporaryDir m_dir;
};

// The window, its dialogs and the clipboard need the application object that this macro creates.
QTEST_MAIN(PositionFileTest)
#include "tst_positionfile.moc"
