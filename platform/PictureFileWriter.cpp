#include "PictureFileWriter.h"

#include "BmpWriter.h"
#include "FileErrorMessage.h"
#include "PngRowEncoder.h"
#include "RegularFile.h"
#include "WholeFileWriter.h"

#include "base/Errors.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {
constexpr auto kBmpDepth = BmpWriter::BitsPerPixel::Bits32;
} // namespace

std::optional<PictureFileWriter::Format> PictureFileWriter::formatOf(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0)
        return Format::Png;
    if (suffix.compare(QStringLiteral("bmp"), Qt::CaseInsensitive) == 0)
        return Format::Bmp;
    return std::nullopt;
}

bool PictureFileWriter::bmpFits(int width, int height)
{
    try {
        BmpWriter::headers(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), kBmpDepth);
        return true;
    } catch (const Error &) {
        return false;
    }
}

void PictureFileWriter::savePng(const QImage &source, const QString &fileName)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    PictureFileWriter writer(fileName, Format::Png, image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        writer.writeRows(y, 1, image.constScanLine(y));
    writer.finish();
}

PictureFileWriter::PictureFileWriter(const QString &fileName, Format format, int width, int height)
    : m_fileName(fileName), m_format(format), m_width(width), m_height(height)
{
    QByteArray bmpHeaders;
    if (format == Format::Bmp)
        bmpHeaders = BmpWriter::headers(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                                        kBmpDepth);
    if (const auto refused = RegularFile::checkReplaceable(fileName))
        fail(*refused);
    m_file = std::make_unique<QSaveFile>(fileName);
    // Unbuffered: a write cut short (a full disk, a size limit) must show
    // at that write. A buffered one can fail only in commit's last flush,
    // which commit does not count as failing, and would replace the file
    // with the part written.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(m_file->errorString());
    if (format == Format::Png) {
        m_png = std::make_unique<PngRowEncoder>(
            width, height, [this](const std::uint8_t *bytes, std::size_t size) {
                return WholeFileWriter::writeAll(*m_file, reinterpret_cast<const char *>(bytes),
                                                 static_cast<qint64>(size));
            });
    } else if (!WholeFileWriter::writeAll(*m_file, bmpHeaders.constData(), bmpHeaders.size())) {
        fail(m_file->errorString());
    }
    m_bmpHeaderBytes = bmpHeaders.size();
}

// The temporary file goes with the QSaveFile when it was not committed.
PictureFileWriter::~PictureFileWriter() = default;

void PictureFileWriter::fail(const QString &reason) const
{
    throw FileCreateError(fileErrorMessage(FileFailure::Create, m_fileName, reason));
}

// The file's reason when writing failed, otherwise libpng's.
void PictureFileWriter::failPng() const
{
    fail(m_file->error() != QFileDevice::NoError ? m_file->errorString()
                                                 : QString::fromStdString(m_png->error()));
}

void PictureFileWriter::writeRows(int firstRow, int rows, const std::uint8_t *rgb)
{
    const std::size_t rgbRowBytes = static_cast<std::size_t>(m_width) * 3;
    if (m_format == Format::Png) {
        if (!m_png->writeRows(rgb, rows))
            failPng();
        return;
    }
    // Rows firstRow .. firstRow + rows - 1 lie in the file bottom-up, one
    // after the other from the last of them.
    const qint64 lineBytes =
        static_cast<qint64>(BmpWriter::rowBytes(static_cast<std::uint64_t>(m_width), kBmpDepth));
    m_bmpBand.resize(static_cast<qsizetype>(lineBytes * rows));
    for (int r = 0; r < rows; ++r)
        BmpWriter::encodeRow(rgb + static_cast<std::size_t>(r) * rgbRowBytes,
                             static_cast<std::uint64_t>(m_width), kBmpDepth,
                             m_bmpBand.data() + static_cast<qsizetype>(rows - 1 - r) * lineBytes);
    const qint64 at = m_bmpHeaderBytes + static_cast<qint64>(m_height - firstRow - rows) * lineBytes;
    if (!m_file->seek(at) || !WholeFileWriter::writeAll(*m_file, m_bmpBand.constData(), m_bmpBand.size()))
        fail(m_file->errorString());
}

void PictureFileWriter::finish()
{
    if (m_png && !m_png->finish())
        failPng();
    if (!m_file->commit())
        fail(m_file->errorString());
}
