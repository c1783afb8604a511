#include "Errors.h"
#include "FileSizeLimit.h"
#include "IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {
QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void putFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

bool runningAsRoot()
{
    return geteuid() == 0;
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void savesNewFileAndReadsItBack();
    void missingFileGivesDefaultsAndIsNotCreated();
    void readingOnlyLeavesFileUntouched();
    void saveKeepsRestOfFileAndPermissions();
    void failedSaveLeavesPreviousFile_data();
    void failedSaveLeavesPreviousFile();
    void unreadableFileThrows_data();
    void unreadableFileThrows();
};

void TestIniFile::savesNewFileAndReadsItBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("view.pos");

    IniFile file(fileName);
    file.writeString("window", "topleft.img", QStringLiteral("0,5 žluťoučký"));
    file.writeString("window", "iter", "30");
    file.updateFile();
    QCOMPARE(fileBytes(fileName),
             QByteArray("[window]\ntopleft.img=0,5 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD\niter=30\n"));

    const IniFile reread(fileName);
    QCOMPARE(reread.readString("window", "topleft.img", "DEF"), QStringLiteral("0,5 žluťoučký"));
    QCOMPARE(reread.readString("Window", "ITER", "DEF"), QStringLiteral("30"));
    QCOMPARE(reread.readString("window", "r", "DEF"), QStringLiteral("DEF"));
}

void TestIniFile::missingFileGivesDefaultsAndIsNotCreated()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("missing.pos");

    IniFile file(fileName);
    QCOMPARE(file.readString("window", "r", "1"), QStringLiteral("1"));
    file.updateFile();
    QVERIFY(!QFileInfo::exists(fileName));
}

void TestIniFile::readingOnlyLeavesFileUntouched()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("view.pos");
    putFile(fileName, "[window]\r\nr=1");
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'000'000'000);
    {
        QFile setter(fileName);
        QVERIFY(setter.open(QIODevice::ReadWrite));
        QVERIFY(setter.setFileTime(old, QFileDevice::FileModificationTime));
    }

    IniFile file(fileName);
    QCOMPARE(file.readString("window", "r", "DEF"), QStringLiteral("1"));
    file.updateFile();
    QCOMPARE(QFileInfo(fileName).lastModified(), old);
    QCOMPARE(fileBytes(fileName), QByteArray("[window]\r\nr=1"));
}

void TestIniFile::saveKeepsRestOfFileAndPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("view.pos");
    putFile(fileName, "; mine \xE8\r\n[window]\r\nr=1\r\n\r\n[other]\r\nr=5\r\n");
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(fileName, permissions));

    IniFile file(fileName);
    file.writeString("window", "r", "2");
    file.writeString("window", "g", "3");
    file.updateFile();
    QCOMPARE(fileBytes(fileName),
             QByteArray("; mine \xE8\r\n[window]\r\nr=2\r\ng=3\r\n\r\n[other]\r\nr=5\r\n"));
    // What the current user may do is derived, not stored.
    const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    QCOMPARE(QFile::permissions(fileName) & ~userBits, permissions);
}

void TestIniFile::failedSaveLeavesPreviousFile_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("file size limit") << "file size limit";
    QTest::newRow("read-only folder") << "read-only folder";
    QTest::newRow("read-only file") << "read-only file";
    QTest::newRow("folder missing") << "folder missing";
    QTest::newRow("folder is a file") << "folder is a file";
}

void TestIniFile::failedSaveLeavesPreviousFile()
{
    QFETCH(QString, obstacle);
    const bool needsPermissions = obstacle.startsWith("read-only");
    if (needsPermissions && runningAsRoot())
        QSKIP("Permissions do not stop root");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString fileName = dir.filePath("view.pos");
    const QByteArray previous = "; kept\n[window]\nr=1\ng=2\n";
    putFile(fileName, previous);
    if (obstacle == "folder missing")
        fileName = dir.filePath("gone/view.pos");
    else if (obstacle == "folder is a file")
        fileName = dir.filePath("view.pos/view.pos");

    IniFile file(fileName);
    // Big enough to go over the size limit, and so that a partial write
    // would show.
    file.writeString("window", "r", QString(100'000, 'x'));
    file.writeString("window", "b", "3");

    QString message;
    {
        std::optional<FileSizeLimit> limit;
        if (obstacle == "file size limit")
            limit.emplace(4096);
        if (obstacle == "read-only folder")
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        if (obstacle == "read-only file")
            QVERIFY(QFile::setPermissions(dir.filePath("view.pos"), QFileDevice::ReadOwner));
        try {
            file.updateFile();
        } catch (const IniFileError &error) {
            message = QString::fromStdString(error.what());
        }
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QCOMPARE(message, "Unable to write to " + fileName);
    QCOMPARE(fileBytes(dir.filePath("view.pos")), previous);
    // No temporary file left behind either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"view.pos"});
}

void TestIniFile::unreadableFileThrows_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("folder") << true;
    QTest::newRow("no read permission") << false;
}

void TestIniFile::unreadableFileThrows()
{
    QFETCH(bool, folder);
    if (!folder && runningAsRoot())
        QSKIP("Permissions do not stop root");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("view.pos");
    if (folder) {
        QVERIFY(QDir(dir.path()).mkdir("view.pos"));
    } else {
        putFile(fileName, "[window]\nr=1\n");
        QVERIFY(QFile::setPermissions(fileName, QFileDevice::WriteOwner));
    }

    QString message;
    try {
        IniFile file(fileName);
    } catch (const IniFileError &error) {
        message = QString::fromStdString(error.what());
    }
    const QString prefix =
        "Cannot open file \"" + QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()) + "\". ";
    QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
