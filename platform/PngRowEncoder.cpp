/*
 * Drives libpng's write calls and passes their bytes to the output function. The constructor sets
 * up the structures and writes the header, writeRows() then takes the rows in order, and finish()
 * closes the stream. A failure in any of these calls lands in onError(), whose stored message also
 * marks the encoder as failed for the calls that follow.
 */
#include "PngRowEncoder.h"

#include "base/Errors.h"

#include <png.h>

#include <csetjmp>

// Compression costs most of an export's time above level 3 and saves little
// on a picture of smooth bands of colour.
namespace {
constexpr int kCompressionLevel = 3;
} // namespace

struct PngRowEncoder::Png {
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// libpng reports an error by a long jump back into the call that failed: the
// calls below are plain C between setjmp and the jump, with nothing to
// destroy on the way.
#define QV_PNG_TRY(png) (setjmp(png_jmpbuf(png)) == 0)

namespace {

// Called by libpng with the Output set as its I/O pointer; png_error() does not return but ends up
// in onError().
void writeBytes(png_structp png, png_bytep data, std::size_t size)
{
    auto *output = static_cast<PngRowEncoder::Output *>(png_get_io_ptr(png));
    const bool written = (*output)(data, size);
    if (!written)
        png_error(png, "write failed");
}

// Given explicitly because libpng's default flush would treat the I/O pointer as a FILE.
void flushNothing(png_structp) {}

void onWarning(png_structp, png_const_charp) {}

} // namespace

void PngRowEncoder::onError(void *png, const char *message)
{
    auto *self = static_cast<PngRowEncoder *>(png_get_error_ptr(static_cast<png_structp>(png)));
    // The first message is kept, as it names the cause.
    if (self->m_error.empty())
        self->m_error = message;
    // An error handler must not return to libpng. The jump goes to the latest setjmp, so each
    // method sets its own before calling in.
    png_longjmp(static_cast<png_structp>(png), 1);
}

PngRowEncoder::PngRowEncoder(int width, int height, Output output)
    : m_png(new Png), m_output(std::move(output)), m_width(width)
{
    m_png->png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, this, [](png_structp png, png_const_charp message) { onError(png, message); },
        onWarning);
    if (m_png->png)
        m_png->info = png_create_info_struct(m_png->png);
    // Covers both failed creations, since info stays null when png is. The destructor does not run
    // after a throwing constructor, hence the cleanup here.
    if (!m_png->info) {
        png_destroy_write_struct(&m_png->png, nullptr);
        delete m_png;
        throw Error("Nedostatek paměti pro zápis PNG");
    }
    png_structp png = m_png->png;
    png_infop info = m_png->info;
    // A failure here does not throw: it leaves m_error set, and the first writeRows() returns
    // false.
    if (QV_PNG_TRY(png)) {
        png_set_write_fn(png, &m_output, writeBytes, flushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, kCompressionLevel);
        // Sub stores each byte's difference from the same channel one pixel to the left: reds of
        // 100, 102, 104 become 100, 2, 2.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_write_info(png, info);
    }
}

PngRowEncoder::~PngRowEncoder()
{
    png_destroy_write_struct(&m_png->png, &m_png->info);
    delete m_png;
}

bool PngRowEncoder::writeRows(const std::uint8_t *rgb, int rows)
{
    if (!m_error.empty())
        return false;
    png_structp png = m_png->png;
    // Rows are packed without padding: at width 101 a row takes 303 bytes, and row 2 starts at
    // byte 606.
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 3;
    if (QV_PNG_TRY(png))
        for (int r = 0; r < rows; ++r)
            png_write_row(png, rgb + static_cast<std::size_t>(r) * rowBytes);
    return m_error.empty();
}

bool PngRowEncoder::finish()
{
    if (!m_error.empty())
        return false;
    png_structp png = m_png->png;
    if (QV_PNG_TRY(png))
        png_write_end(png, m_png->info);
    return m_error.empty();
}
