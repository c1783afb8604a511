#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

// Writes a picture as an uncompressed Windows bitmap: a 14-byte file header,
// a 40-byte BITMAPINFOHEADER, no colour table, rows bottom-up and padded to
// a multiple of 4 bytes. 32 bits per pixel is the default, as a true-colour
// display gives (blue, green, red, and a reserved byte written as 0); 24 bits
// keep every colour too and make the file a quarter smaller. The program
// writes its bitmaps row by row through PictureFormats' encoder, which uses
// headers() and encodeRow(); encode() and save() make a whole file at once.
class BmpWriter {
public:
    enum class BitsPerPixel { Bits24 = 24, Bits32 = 32 };

    // The file's two headers for a picture of this size: rowBytes(width)
    // bytes a row follow them, bottom row first. Throws Error when the file
    // would exceed BMP's 4 GiB.
    static QByteArray headers(std::uint64_t width, std::uint64_t height, BitsPerPixel depth);
    static std::uint64_t rowBytes(std::uint64_t width, BitsPerPixel depth);
    // One row of 8-bit red, green, blue pixels in the file's layout, padded.
    static void encodeRow(const std::uint8_t *rgb, std::uint64_t width, BitsPerPixel depth, char *out);

    // The whole file's bytes. Any size and format; the image is converted
    // to RGB32 first. Throws Error when the file would exceed BMP's 4 GiB.
    static QByteArray encode(const QImage &image, BitsPerPixel depth = BitsPerPixel::Bits32);

    // Creates or replaces fileName. The new file goes to a temporary file
    // beside it and replaces the old one only once written completely, so a
    // failure leaves an existing picture as it was; the old file's
    // permissions carry over. Throws FileCreateError
    // ("Cannot create file "<full name>". <system's reason>").
    static void save(const QImage &image, const QString &fileName, BitsPerPixel depth = BitsPerPixel::Bits32);
};
