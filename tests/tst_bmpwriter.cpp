/*
 * Checks that pictures saved by BmpWriter are standard uncompressed bitmaps, that a save over an
 * existing file keeps its permissions, and that a failed save leaves the folder as it was. A
 * generated picture is saved into a temporary folder, read back as raw bytes and taken apart by a
 * small decoder here, so the writer is not checked against itself. The failing cases put an
 * obstacle in the way or limit the file size, then check the message of the FileCreateError and
 * what the folder holds afterwards. Each test makes its own temporary folder, so their order does
 * not matter.
 */
#include "BmpWriter.h"
#include "FileSizeLimit.h"
#include "RegularFile.h"
#include "base/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Depth = BmpWriter::BitsPerPixel;

// Every pixel different from its neighbours, all channels in use, and the
// extremes 0 and 255 present, so a swapped channel or row shows.
QImage pattern(int width, int height)
{
    // qRgb keeps the low eight bits of each argument, so the green term may grow past 255: x = 0
    // and y = 20 give 260, stored as 4. Pixel (0, 0) has red 0, green 0 and blue 255.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 13) ^ (x & 255), (x * y + 255) & 255));
    return image;
}

// Reads size bytes, at most 4, as a little-endian number by starting at the highest byte and
// shifting: 36 00 00 00 gives 0x36, which is 54. The caller must have checked that at + size lies
// inside the array.
quint32 readLe(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    // char may be signed; without the cast a byte such as 0xff would widen to 0xffffffff and
    // overwrite the higher bytes already collected.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<quint8>(bytes[at + i]);
    return value;
}

// A reading of the file that relies on nothing but the BMP layout itself.
struct DecodedBmp {
    QString problem; // empty when the file is a well-formed bitmap of this kind
    int bitsPerPixel = 0;
    QImage image;
};

// Checks the headers field by field and gives up at the first mismatch, with the reason in
// problem. The order matters: the length is tested before any field is read, and the pixel data
// size is matched before the loops index the bytes.
DecodedBmp decode(const QByteArray &bytes)
{
    DecodedBmp result;
    auto fail = [&](const QString &problem) {
        result.problem = problem;
        return result;
    };
    if (bytes.size() < 54 || bytes.left(2) != "BM")
        return fail(QStringLiteral("no BM file header"));
    if (readLe(bytes, 2, 4) != static_cast<quint32>(bytes.size()))
        return fail(QStringLiteral("file size field %1, file %2").arg(readLe(bytes, 2, 4)).arg(bytes.size()));
    if (readLe(bytes, 6, 4) != 0 || readLe(bytes, 10, 4) != 54 || readLe(bytes, 14, 4) != 40)
        return fail(QStringLiteral("reserved, pixel offset or info header size wrong"));
    // Read as signed, so that a top-down bitmap, which stores a negative height, is refused below
    // instead of passing as a huge one.
    const qint32 width = static_cast<qint32>(readLe(bytes, 18, 4));
    const qint32 height = static_cast<qint32>(readLe(bytes, 22, 4)); // positive: bottom-up
    const quint32 bits = readLe(bytes, 28, 2);
    if (width < 0 || height < 0 || readLe(bytes, 26, 2) != 1 || (bits != 24 && bits != 32))
        return fail(QStringLiteral("size %1 × %2, %3 bits per pixel").arg(width).arg(height).arg(bits));
    if (readLe(bytes, 30, 4) != 0 || readLe(bytes, 46, 4) != 0)
        return fail(QStringLiteral("compressed or with a colour table"));
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) /
    // 4 * 4 = 16. At 32 bits a row is already a multiple, and the padding loop below does not run.
    const qsizetype rowBytes = (width * static_cast<qsizetype>(bits / 8) + 3) / 4 * 4;
    if (readLe(bytes, 34, 4) != rowBytes * height || bytes.size() != 54 + rowBytes * height)
        return fail(
            QStringLiteral("pixel data size does not match %1 rows of %2 bytes").arg(height).arg(rowBytes));
    result.bitsPerPixel = static_cast<int>(bits);
    result.image = QImage(width, height, QImage::Format_RGB32);
    for (qint32 row = 0; row < height; ++row) {
        const qsizetype start = 54 + row * rowBytes;
        for (qint32 x = 0; x < width; ++x) {
            const qsizetype at = start + x * static_cast<qsizetype>(bits / 8);
            if (bits == 32 && bytes[at + 3] != 0)
                return fail(QStringLiteral("reserved byte set at row %1, column %2").arg(row).arg(x));
            // Row 0 of the file is the bottom row of the picture, and a pixel's bytes are stored
            // blue, green, red, hence the flipped y and the offsets counted down from 2.
            result.image.setPixel(x, height - 1 - row,
                                  qRgb(static_cast<quint8>(bytes[at + 2]), static_cast<quint8>(bytes[at + 1]),
                                       static_cast<quint8>(bytes[at])));
        }
        for (qsizetype pad = start + width * static_cast<qsizetype>(bits / 8); pad < start + rowBytes; ++pad)
            if (bytes[pad] != 0)
                return fail(QStringLiteral("padding not zero in row %1").arg(row));
    }
    return result;
}

