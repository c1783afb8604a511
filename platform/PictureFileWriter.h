#pragma once

#include "engine/PictureRender.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class QSaveFile;
class PngRowEncoder;

// Writes a rendered picture to a file as its rows come: PNG (8-bit RGB) or
// a bitmap as BmpWriter writes it (32 bits a pixel, the bottom row first:
// each band is placed where it belongs in the file). The rows go to a
// temporary file beside the named one, which replaces it only at finish():
// a render that fails, is interrupted or killed leaves an existing file as
// it was, and one that fails cleanly (an exception, the writer destroyed
// without finish()) leaves no temporary file behind.
class PictureFileWriter : public PictureRowSink {
public:
    enum class Format { Png, Bmp };

    // The format a file name asks for by its extension, in any case, or none.
    static std::optional<Format> formatOf(const QString &fileName);

    // Whether a bitmap of this size stays under BMP's 4 GiB.
    static bool bmpFits(int width, int height);

    // Writes a whole picture (the window's) as PNG, the same way. Throws
    // FileCreateError.
    static void savePng(const QImage &image, const QString &fileName);

    // Checks that the size fits the format (Error for a bitmap over 4 GiB)
    // and that fileName may be replaced, without opening it (a FIFO, a
    // device or a link to one is refused), then creates the temporary file.
    // Throws FileCreateError ("Cannot create file "<full name>". <reason>").
    PictureFileWriter(const QString &fileName, Format format, int width, int height);
    ~PictureFileWriter() override;

    // Throws FileCreateError when the rows cannot be written.
    void writeRows(int firstRow, int rows, const std::uint8_t *rgb) override;
    // Puts the file in place of the named one. Throws FileCreateError.
    void finish();

private:
    [[noreturn]] void fail(const QString &reason) const;
    [[noreturn]] void failPng() const;

    QString m_fileName;
    Format m_format;
    int m_width;
    int m_height;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<PngRowEncoder> m_png;
    qint64 m_bmpHeaderBytes = 0;
    QByteArray m_bmpBand; // a band of bitmap rows in the file's order
};
