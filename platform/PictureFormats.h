#pragma once

#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class QFileDevice;

// Turns a picture's rows into a format's bytes in an open file, band by
// band as they come (rows top to bottom, 3 bytes a pixel: red, green, blue).
class PictureEncoder {
public:
    virtual ~PictureEncoder() = default;
    // Writes what comes before the rows. False on failure, as below.
    virtual bool start() { return true; }
    // Rows firstRow .. firstRow + rows - 1, width * 3 bytes each. False when
    // they could not be written: nothing more may be written then.
    virtual bool writeRows(int firstRow, int rows, const std::uint8_t *rgb) = 0;
    // Writes what comes after the rows. False on failure.
    virtual bool finish() { return true; }
    // Why the encoder failed when the file itself reports no error (empty
    // when only the file can fail).
    virtual QString ownFailure() const { return {}; }
};

// A picture format: all that the save dialog, --render, --help and their
// messages need to know of it, so that a new format is one more entry.
struct PictureFormat {
    QLatin1StringView suffix; // lower case, without the dot
    const char *dialogName;   // the save dialog's name of its filter, UTF-8
    // Why a picture of this size cannot be written in the format, or none.
    std::optional<QString> (*sizeRefusal)(int width, int height);
    // The encoder for a width x height picture written to file. Throws
    // Error when it cannot be set up.
    std::unique_ptr<PictureEncoder> (*encoder)(QFileDevice &file, int width, int height);
};

namespace PictureFormats {

// Every format, in the order the command line names them.
std::span<const PictureFormat> all();

// The format whose suffix the name ends in, in any case, or none: what
// --render accepts.
const PictureFormat *bySuffix(const QString &fileName);

// The save dialog's format: a bitmap, the default, unless the name asks for
// another by its suffix.
const PictureFormat &forSavedName(const QString &fileName);
const PictureFormat &dialogDefault();

// "Bitmaps (*.bmp);;…": the default first, as the dialog opens on it.
QString dialogFilter();

// The suffixes with their dots in the command line's order, the last joined
// by conjunction: ".png or .bmp".
QString suffixList(const QString &conjunction);

} // namespace PictureFormats
