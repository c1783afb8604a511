/*
 * Checks IniFile against real entries in a temporary folder: opening for reading or for update,
 * changing keys, and saving with updateFile(). A typical test prepares the entry, runs IniFile
 * inside a try block, and then compares both the error text and what is left on disk. The text of
 * a caught IniFileError goes into a string that stays empty when nothing is thrown, so a missing
 * error shows up as a mismatch. The hostile cases use makeHostile() to create entries such as a
 * FIFO or a link to a device, and also measure the time taken. Tests that depend on file
 * permissions are skipped for root.
 */
#include "FileSizeLimit.h"
#include "HostileFiles.h"
#include "IniFile.h"
#include "RegularFile.h"
#include "base/Errors.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Returns a marker text instead of failing here, so that the caller's QCOMPARE shows the problem
// as a mismatch.
QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// QVERIFY and QCOMPARE return from the function they stand in, so this must return void. A failure
// here marks the test as failed, but the caller still goes on.
void putFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Root passes the permission checks that some tests rely on, so for root the expected errors would
// not come.
bool runningAsRoot()
{
    return geteuid() == 0;
}

// Time in milliseconds allowed for handling one hostile entry. It is compared after the calls
// return, so an open that blocked for good would show as a hanging test instead.
constexpr int kPromptMs = 1000;

// Builds the expected error text. The path is made absolute, but links in it are not resolved, so
// a link is reported under its own name.
QString cannotOpen(const QString &path, const QString &reason)
{
    return "Cannot open file \"" + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + "\". " +
           reason;
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void savesNewFileAndReadsItBack();
    void missingFileToUpdateIsEmptyAndNotCreated();
    void missingFileToReadThrows_data();
    void missingFileToReadThrows();
    void readingOnlyLeavesFileUntouched();
    void saveKeepsRestOfFileAndPermissions();
    void failedSaveLeavesPreviousFile_data();
    void failedSaveLeavesPreviousFile();
    void unreadableFileThrows_data();
    void unreadableFileThrows();
    void hostileFileLoads_data();
    void hostileFileLoads();
    void hostileFileSaves_data();
    void hostileFileSaves();
    void lineEndInValueIsRefused();
};

// Text is stored as UTF-8 whatever the locale: "ž" becomes the bytes C5 BE. A second object reads
// the file back, so the values must come from disk and not from the first one's memory.
void TestIniFile::savesNewFileAndReadsItBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("view.pos");

    IniFile file(fileName, IniFile::Access::Update);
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

// Opening for update accepts a missing file and reads defaults from it. Since no key is written,
// updateFile() has nothing to save and must not leave an empty file behind.
void TestIniFile::missingFileToUpdateIsEmptyAndNotCreated()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("missing.pos");

    IniFile file(fileName, IniFile::Access::Update);
    QCOMPARE(file.readString("window", "r", "1"), QStringLiteral("1"));
    file.updateFile();
    QVERIFY(!QFileInfo::exists(fileName));
}

// The numbers are the errno values expected for each name. ENOTDIR comes up when a part of the
// path before the last is an ordinary file.
void TestIniFile::missingFileToReadThrows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("no such file") << "missing.pos" << ENOENT;
    QTest::newRow("dangling link") << "link.pos" << ENOENT;
    QTest::newRow("folder missing") << "gone/view.pos" << ENOENT;
    QTest::newRow("folder is a file") << "file/view.pos" << ENOTDIR;
}

// A position to load that is not there is reported as the system names it,
// however the name leads nowhere; nothing is created.
void TestIniFile::missingFileToReadThrows()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The target is relative and does not exist, which makes the link dangle. symlink() takes
    // bytes in the file system's encoding, hence encodeName().
    QCOMPARE(symlink("nowhere.pos", QFile::encodeName(dir.filePath("link.pos")).constData()), 0);
    putFile(dir.filePath("file"), "[window]\nr=1\n");
    // QDir::System is needed for the list to include the dangling link. The same list is taken
    // again at the end to show that nothing was created or removed.
    const QStringList entries =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const QString fileName = dir.filePath(name);

    QString shown;
    try {
        const IniFile file(fileName);
    } catch (const IniFileError &error) {
        shown = QString::fromStdString(error.what());
    }
    // The reason is the system's own text for the error number, so the comparison holds under any
    // locale.
    QCOMPARE(shown, cannotOpen(fileName, qt_error_string(error)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), entries);
}

void TestIniFile::readingOnlyLeavesFileUntouched()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("view.pos");
    putFile(fileName, "[window]\r\nr=1");
    // A date far in the past, in whole seconds: a rewrite would give the file the current time and
    // be noticed, and a file system with coarse times can still store it exactly.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'000'000'000);
    {
        // The block closes this handle before IniFile opens the file.
        QFile setter(fileName);
        QVERIFY(setter.open(QIODevice::ReadWrite));
        QVERIFY(setter.setFileTime(old, QFileDevice::FileModificationTime));
    }

    IniFile file(fileName);
    QCOMPARE(file.readString("window", "r", "DEF"), QStringLiteral("1"));
    // Nothing was changed, so saving must not touch the file, neither its date nor its missing
    // last line end.
    file.updateFile();
    QCOMPARE(QFileInfo(fileName).lastModified(), old);
    QCOMPARE(fileBytes(fileName), QByteArray("[window]\r\nr=1"));
}

