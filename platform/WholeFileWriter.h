#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Replaces a file by new content only once all of it is written: the bytes
// go to a temporary file beside it, which is renamed over the old file
// (keeping its permissions). A failure leaves the old file as it was and
// no temporary file behind.
class WholeFileWriter {
public:
    // Empty on success, otherwise the system's reason.
    static std::optional<QString> write(const QString &fileName, const QByteArray &bytes);
};
