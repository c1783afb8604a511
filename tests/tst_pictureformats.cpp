// The table of picture formats: which format a name gets from the save dialog
// and from --render, the texts that list the formats, the size each takes,
// and that a whole picture saved at once is the same file as one streamed in
// bands.
#include "BmpWriter.h"
#include "PictureFileWriter.h"
#include "PictureFormats.h"
#include "base/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <vector>

namespace {

// Every pixel differs from its neighbours in every channel, so a swapped
// channel, row or band shows.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) & 255, (y * 13 + x) & 255, (x * y + 255) & 255));
    return image;
}

// The picture's rows as a render hands them on: 3 bytes a pixel, unpadded.
std::vector<std::uint8_t> rgbRows(const QImage &image)
{
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = image.pixel(x, y);
            rgb.insert(rgb.end(),
                       {static_cast<std::uint8_t>(qRed(colour)), static_cast<std::uint8_t>(qGreen(colour)),
                        static_cast<std::uint8_t>(qBlue(colour))});
        }
    return rgb;
}

QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString suffixOf(const PictureFormat *format)
{
    return format ? QString(format->suffix) : QString();
}

} // namespace

class TestPictureFormats : public QObject {
    Q_OBJECT

private slots:
    void namesChooseTheFormat_data();
    void namesChooseTheFormat();
    void textsListTheFormats();
    void sizesEachFormatTakes_data();
    void sizesEachFormatTakes();
    void refusedSizeComesFirst();
    void wholePictureIsTheStreamedFile_data();
    void wholePictureIsTheStreamedFile();
};

// --render takes only a suffix it knows; the save dialog makes a bitmap of
// every name that does not end in .png.
void TestPictureFormats::namesChooseTheFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rendered"); // empty: refused
    QTest::addColumn<QString>("saved");

    QTest::newRow("png") << "picture.png"
                         << "png"
                         << "png";
    QTest::newRow("png in capitals") << "picture.PNG"
                                     << "png"
                                     << "png";
    QTest::newRow("bmp in mixed case") << "picture.bMp"
                                       << "bmp"
                                       << "bmp";
    QTest::newRow("other suffix") << "picture.jpg" << QString() << "bmp";
    QTest::newRow("no suffix") << "picture" << QString() << "bmp";
    QTest::newRow("png not at the end") << "picture.png.old" << QString() << "bmp";
    QTest::newRow("png last of two") << "picture.bmp.png"
                                     << "png"
                                     << "png";
    QTest::newRow("png only in the folder") << "pictures.png/picture" << QString() << "bmp";
}

void TestPictureFormats::namesChooseTheFormat()
{
    QFETCH(QString, name);
    QFETCH(QString, rendered);
    QFETCH(QString, saved);

    QCOMPARE(suffixOf(PictureFormats::bySuffix(name)), rendered);
    QCOMPARE(QString(PictureFormats::forSavedName(name).suffix), saved);
}

void TestPictureFormats::textsListTheFormats()
{
    // The dialog opens on its default, the bitmap, and adds it to a name
    // typed without a suffix.
    QCOMPARE(PictureFormats::dialogFilter(), QStringLiteral("Bitmaps (*.bmp);;Obrázky PNG (*.png)"));
    QCOMPARE(QString(PictureFormats::dialogDefault().suffix), QStringLiteral("bmp"));
    QCOMPARE(PictureFormats::suffixList(QStringLiteral("nebo")), QStringLiteral(".png nebo .bmp"));
    QCOMPARE(PictureFormats::suffixList(QStringLiteral("or")), QStringLiteral(".png or .bmp"));
    for (const PictureFormat &format : PictureFormats::all())
        QCOMPARE(PictureFormats::bySuffix(QStringLiteral("picture.") + format.suffix), &format);
}

// A bitmap of 4 bytes a pixel and 54 bytes of headers must stay within
// 4 GiB - 1: 65535 x 16384 is 4,294,901,814 bytes, a row more is 4,295,163,954.
void TestPictureFormats::sizesEachFormatTakes_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("refused");

    QTest::newRow("bitmap at 4 GiB") << "bmp" << 65535 << 16384 << false;
    QTest::newRow("bitmap a row over 4 GiB") << "bmp" << 65535 << 16385 << true;
    QTest::newRow("bitmap of 32768 square") << "bmp" << 32768 << 32768 << true;
    QTest::newRow("png at the largest size") << "png" << 65535 << 65535 << false;
}

void TestPictureFormats::sizesEachFormatTakes()
{
    QFETCH(QString, suffix);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, refused);

    const PictureFormat *format = PictureFormats::bySuffix(QStringLiteral("picture.") + suffix);
    QVERIFY(format);
    const auto refusal = format->sizeRefusal(width, height);
    QCOMPARE(refusal.has_value(), refused);
    if (refused)
        QCOMPARE(*refusal, QStringLiteral("Picture too large for a bitmap file"));
}

// The size is refused before the name is looked at, as --render does: a
// name that could not be written either gets the size's reason, and nothing
// is made beside it.
void TestPictureFormats::refusedSizeComesFirst()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("big.bmp"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("big.bmp")));

    QString message;
    try {
        PictureFileWriter writer(fileName, PictureFormats::forSavedName(fileName), 65535, 16385);
    } catch (const Error &error) {
        message = QString::fromStdString(error.message());
    }
    QCOMPARE(message, QStringLiteral("Picture too large for a bitmap file"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("big.bmp")});
}

// The window saves its picture at once, --render streams it band by band:
// both write the same bytes, which a common reader sees as the picture (and
// which, for a bitmap, are BmpWriter's).
// An odd width pads the image's lines but not the rows of the sink.
void TestPictureFormats::wholePictureIsTheStreamedFile_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("bitmap 600") << "bmp" << 600 << 600;
    QTest::newRow("bitmap 5 wide") << "bmp" << 5 << 7;
    QTest::newRow("png 600") << "png" << 600 << 600;
    QTest::newRow("png 5 wide") << "png" << 5 << 7;
}

void TestPictureFormats::wholePictureIsTheStreamedFile()
{
    QFETCH(QString, suffix);
    QFETCH(int, width);
    QFETCH(int, height);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage picture = pattern(width, height);
    const QString whole = dir.filePath(QStringLiteral("whole.") + suffix);
    const QString streamed = dir.filePath(QStringLiteral("streamed.") + suffix);
    const PictureFormat &format = *PictureFormats::bySuffix(whole);
    PictureFileWriter::save(picture, whole, format);

    // Bands of 1, 2 and the rest of the rows, as a render's bands of
    // uneven height.
    const std::vector<std::uint8_t> rgb = rgbRows(picture);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    PictureFileWriter writer(streamed, format, width, height);
    for (int first = 0, rows = 1; first < height; first += rows, rows = first == 1 ? 2 : height - first)
        writer.writeRows(first, rows, rgb.data() + static_cast<std::size_t>(first) * rowBytes);
    writer.finish();

    const QByteArray bytes = contents(whole);
    QCOMPARE(bytes, contents(streamed));
    QCOMPARE(QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32), picture);
    if (suffix == QStringLiteral("bmp"))
        QCOMPARE(bytes, BmpWriter::encode(picture));
}

QTEST_GUILESS_MAIN(TestPictureFormats)
#include "tst_pictureformats.moc"