// An unreadable file gives a text that is no bitmap, so it cannot be confused with an empty file,
// and decode() reports it as having no header.
QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool putFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestBmpWriter : public QObject {
    Q_OBJECT

private slots:
    void writesStandardBitmap_data();
    void writesStandardBitmap();
    void replacesExistingFileKeepingPermissions();
    void unwritablePlaceNamesFileAndReason_data();
    void unwritablePlaceNamesFileAndReason();
    void failedWriteLeavesPreviousPicture();
};

void TestBmpWriter::writesStandardBitmap_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("format");
    QTest::addColumn<qint64>("fileSize");

    QTest::newRow("picture at 32 bits") << 32 << 600 << 600 << int(QImage::Format_RGB32) << qint64(1440054);
    QTest::newRow("picture at 24 bits") << 24 << 600 << 600 << int(QImage::Format_RGB32) << qint64(1080054);
    // 5 pixels of 3 bytes make 15, padded to 16.
    QTest::newRow("24-bit rows padded") << 24 << 5 << 3 << int(QImage::Format_RGB32) << qint64(54 + 3 * 16);
    QTest::newRow("other source format") << 32 << 3 << 2 << int(QImage::Format_RGB888) << qint64(54 + 2 * 12);
    // Without pixels only the headers remain: 14 + 40 = 54 bytes.
    QTest::newRow("empty picture") << 32 << 0 << 0 << int(QImage::Format_RGB32) << qint64(54);
}

void TestBmpWriter::writesStandardBitmap()
{
    QFETCH(int, depth);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, format);
    QFETCH(qint64, fileSize);

    const QImage source = pattern(width, height).convertToFormat(static_cast<QImage::Format>(format));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    BmpWriter::save(source, path, static_cast<Depth>(depth));

    const QByteArray bytes = fileBytes(path);
    QCOMPARE(bytes.size(), fileSize);
    const DecodedBmp decoded = decode(bytes);
    // Compared first, so that a malformed file is reported by its reason rather than as a
    // differing picture.
    QCOMPARE(decoded.problem, QString());
    QCOMPARE(decoded.bitsPerPixel, depth);
    QCOMPARE(decoded.image.size(), QSize(width, height));
    QCOMPARE(decoded.image, source.convertToFormat(QImage::Format_RGB32));
    if (width > 0) // and a common reader sees the same picture
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), decoded.image);
}

void TestBmpWriter::replacesExistingFileKeepingPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    QVERIFY(putFile(path, "previous picture"));
    // Mode 0640. A new file under the common umask 022 gets 0644, so a replacement that did not
    // carry the old permissions over would show.
    const QFile::Permissions unusual = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path, unusual));

    const QImage source = pattern(600, 600);
    BmpWriter::save(source, path);

    QCOMPARE(decode(fileBytes(path)).image, source);
    // QFile also reports the rights of the current user, as the User flags; they are masked out
    // because unusual is given in Owner and Group flags only.
    QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), unusual);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("picture.bmp")});
}

