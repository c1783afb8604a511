#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Encodes an 8-bit RGB picture as PNG through libpng, rows top to bottom as
// they come, so that only a row and the compressor's window are held. The
// bytes go to the output function as they are ready; it returns false when
// it could not take them, which fails the encoding.
class PngRowEncoder {
public:
    using Output = std::function<bool(const std::uint8_t *bytes, std::size_t size)>;

    // Throws Error when libpng cannot start.
    PngRowEncoder(int width, int height, Output output);
    ~PngRowEncoder();
    PngRowEncoder(const PngRowEncoder &) = delete;
    PngRowEncoder &operator=(const PngRowEncoder &) = delete;

    // rows rows of width * 3 bytes. False when libpng or the output failed:
    // nothing more may be written then.
    bool writeRows(const std::uint8_t *rgb, int rows);
    // Ends the file. False on failure.
    bool finish();

    // What libpng said when it failed, or empty.
    const std::string &error() const { return m_error; }

private:
    struct Png;
    static void onError(void *png, const char *message);

    Png *m_png;
    Output m_output;
    int m_width;
    std::string m_error;
};
