#include "PictureFormats.h"

#include "BmpWriter.h"
#include "PngRowEncoder.h"
#include "WholeFileWriter.h"

#include "base/Errors.h"

#include <QByteArray>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringList>

namespace {

// A bitmap at 32 bits a pixel, as a true-colour display gives it.
constexpr auto kBmpDepth = BmpWriter::BitsPerPixel::Bits32;

// The rows of a bitmap lie bottom-up: each band is placed where it belongs
// in the file, so the bands may come in any order.
class BmpEncoder : public PictureEncoder {
public:
    BmpEncoder(QFileDevice &file, int width, int height)
        : m_file(file), m_width(width), m_height(height),
          m_lineBytes(static_cast<qint64>(BmpWriter::rowBytes(static_cast<std::uint64_t>(width), kBmpDepth)))
    {
    }

    bool start() override
    {
        const QByteArray headers = BmpWriter::headers(static_cast<std::uint64_t>(m_width),
                                                      static_cast<std::uint64_t>(m_height), kBmpDepth);
        m_headerBytes = headers.size();
        return WholeFileWriter::writeAll(m_file, headers.constData(), headers.size());
    }

    bool writeRows(int firstRow, int rows, const std::uint8_t *rgb) override
    {
        // Rows firstRow .. firstRow + rows - 1 lie in the file one after the
        // other from the last of them.
        const std::size_t rgbRowBytes = static_cast<std::size_t>(m_width) * 3;
        m_band.resize(static_cast<qsizetype>(m_lineBytes * rows));
        for (int r = 0; r < rows; ++r)
            BmpWriter::encodeRow(rgb + static_cast<std::size_t>(r) * rgbRowBytes,
                                 static_cast<std::uint64_t>(m_width), kBmpDepth,
                                 m_band.data() + static_cast<qsizetype>(rows - 1 - r) * m_lineBytes);
        const qint64 at = m_headerBytes + static_cast<qint64>(m_height - firstRow - rows) * m_lineBytes;
        return m_file.seek(at) && WholeFileWriter::writeAll(m_file, m_band.constData(), m_band.size());
    }

private:
    QFileDevice &m_file;
    int m_width;
    int m_height;
    qint64 m_lineBytes;
    qint64 m_headerBytes = 0;
    QByteArray m_band; // a band of rows in the file's order
};

std::optional<QString> bmpSizeRefusal(int width, int height)
{
    try {
        BmpWriter::headers(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), kBmpDepth);
        return std::nullopt;
    } catch (const Error &error) {
        return QString::fromStdString(error.message());
    }
}

// libpng writes the file's start as it is set up; a failure there shows at
// the first rows.
class PngEncoder : public PictureEncoder {
public:
    PngEncoder(QFileDevice &file, int width, int height)
        : m_png(width, height, [&file](const std::uint8_t *bytes, std::size_t size) {
              return WholeFileWriter::writeAll(file, reinterpret_cast<const char *>(bytes),
                                               static_cast<qint64>(size));
          })
    {
    }

    bool writeRows(int, int rows, const std::uint8_t *rgb) override { return m_png.writeRows(rgb, rows); }
    bool finish() override { return m_png.finish(); }
    QString ownFailure() const override { return QString::fromStdString(m_png.error()); }

private:
    PngRowEncoder m_png;
};

// PNG takes any size up to kMaxImageSide a side.
std::optional<QString> anySize(int, int)
{
    return std::nullopt;
}

template <class Encoder> std::unique_ptr<PictureEncoder> make(QFileDevice &file, int width, int height)
{
    return std::make_unique<Encoder>(file, width, height);
}

// In the order the command line names them.
constexpr PictureFormat kFormats[] = {
    {QLatin1StringView("png"), "Obrázky PNG", anySize, make<PngEncoder>},
    {QLatin1StringView("bmp"), "Bitmaps", bmpSizeRefusal, make<BmpEncoder>},
};
constexpr const PictureFormat &kDialogDefault = kFormats[1];

QString suffixPattern(const PictureFormat &format)
{
    return QStringLiteral("%1 (*.%2)").arg(QString::fromUtf8(format.dialogName), format.suffix);
}

} // namespace

std::span<const PictureFormat> PictureFormats::all()
{
    return kFormats;
}

const PictureFormat *PictureFormats::bySuffix(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (const PictureFormat &format : kFormats)
        if (suffix.compare(format.suffix, Qt::CaseInsensitive) == 0)
            return &format;
    return nullptr;
}

const PictureFormat &PictureFormats::forSavedName(const QString &fileName)
{
    const PictureFormat *named = bySuffix(fileName);
    return named ? *named : kDialogDefault;
}

const PictureFormat &PictureFormats::dialogDefault()
{
    return kDialogDefault;
}

QString PictureFormats::dialogFilter()
{
    QStringList filters{suffixPattern(kDialogDefault)};
    for (const PictureFormat &format : kFormats)
        if (&format != &kDialogDefault)
            filters.append(suffixPattern(format));
    return filters.join(QStringLiteral(";;"));
}

QString PictureFormats::suffixList(const QString &conjunction)
{
    QString list;
    for (std::size_t i = 0; i < std::size(kFormats); ++i) {
        if (i > 0)
            list += i + 1 == std::size(kFormats) ? QLatin1Char(' ') + conjunction + QLatin1Char(' ')
                                                 : QStringLiteral(", ");
        list += QLatin1Char('.') + kFormats[i].suffix;
    }
    return list;
}
