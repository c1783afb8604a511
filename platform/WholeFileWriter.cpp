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
    if (!writeAll(file, bytes.constData(), bytes.size()))
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

bool WholeFileWriter::writeAll(QFileDevice &file, const char *bytes, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const qint64 written = file.write(bytes + done, size - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}
