#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files the user names may be anything: a FIFO or a terminal blocks open()
// or read() for good, /dev/zero never ends, a huge file fills the memory.
// So only regular files (after following symbolic links) are opened, and
// then without blocking and only up to a bound; everything else is refused
// with a reason the user can read.
class RegularFile {
public:
    struct Contents {
        enum class Status { Read, Missing, Refused };
        Status status = Status::Missing;
        QByteArray bytes;
        // Why it was refused or is missing: the system's text, or one of
        // the two below.
        QString reason;
        bool tooLarge = false;
    };

    // The whole file when it is a regular file of at most limit bytes. A
    // name that leads nowhere (no such file or folder, a dangling link) is
    // Missing, with the system's reason. Anything else that is not a
    // regular file is never opened.
    static Contents read(const QString &fileName, qint64 limit);

    // Empty when fileName does not exist or is a regular file that may be
    // written; otherwise why it must not be replaced.
    static std::optional<QString> checkReplaceable(const QString &fileName);

    static QString tooLargeReason();
    static QString notRegularReason();
};
