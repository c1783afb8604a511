#pragma once

#include "engine/PictureRender.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A zoom's movie in one video file, encoded through FFmpeg's libraries and
// chosen by the name's suffix: .mp4 H.264, .webm VP9, .mkv H.264 in
// Matroska (the codec nearly every player decodes, and faster to encode
// than VP9 here: see setQuality). The pixels go to YUV 4:2:0, which
// halves the chroma both ways, so both sides must be even. Like a picture,
// the video is written to a temporary file beside it and put in place by
// finish(); a writer destroyed before that (a failure, an interrupt)
// leaves neither.
class VideoFileWriter : public PictureRowSink {
public:
    // Whether the name's suffix asks for a video.
    static bool isVideoName(const QString &fileName);
    // The suffixes, for messages: ".mp4, .webm or .mkv".
    static QString suffixList();
    // Why this build of FFmpeg cannot write the video: the encoder its
    // suffix needs is missing. Empty when it can.
    static std::optional<QString> missingEncoder(const QString &fileName);
    // Why the size cannot be a video (an odd side); empty when it can.
    static std::optional<QString> sizeRefusal(int width, int height);

    // Checks that fileName may be replaced, creates the temporary file and
    // starts the encoder. Throws FileCreateError ("Cannot create file
    // "<full name>". <reason>").
    VideoFileWriter(const QString &fileName, int width, int height, int framesPerSecond);
    ~VideoFileWriter() override;

    // A frame's rows, as a render gives them; endFrame() encodes the frame.
    void writeRows(int firstRow, int rows, const std::uint8_t *rgb) override;
    void endFrame();
    // Drains the encoder, ends the container and puts the file in place.
    void finish();

private:
    struct Encoding;

    [[noreturn]] void fail(const QString &reason) const;
    // FFmpeg's failure as the reason, or the file's when writing failed.
    [[noreturn]] void failWith(int status) const;
    void encode();

    QString m_fileName;
    int m_width, m_height;
    std::int64_t m_framesWritten = 0;
    std::vector<std::uint8_t> m_rgb;
    std::unique_ptr<Encoding> m_encoding;
};
