#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFileDevice;

// Replaces a file by new content only once all of it is written: the bytes
// go to a temporary file beside it, which is renamed over the old file
// (keeping its permissions). A failure leaves the old file as it was and
// no temporary file behind. Only a regular file that the user may write is
// replaced: a folder, FIFO or device is refused, and so is a read-only file
// (which a rename would otherwise replace without asking).
class WholeFileWriter {
public:
    // Empty on success, otherwise the reason: the system's text, never one
    // that repeats the name.
    static std::optional<QString> write(const QString &fileName, const QByteArray &bytes);

    // Writes all of the bytes to an unbuffered file, or fails with the
    // file's error set: a short write carries no reason, so the rest is
    // written again until it goes or the system names why not.
    static bool writeAll(QFileDevice &file, const char *bytes, qint64 size);
};
