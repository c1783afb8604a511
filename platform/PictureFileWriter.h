#pragma once

#include "PictureFormats.h"
#include "engine/PictureRender.h"

#include <QImage>
#include <QString>

#include <memory>

class QSaveFile;

// Writes a picture to a file in one of the PictureFormats as its rows come.
// The rows go to a temporary file beside the named one, which replaces it
// only at finish(): a render that fails, is interrupted or killed leaves an
// existing file as it was, and one that fails cleanly (an exception, the
// writer destroyed without finish()) leaves no temporary file behind.
class PictureFileWriter : public PictureRowSink {
public:
    // Writes a whole picture (the window's) the same way. Throws Error for
    // a size the format refuses and FileCreateError.
    static void save(const QImage &image, const QString &fileName, const PictureFormat &format);

    // Checks that the format takes the size (Error with its reason
    // otherwise) and that fileName may be replaced, without opening it (a
    // FIFO, a device or a link to one is refused), then creates the
    // temporary file. Throws FileCreateError ("Cannot create file "<full
    // name>". <reason>").
    PictureFileWriter(const QString &fileName, const PictureFormat &format, int width, int height);
    ~PictureFileWriter() override;

    // Throws FileCreateError when the rows cannot be written.
    void writeRows(int firstRow, int rows, const std::uint8_t *rgb) override;
    // Puts the file in place of the named one. Throws FileCreateError.
    void finish();

private:
    [[noreturn]] void fail(const QString &reason) const;
    [[noreturn]] void failEncoding() const;

    QString m_fileName;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<PictureEncoder> m_encoder;
};
