#include "PictureFileWriter.h"

#include "FileErrorMessage.h"
#include "RegularFile.h"

#include "base/Errors.h"

#include <QSaveFile>

#include <cstring>
#include <vector>

void PictureFileWriter::save(const QImage &source, const QString &fileName, const PictureFormat &format)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int width = image.width(), height = image.height();
    PictureFileWriter writer(fileName, format, width, height);
    // One band of the whole picture: the image's lines are padded to 4 bytes,
    // the sink's rows are not.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> rgb(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(rgb.data() + static_cast<std::size_t>(y) * rowBytes, image.constScanLine(y), rowBytes);
    if (height > 0)
        writer.writeRows(0, height, rgb.data());
    writer.finish();
}

PictureFileWriter::PictureFileWriter(const QString &fileName, const PictureFormat &format, int width,
                                     int height)
    : m_fileName(fileName)
{
    if (const auto refusal = format.sizeRefusal(width, height))
        throw Error(refusal->toStdString());
    if (const auto refused = RegularFile::checkReplaceable(fileName))
        fail(*refused);
    m_file = std::make_unique<QSaveFile>(fileName);
    // Unbuffered: a write cut short (a full disk, a size limit) must show
    // at that write. A buffered one can fail only in commit's last flush,
    // which commit does not count as failing, and would replace the file
    // with the part written.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_file->errorString());
    m_encoder = format.encoder(*m_file, width, height);
    if (!m_encoder->start())
        failEncoding();
}

// The temporary file goes with the QSaveFile when it was not committed.
PictureFileWriter::~PictureFileWriter() = default;

void PictureFileWriter::fail(const QString &reason) const
{
    throw FileCreateError(fileErrorMessage(FileFailure::Create, m_fileName, reason));
}

// The file's reason when writing failed, otherwise the encoder's.
void PictureFileWriter::failEncoding() const
{
    const QString encoderReason = m_encoder->ownFailure();
    fail(m_file->error() != QFileDevice::NoError || encoderReason.isEmpty() ? m_file->errorString()
                                                                            : encoderReason);
}

void PictureFileWriter::writeRows(int firstRow, int rows, const std::uint8_t *rgb)
{
    if (!m_encoder->writeRows(firstRow, rows, rgb))
        failEncoding();
}

void PictureFileWriter::finish()
{
    if (!m_encoder->finish())
        failEncoding();
    if (!m_file->commit())
        fail(m_file->errorString());
}