void TestBmpWriter::unwritablePlaceNamesFileAndReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("reason");

    // Relative names, so the message has to give the full one. The reason
    // is the system's, in the user's language, and never repeats the name.
    QTest::newRow("missing folder") << QStringLiteral("missing/picture.bmp") << QString()
                                    << qt_error_string(ENOENT);
    QTest::newRow("folder is a file")
        << QStringLiteral("plain/picture.bmp") << QString() << qt_error_string(ENOTDIR);
    QTest::newRow("picture is a folder")
        << QStringLiteral("picture.bmp") << QStringLiteral("folder") << qt_error_string(EISDIR);
    QTest::newRow("picture is a FIFO")
        << QStringLiteral("picture.bmp") << QStringLiteral("FIFO") << RegularFile::notRegularReason();
    QTest::newRow("picture is a link to a device")
        << QStringLiteral("picture.bmp") << QStringLiteral("link to /dev/null")
        << RegularFile::notRegularReason();
    QTest::newRow("read-only picture")
        << QStringLiteral("picture.bmp") << QStringLiteral("read-only file") << qt_error_string(EACCES);
    QTest::newRow("read-only folder")
        << QStringLiteral("picture.bmp") << QStringLiteral("read-only folder") << qt_error_string(EACCES);
}

void TestBmpWriter::unwritablePlaceNamesFileAndReason()
{
    QFETCH(QString, name);
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);
    // Root passes the permission checks, so the save would succeed and the expected message would
    // not come.
    if (obstacle.startsWith(QStringLiteral("read-only")) && geteuid() == 0)
        QSKIP("Permissions do not stop root");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(putFile(dir.filePath(QStringLiteral("plain")), "a file, not a folder"));
    const QString target = dir.filePath(name);
    const QByteArray native = QFile::encodeName(target);
    // What the folder must hold after the failed save: the plain file, and the obstacle if one is
    // placed.
    QStringList entries{QStringLiteral("plain")};
    if (!obstacle.isEmpty())
        entries.append(name);
    if (obstacle == QStringLiteral("folder"))
        QVERIFY(QDir(dir.path()).mkdir(name));
    else if (obstacle == QStringLiteral("FIFO"))
        QCOMPARE(mkfifo(native.constData(), 0644), 0);
    else if (obstacle == QStringLiteral("link to /dev/null"))
        QCOMPARE(symlink("/dev/null", native.constData()), 0);
    else if (obstacle == QStringLiteral("read-only file"))
        QVERIFY(putFile(target, "old") && QFile::setPermissions(target, QFile::ReadOwner));
    else if (obstacle == QStringLiteral("read-only folder"))
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    if (obstacle == QStringLiteral("read-only folder"))
        entries.removeLast();
    // entryList() sorts by name, which puts picture.bmp before plain.
    entries.sort();
    const QString previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));

    QString message;
    try {
        BmpWriter::save(pattern(4, 4), name);
    } catch (const FileCreateError &error) {
        message = QString::fromUtf8(error.what());
    }
    // Undone before the first check, since a failing QCOMPARE returns at once. The folder also
    // needs its write permission back for QTemporaryDir to remove it.
    QDir::setCurrent(previousCurrent);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". %2").arg(target, reason));
    // QDir::System is needed to have the FIFO listed.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
        entries);
    if (obstacle == QStringLiteral("read-only file"))
        QCOMPARE(fileBytes(target), QByteArray("old"));
}

void TestBmpWriter::failedWriteLeavesPreviousPicture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    const QByteArray previous = BmpWriter::encode(pattern(8, 8));
    QVERIFY(putFile(path, previous));

    QString message;
    {
        // 64 KiB is far below the 1080054 bytes that 600 x 600 pixels take even at 24 bits, so the
        // new picture cannot be written whole. The limit ends with the block, before the results
        // are checked.
        const FileSizeLimit limit(64 * 1024);
        try {
            BmpWriter::save(pattern(600, 600), path);
        } catch (const FileCreateError &error) {
            message = QString::fromUtf8(error.what());
        }
    }

    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". File too large").arg(path));
    QCOMPARE(fileBytes(path), previous);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("picture.bmp")});
}

QTEST_GUILESS_MAIN(TestBmpWriter)
#include "tst_bmpwriter.moc"
