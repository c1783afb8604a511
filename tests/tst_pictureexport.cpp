// Saving the picture as BMP or PNG through the real dialog, and opening the About
// box from the main window.
#include "AboutBox.h"
#include "Bitmap.h"
#include "FileSizeLimit.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "text/DecimalSeparator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

namespace {

// Decodes an uncompressed 24- or 32-bit bottom-up BMP without Qt's reader.
QImage decodeBmp(const QByteArray &file)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header, so the reads below stay
    // inside the array. A failed check gives a null image, which is unequal to any real picture.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M')
        return {};
    const auto *bytes = reinterpret_cast<const uchar *>(file.constData());
    // The fields sit at offsets that need not be aligned; qFromLittleEndian reads them from any
    // address and on either byte order.
    const quint32 fileSize = qFromLittleEndian<quint32>(bytes + 2);
    const quint32 offset = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes + 14);
    const qint32 width = qFromLittleEndian<qint32>(bytes + 18);
    const qint32 height = qFromLittleEndian<qint32>(bytes + 22);
    const quint16 bits = qFromLittleEndian<quint16>(bytes + 28);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 30);
    if (fileSize != quint32(file.size()) || offset != 54 || headerSize != 40 || height <= 0 ||
        compression != 0 || (bits != 24 && bits != 32))
        return {};
    // Rows are padded to a multiple of 4 bytes: at 24 bits, 5 pixels take 15 bytes and a stride of
    // 16, while 600 pixels take 1800 and need no padding.
    const int stride = ((width * bits / 8) + 3) & ~3;
    // Headers and rows must account for the whole file, so a short file and one with extra bytes
    // at the end both fail.
    if (qint64(offset) + qint64(stride) * height != file.size())
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // The last row comes first in the file, so y = 0 is read from height - 1 strides past the
        // offset.
        const uchar *row = bytes + offset + qint64(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + x * (bits / 8);
            // The bytes are stored as blue, green, red. At 32 bits the fourth byte is skipped.
            image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
        }
    }
    return image;
}

