/*
 * Builds an uncompressed bitmap file in memory and writes it out in one go. The row size from
 * rowBytes fixes the sizes in the headers, the padding in encodeRow and the place of each row in
 * encode, so the three must agree on it. save runs encode first and passes the finished bytes to
 * WholeFileWriter, turning a reported failure into an exception.
 */
#include "BmpWriter.h"

#include "FileErrorMessage.h"
#include "WholeFileWriter.h"

#include "base/Errors.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

// Advances the caller's pointer, so consecutive calls lay fields end to end; 54 in 4 bytes becomes
// 36 00 00 00 in hex.
void putLittleEndian(char *&out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        *out++ = static_cast<char>(value & 0xFFu);
        value >>= 8;
    }
}
} // namespace

std::uint64_t BmpWriter::rowBytes(std::uint64_t width, BitsPerPixel depth)
{
    const std::uint64_t bytesPerPixel = depth == BitsPerPixel::Bits32 ? 4 : 3;
    // Rounds up to a multiple of 4: width 3 at 24 bits needs 9 bytes and gets 12.
    return (width * bytesPerPixel + 3) / 4 * 4;
}

QByteArray BmpWriter::headers(std::uint64_t width, std::uint64_t height, BitsPerPixel depth)
{
    const std::uint64_t pixelBytes = rowBytes(width, depth) * height;
    const std::uint64_t fileBytes = kFileHeaderSize + kInfoHeaderSize + pixelBytes;
    // The file size field holds 32 bits, so a larger total is refused before any header byte is
    // made.
    if (fileBytes > std::numeric_limits<std::uint32_t>::max())
        throw Error("Picture too large for a bitmap file");

    QByteArray bytes(kFileHeaderSize + kInfoHeaderSize, '\0');
    char *out = bytes.data();
    // BITMAPFILEHEADER
    *out++ = 'B';
    *out++ = 'M';
    putLittleEndian(out, static_cast<std::uint32_t>(fileBytes), 4);
    putLittleEndian(out, 0, 4); // reserved
    // Offset of the pixel data, which starts right after the two headers: 14 + 40 = 54.
    putLittleEndian(out, kFileHeaderSize + kInfoHeaderSize, 4);
    // BITMAPINFOHEADER; a positive height means the rows are stored bottom-up.
    putLittleEndian(out, kInfoHeaderSize, 4);
    putLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(out, 1, 2); // planes
    putLittleEndian(out, static_cast<std::uint32_t>(depth), 2);
    putLittleEndian(out, 0, 4); // BI_RGB
    putLittleEndian(out, static_cast<std::uint32_t>(pixelBytes), 4);
    putLittleEndian(out, 0, 4); // horizontal resolution: unspecified
    putLittleEndian(out, 0, 4); // vertical resolution: unspecified
    putLittleEndian(out, 0, 4); // colours used
    putLittleEndian(out, 0, 4); // important colours
    return bytes;
}

void BmpWriter::encodeRow(const std::uint8_t *rgb, std::uint64_t width, BitsPerPixel depth, char *out)
{
    // Taken before out moves, since the pixel loop advances it.
    char *const end = out + rowBytes(width, depth);
    for (std::uint64_t x = 0; x < width; ++x, rgb += 3) {
        *out++ = static_cast<char>(rgb[2]);
        *out++ = static_cast<char>(rgb[1]);
        *out++ = static_cast<char>(rgb[0]);
        if (depth == BitsPerPixel::Bits32)
            *out++ = 0;
    }
    // Fills the up to 3 bytes a 24-bit row lacks; a 32-bit row has already reached end.
    while (out < end)
        *out++ = 0;
}

QByteArray BmpWriter::encode(const QImage &source, BitsPerPixel depth)
{
    const QImage image =
        source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const std::uint64_t width = static_cast<std::uint64_t>(image.width());
    const std::uint64_t height = static_cast<std::uint64_t>(image.height());
    const std::uint64_t lineBytes = rowBytes(width, depth);

    // Comes before the pixel area is added, so a picture that is too large throws before that
    // memory is requested.
    QByteArray bytes = headers(width, height, depth);
    bytes.append(QByteArray(static_cast<qsizetype>(lineBytes * height), '\0'));
    // The channels are read from RGB32, as they always were, so that a
    // source of any format gives the bytes it gave; the layout is encodeRow's.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    for (std::uint64_t row = 0; row < height; ++row) {
        const int y = static_cast<int>(height - 1 - row);
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (std::uint64_t x = 0; x < width; ++x) {
            rgb[3 * x] = static_cast<std::uint8_t>(qRed(line[x]));
            rgb[3 * x + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
            rgb[3 * x + 2] = static_cast<std::uint8_t>(qBlue(line[x]));
        }
        encodeRow(rgb.data(), width, depth,
                  bytes.data() + kFileHeaderSize + kInfoHeaderSize + row * lineBytes);
    }
    return bytes;
}

void BmpWriter::save(const QImage &image, const QString &fileName, BitsPerPixel depth)
{
    // Encoding ends before the file is touched, so a size error leaves an existing file alone.
    const QByteArray bytes = encode(image, depth);
    if (const auto failure = WholeFileWriter::write(fileName, bytes))
        throw FileCreateError(fileErrorMessage(FileFailure::Create, fileName, *failure));
}
