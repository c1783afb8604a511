/*
 * Builds one kind of awkward entry at a path, and describes what stands at a path as a string, so
 * that descriptions from before and after a save can be compared. The kind is matched by its name,
 * and an unknown one gives false, as a failed call does. Nothing clears the path first, so the
 * FIFO, link and folder kinds fail where an entry already stands.
 */
#include "HostileFiles.h"

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>
#include <unistd.h>

const QByteArray kHostileValidFile = "[window]\nr=2\n";

namespace {
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

bool makeHostile(const QString &kind, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (kind == "empty")
        return QFile(path).open(QIODevice::WriteOnly);
    if (kind == "binary garbage") {
        QByteArray bytes;
        // 151 is odd, so each run of 256 bytes holds every byte value once, and the same bytes
        // come on each call: 7, 158, 53 and so on.
        for (int i = 0; i < 4096; ++i)
            bytes += char((i * 151 + 7) % 256);
        return writeBytes(path, bytes);
    }
    if (kind == "UTF-16 with BOM") {
        return writeBytes(
            path, QByteArray("\xFF\xFE") +
                      QByteArray::fromRawData(reinterpret_cast<const char *>(u"[window]\r\nr=2\r\n"), 28));
    }
    if (kind == "CR line ends") {
        return writeBytes(path, "; x\r[window]\rr=2\rg=0\r");
    }
    if (kind == "10 MB single line") {
        return writeBytes(path, "[window]r=" + QByteArray(10'000'000, '7'));
    }
    if (kind == "NUL in value") {
        // The length is spelled out because the array would otherwise end at the NUL: 9 bytes for
        // the section line and 7 for the rest.
        return writeBytes(path, QByteArray("[window]\nr=0\0 1\n", 16));
    }
    if (kind == "NUL in coordinate")
        return writeBytes(path, QByteArray("[window]\ntopleft.rel=0\0\n", 24));
    if (kind == "at the bound" || kind == "over the bound") {
        // The 13 valid bytes, the spaces and one line end add up to exactly kReadLimit; the other
        // kind is one byte longer.
        QByteArray bytes =
            kHostileValidFile + QByteArray(IniFile::kReadLimit - kHostileValidFile.size() - 1, ' ') + '\n';
        if (kind == "over the bound")
            bytes += '\n';
        return writeBytes(path, bytes);
    }
    if (kind == "FIFO")
        return mkfifo(native.constData(), 0644) == 0;
    if (kind == "link to /dev/zero")
        return symlink("/dev/zero", native.constData()) == 0;
    if (kind == "folder")
        return QDir().mkdir(path);
    if (kind == "dangling link")
        return symlink("target.pos", native.constData()) == 0;
    if (kind == "no read permission") {
        if (!writeBytes(path, kHostileValidFile))
            return false;
        return QFile::setPermissions(path, QFileDevice::WriteOwner);
    }
    return false;
}

QString entryState(const QString &path)
{
    struct stat info {};
    // lstat looks at a link itself, where stat would follow it and find a dangling one missing.
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "missing";
    if (S_ISLNK(info.st_mode))
        return "link to " + QFileInfo(path).symLinkTarget();
    // Answered before the open below, which would block on a FIFO that has no writer.
    if (S_ISFIFO(info.st_mode))
        return "FIFO";
    if (S_ISDIR(info.st_mode))
        return "folder";
    if (!(info.st_mode & S_IRUSR))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    return QString("file of %1 bytes, hash %2").arg(bytes.size()).arg(qHash(bytes));
}