QByteArray contents(const QString &fileName)
{
    // A file that cannot be opened gives the same empty array as an empty one; the callers compare
    // with contents that are not empty.
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test starts its own main window and works in its own temporary folder. A ModalDriver is set
// up before the button is clicked, because the click returns only once the modal dialog has
// closed; what the dialog should do has to be arranged beforehand.
class PictureExportTest : public QObject {
    Q_OBJECT

private slots:
    // The coordinates given to setView are written with commas, so the separator is set before
    // each test.
    void init() { setDecimalSeparator(","); }

    void savesTheImage()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        QTemporaryDir dir;
        QTest::mouseMove(ui.imageOverlay, QPoint(300, 300)); // the square must not be saved
        const QString typed = dir.filePath("picture");
        ModalDriver driver([&](QWidget *dialog) { chooseFile(dialog, typed); });
        QTest::mouseClick(ui.savePictureButton, Qt::LeftButton);
        QVERIFY(driver.fired());
        const QByteArray file = contents(typed + ".bmp");
        // 600 x 600 pixels at 4 or 3 bytes and 54 bytes of headers: 1,440,000 + 54 or 1,080,000 +
        // 54. Either depth is accepted.
        QVERIFY(file.size() == 1440054 || file.size() == 1080054);
        QCOMPARE(decodeBmp(file), bitmapCopy(*form));
        // The dialog must report the name with the added extension, not the one typed.
        QCOMPARE(form->savePictureDialog.fileName(), typed + ".bmp");
    }

    // A name ending in .png, in any case, asks for PNG; any other keeps the
    // bitmap, a name without an extension getting .bmp.
    void formatFollowsTheName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QByteArray>("magic");
        // The first six bytes of the PNG signature; a bitmap starts with BM. The contents decide,
        // since a .jpg name holds a bitmap.
        QTest::newRow("png") << "picture.png"
                             << "picture.png" << QByteArray("\x89PNG\r\n");
        QTest::newRow("PNG in capitals") << "picture.PNG"
                                         << "picture.PNG" << QByteArray("\x89PNG\r\n");
        QTest::newRow("bmp") << "picture.bmp"
                             << "picture.bmp" << QByteArray("BM");
        QTest::newRow("other extension") << "picture.jpg"
                                         << "picture.jpg" << QByteArray("BM");
        QTest::newRow("png not at the end") << "picture.png.old"
                                            << "picture.png.old" << QByteArray("BM");
    }

    void formatFollowsTheName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QByteArray, magic);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        setView(*form, "-0,7453", "-0,7393", "0,1102", "0,1152", 200);
        ui.drawButton->click();
        // The render has to end before the save, or the copy taken afterwards could show more
        // columns than the file.
        QVERIFY(waitUntilIdle(*form));
        QTemporaryDir dir;
        ModalDriver driver([&](QWidget *dialog) { chooseFile(dialog, dir.filePath(typed)); });
        QTest::mouseClick(ui.savePictureButton, Qt::LeftButton);
        QVERIFY(driver.fired());
        const QByteArray file = contents(dir.filePath(saved));
        QVERIFY(file.startsWith(magic));
        const QImage picture = bitmapCopy(*form);
        // Images of different formats compare unequal, so the PNG is converted to the RGB32 that
        // decodeBmp produces.
        if (magic == "BM")
            QCOMPARE(decodeBmp(file), picture);
        else
            QCOMPARE(QImage::fromData(file, "PNG").convertToFormat(QImage::Format_RGB32), picture);
        // Listing hidden files too shows that no temporary file is left and that the name was
        // saved exactly as expected.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
    }

    void savesThePartDrawnSoFar()
    {
        auto form = startMainWindow(false);
        QVERIFY(form);
        // The startup timer is stopped so that the test can start the first render itself, after
        // the bitmap is emptied and the save is queued.
        const WindowControls ui(*form);
        // The first render of a run starts from an empty bitmap.
        form->startupTimer->stop();
        writablePicture(*form) = Bitmap();
        QTemporaryDir dir;
        const QString fileName = dir.filePath("partial.bmp");
        QImage atSave;
        // Queued now, but run only when the render below processes events. The copy is taken
        // before the dialog opens, so it holds the picture as it was at the click.
        QTimer::singleShot(0, form.get(), [&] {
            // Runs in the first render's event processing, after column 0.
            atSave = bitmapCopy(*form);
            ModalDriver driver([&](QWidget *dialog) { chooseFile(dialog, fileName); });
            QTest::mouseClick(ui.savePictureButton, Qt::LeftButton);
        });
        // Returns when the whole render is over, so the save in the middle must not have stopped
        // it.
        form->startupTimerFired();
        QVERIFY(!form->isRendering());
        const QImage saved = decodeBmp(contents(fileName));
        QCOMPARE(saved, atSave);
        // Column 0 is drawn and has its colour; column 1 and the far corner are still white.
        QCOMPARE(saved.pixel(0, 0), qRgb(0, 255, 255));
        QCOMPARE(saved.pixel(1, 0), qRgb(255, 255, 255));
        QCOMPARE(saved.pixel(599, 599), qRgb(255, 255, 255));
    }

    // The name blocks the folder, so either format's save fails before its
    // temporary file exists: the old file stays and nothing is left beside it.
    void failedSaveKeepsThePreviousPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bitmap") << "picture.bmp";
        QTest::newRow("png") << "picture.png";
    }

    void failedSaveKeepsThePreviousPicture()
    {
        QFETCH(QString, name);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        QTemporaryDir dir;
        // A plain file stands where the path needs a folder, so nothing can be created under it.
        const QString blocker = dir.filePath("not-a-folder");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("previous");
        file.close();
        const QString fileName = blocker + "/" + name;
        QString shown;
        // The steps run in order: the first answers the save dialog, the second the error box that
        // follows it.
        ModalDriver driver({[&](QWidget *dialog) { chooseFile(dialog, fileName); },
                            [&](QWidget *box) { shown = acceptErrorBox(box); }});
        QTest::mouseClick(ui.savePictureButton, Qt::LeftButton);
        QVERIFY(driver.fired());
        // Only the start is compared, because the reason after it is the system's text.
        QVERIFY2(shown.startsWith("Cannot create file \"" + fileName + "\". "), qPrintable(shown));
        QCOMPARE(contents(blocker), QByteArray("previous"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"not-a-folder"});
    }

    // A file-size limit cuts the save short, at the first write or, for a
    // picture of one colour, whose PNG is small, only at the last: either
    // way the message names the reason and the old picture stays.
    void saveCutShortKeepsThePreviousPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("oneColour");
        QTest::newRow("bitmap") << "picture.bmp" << false;
        QTest::newRow("png") << "picture.png" << false;
        QTest::newRow("bitmap of one colour") << "picture.bmp" << true;
        QTest::newRow("png of one colour") << "picture.png" << true;
    }

    void saveCutShortKeepsThePreviousPicture()
    {
        QFETCH(QString, name);
        QFETCH(bool, oneColour);
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        if (oneColour) {
            // Far outside the set every pixel escapes at once.
            setView(*form, "2", "3", "2", "3", 30);
            ui.drawButton->click();
            QVERIFY(waitUntilIdle(*form));
        }
        QTemporaryDir dir;
        const QString fileName = dir.filePath(name);
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("previous");
        // Closed before the limit is set, so the old contents are on disk and the limit touches
        // the save alone.
        file.close();
        QString shown;
        ModalDriver driver({[&](QWidget *dialog) { chooseFile(dialog, fileName); },
                            [&](QWidget *box) { shown = acceptErrorBox(box); }});
        {
            // Even the small PNG is longer than 120 bytes. The block ends the limit right after
            // the click, before the checks.
            const FileSizeLimit limit(120);
            QTest::mouseClick(ui.savePictureButton, Qt::LeftButton);
        }
        QVERIFY(driver.fired());
        QCOMPARE(contents(fileName), QByteArray("previous"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QCOMPARE(shown, "Cannot create file \"" + fileName + "\". File too large.");
    }

    void aboutBoxIsModal()
    {
        auto form = startMainWindow();
        QVERIFY(form);
        const WindowControls ui(*form);
        bool blocked = false;
        bool shownBox = false;
        // The results are kept in flags because a QVERIFY in here would return from the lambda
        // alone and leave the box open. The click on OK comes last: it closes the box and lets the
        // click on the About button return.
        ModalDriver driver([&](QWidget *dialog) {
            shownBox = dialog == form->aboutBox();
            blocked = QApplication::activeModalWidget() == form->aboutBox() && !form->isActiveWindow();
            AboutBoxControls(*form->aboutBox()).okButton->click();
        });
        QTest::mouseClick(ui.aboutButton, Qt::LeftButton);
        QVERIFY(driver.fired());
        QVERIFY(shownBox);
        QVERIFY(blocked);
        QVERIFY(!form->aboutBox()->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(PictureExportTest)
#include "tst_pictureexport.moc"