void TestIniFile::saveKeepsRestOfFileAndPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("view.pos");
    // The byte E8 before a CR is not valid UTF-8. Decoding and encoding the whole file would
    // change it, so it shows that lines not written to are kept as bytes.
    putFile(fileName, "; mine \xE8\r\n[window]\r\nr=1\r\n\r\n[other]\r\nr=5\r\n");
    // Differs from what a newly created file commonly gets, so a save that puts a new file in
    // place of the old one has to carry the permissions over.
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(fileName, permissions));

    IniFile file(fileName, IniFile::Access::Update);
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

// The constructor and both writeString() calls stand outside the try block, so each obstacle must
// come to light in updateFile() and nowhere earlier. The existing view.pos must survive in every
// row, also in those where the save goes to another path.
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
    // These two rows only redirect the name: to a folder that does not exist, or to a path that
    // treats the existing file as a folder.
    if (obstacle == "folder missing")
        fileName = dir.filePath("gone/view.pos");
    else if (obstacle == "folder is a file")
        fileName = dir.filePath("view.pos/view.pos");

    IniFile file(fileName, IniFile::Access::Update);
    // Big enough to go over the size limit, and so that a partial write
    // would show.
    file.writeString("window", "r", QString(100'000, 'x'));
    file.writeString("window", "b", "3");

    QString message;
    {
        // Declared in the inner block so that the limit object is gone before the checks below.
        // 4096 bytes are far less than the 100,000 of the value written above.
        std::optional<FileSizeLimit> limit;
        if (obstacle == "file size limit")
            limit.emplace(4096);
        // Without write permission no entry can be created or renamed in the folder. The execute
        // permission stays, as the file could not be reached by name without it.
        if (obstacle == "read-only folder")
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Replacing a file by renaming needs write access to the folder only. This row therefore
        // requires that the file's own missing write permission stops the save as well.
        if (obstacle == "read-only file")
            QVERIFY(QFile::setPermissions(dir.filePath("view.pos"), QFileDevice::ReadOwner));
        try {
            file.updateFile();
        } catch (const IniFileError &error) {
            message = QString::fromStdString(error.what());
        }
        // Runs after an error too, since the catch comes first. The folder must be writable again,
        // or QTemporaryDir could not remove its contents.
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QCOMPARE(message, "Unable to write to " + fileName);
    // Reads the original path and not fileName, which points elsewhere in the two folder rows.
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
    // A folder takes the place of the file in one row; in the other, the file exists but only
    // writing is permitted.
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
    // The reason differs between the rows and is not compared here, but it must not be empty.
    QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
}

// A row sets either the message or the value, and the other stays a null string. The kinds are the
// names that makeHostile() is called with.
void TestIniFile::hostileFileLoads_data()
{
    QTest::addColumn<QString>("kind");
    // Either the error message, or what key r of section window reads as.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("value");

    // Taken from RegularFile, so that rewording a reason there does not break the rows.
    const QString notRegular = RegularFile::notRegularReason();
    const QString tooLarge = RegularFile::tooLargeReason();
    QTest::newRow("empty") << "empty" << QString() << "DEF";
    QTest::newRow("binary garbage") << "binary garbage" << QString() << "DEF";
    QTest::newRow("UTF-16 with BOM") << "UTF-16 with BOM" << QString() << "DEF";
    QTest::newRow("CR line ends") << "CR line ends" << QString() << "2";
    QTest::newRow("10 MB single line") << "10 MB single line" << tooLarge << QString();
    // The length 4 is given because the text holds a NUL after its first character; without it the
    // expected value would be just "0".
    QTest::newRow("NUL in value") << "NUL in value" << QString() << QString::fromUtf8("0\0 1", 4);
    // This row and the next test both sides of the size bound: a file of exactly that size loads,
    // a larger one is refused.
    QTest::newRow("at the bound") << "at the bound" << QString() << "2";
    QTest::newRow("over the bound") << "over the bound" << tooLarge << QString();
    QTest::newRow("FIFO") << "FIFO" << notRegular << QString();
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << notRegular << QString();
    QTest::newRow("folder") << "folder" << qt_error_string(EISDIR) << QString();
    QTest::newRow("dangling link") << "dangling link" << qt_error_string(ENOENT) << QString();
    QTest::newRow("no read permission") << "no read permission" << qt_error_string(EACCES) << QString();
}

void TestIniFile::hostileFileLoads()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, value);
    if (kind == "no read permission" && runningAsRoot())
        QSKIP("Permissions do not stop root (tst_hostilefiles runs this unprivileged)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("hostile.pos");
    QVERIFY(makeHostile(kind, fileName));

    QElapsedTimer timer;
    timer.start();
    // If the constructor throws, read stays null, which equals the null value given in the error
    // rows.
    QString shown, read;
    try {
        const IniFile file(fileName);
        read = file.readString("window", "r", "DEF");
    } catch (const IniFileError &error) {
        shown = QString::fromStdString(error.what());
    }
    QVERIFY2(timer.elapsed() < kPromptMs, qPrintable(QString::number(timer.elapsed()) + " ms"));
    // A null message in the row means that no error may appear, so a load that throws unexpectedly
    // fails here with its text shown.
    QCOMPARE(shown, message.isNull() ? QString() : cannotOpen(fileName, message));
    QCOMPARE(read, value);
}

void TestIniFile::hostileFileSaves_data()
{
    QTest::addColumn<QString>("kind");
    // Which error (the entry must then be as it was), or empty when the
    // save goes through.
    QTest::addColumn<QString>("message");

    // These two texts are only marks that the test compares; hostileFileSaves() turns them into
    // the full message.
    const QString unable = "unable to write";
    const QString tooLarge = "too large";
    QTest::newRow("empty") << "empty" << QString();
    QTest::newRow("binary garbage") << "binary garbage" << QString();
    QTest::newRow("10 MB single line") << "10 MB single line" << tooLarge;
    QTest::newRow("over the bound") << "over the bound" << tooLarge;
    QTest::newRow("FIFO") << "FIFO" << unable;
    QTest::newRow("link to /dev/zero") << "link to /dev/zero" << unable;
    QTest::newRow("folder") << "folder" << unable;
    // Loading this entry is an error, but saving through it works, because an update accepts a
    // target that does not exist yet.
    QTest::newRow("dangling link") << "dangling link" << QString();
    QTest::newRow("no read permission") << "no read permission" << unable;
}

void TestIniFile::hostileFileSaves()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    if (kind == "no read permission" && runningAsRoot())
        QSKIP("Permissions do not stop root (tst_hostilefiles runs this unprivileged)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("hostile.pos");
    QVERIFY(makeHostile(kind, fileName));
    // Recorded before IniFile sees the entry, for comparison after the save.
    const QString before = entryState(fileName);
    // Leaves the file writable but not readable, so the save has to stop because the old contents
    // cannot be read, not because writing is forbidden.
    if (kind == "no read permission")
        QVERIFY(QFile::setPermissions(fileName, QFileDevice::WriteOwner));

    QElapsedTimer timer;
    timer.start();
    QString shown;
    // Opening, changing and saving share one try block, so it does not matter which step reports
    // the error.
    try {
        IniFile file(fileName, IniFile::Access::Update);
        file.writeString("window", "r", "3");
        file.updateFile();
    } catch (const IniFileError &error) {
        shown = QString::fromStdString(error.what());
    }
    QVERIFY2(timer.elapsed() < kPromptMs, qPrintable(QString::number(timer.elapsed()) + " ms"));
    if (message.isEmpty()) {
        QCOMPARE(shown, QString());
        // A link is followed: its target is written, and it stays a link.
        const QString written = kind == "dangling link" ? dir.filePath("target.pos") : fileName;
        // Read back through a new object, which opens the file from disk.
        QCOMPARE(IniFile(written).readString("window", "r", "DEF"), QStringLiteral("3"));
        if (kind == "dangling link")
            QCOMPARE(entryState(fileName), before);
    } else {
        // Too much data is reported as a failure to open, the other obstacles as a failure to
        // write, even where the entry could not be read.
        QCOMPARE(shown, message == "too large" ? cannotOpen(fileName, RegularFile::tooLargeReason())
                                               : "Unable to write to " + fileName);
        QCOMPARE(entryState(fileName), before);
    }
}

void TestIniFile::lineEndInValueIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("view.pos");
    const QByteArray previous = "[window]\r\nr=1\r\n[other]\r\nx=1\r\n";
    putFile(fileName, previous);

    IniFile file(fileName, IniFile::Access::Update);
    // A valid change is pending when the refused one follows. updateFile() is never called, so
    // neither may reach the disk.
    file.writeString("window", "g", "2");
    QString shown;
    try {
        // The error must come from writeString() itself; left until the save, the bad text would
        // already be mixed with valid changes.
        file.writeString("window", "topleft.rel", "-1\r\n[other]");
    } catch (const IniFileError &error) {
        shown = QString::fromStdString(error.what());
    }
    QCOMPARE(shown, "Unable to write to " + fileName);
    QCOMPARE(fileBytes(fileName), previous);
}

// Supplies a main() with a QCoreApplication, so no display is needed. The include below it brings
// in the meta-object code, as the class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
