#include "WholeFileWriter.h"

#include "RegularFile.h"

#include <QSaveFile>

std::optional<QString> WholeFileWriter::write(const QString &fileName, const QByteArray &bytes)
{
    if (auto refused = RegularFile::checkReplaceable(fileName))
        return refused;
    QSaveFile file(fileName);
    // Unbuffered, so that a short write (a full disk, a size limit) shows
    // here instead of vanishing in the final flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // A short write carries no reason; writing the rest again yields it.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return file.errorString();
        done += written;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
