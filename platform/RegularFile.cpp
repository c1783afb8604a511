#include "RegularFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kReadChunk = 64 * 1024;

// Closes the descriptor however the function is left.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A folder has a system text of its own; other kinds do not.
QString reasonForKind(mode_t mode)
{
    return S_ISDIR(mode) ? qt_error_string(EISDIR) : RegularFile::notRegularReason();
}

// Opens without waiting (O_NONBLOCK: a FIFO opens at once, a lease does not
// hold us up) and checks again what was opened, as the name may have been
// replaced since it was looked at.
int openRegular(const QByteArray &path, int flags, QString *reason)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        *reason = qt_error_string(errno);
        return -1;
    }
    // Opening a device can have effects of its own, so it is not even tried.
    if (!S_ISREG(info.st_mode)) {
        *reason = reasonForKind(info.st_mode);
        return -1;
    }
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *reason = qt_error_string(errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *reason = reasonForKind(info.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

QString RegularFile::tooLargeReason()
{
    return QStringLiteral("Soubor je příliš velký.");
}

QString RegularFile::notRegularReason()
{
    return QStringLiteral("Není to obyčejný soubor.");
}

RegularFile::Contents RegularFile::read(const QString &fileName, qint64 limit)
{
    Contents contents;
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        contents.status = Contents::Status::Missing;
        contents.reason = qt_error_string(errno);
        return contents;
    }
    contents.status = Contents::Status::Refused;
    const Descriptor fd(openRegular(path, O_RDONLY, &contents.reason));
    if (fd.get() < 0)
        return contents;
    auto refuseTooLarge = [&] {
        contents.reason = tooLargeReason();
        contents.tooLarge = true;
        contents.bytes.clear();
        return contents;
    };
    if (::fstat(fd.get(), &info) != 0) {
        contents.reason = qt_error_string(errno);
        return contents;
    }
    if (info.st_size > limit)
        return refuseTooLarge();

    // The size is only a hint (files in /proc say 0); what counts is what
    // read() gives, up to one byte past the bound.
    QByteArray bytes;
    for (;;) {
        const qint64 room = qMin(kReadChunk, limit + 1 - bytes.size());
        if (room <= 0)
            return refuseTooLarge();
        const qsizetype done = bytes.size();
        bytes.resize(done + room);
        const ssize_t got = ::read(fd.get(), bytes.data() + done, static_cast<size_t>(room));
        if (got < 0 && errno == EINTR) {
            bytes.resize(done);
            continue;
        }
        if (got < 0) {
            contents.reason = qt_error_string(errno);
            return contents;
        }
        bytes.resize(done + got);
        if (got == 0)
            break;
    }
    contents.status = Contents::Status::Read;
    contents.bytes = std::move(bytes);
    contents.reason.clear();
    return contents;
}

std::optional<QString> RegularFile::checkReplaceable(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info {};
    // What does not exist yet is the writer's to create, or to report.
    if (::stat(path.constData(), &info) != 0)
        return std::nullopt;
    // Opening for writing without truncating changes nothing, and says
    // whether a user may write the file: the new one replaces it, so the
    // same right is asked for.
    QString reason;
    const Descriptor fd(openRegular(path, O_WRONLY, &reason));
    if (fd.get() < 0)
        return reason;
    return std::nullopt;
}
