#include "VideoFileWriter.h"

#include "FileErrorMessage.h"
#include "RegularFile.h"

#include "base/Errors.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

struct Container {
    QLatin1StringView suffix;
    const char *muxer;
    const char *encoder;
};

constexpr Container kContainers[] = {
    {QLatin1StringView("mp4"), "mp4", "libx264"},
    {QLatin1StringView("webm"), "webm", "libvpx-vp9"},
    {QLatin1StringView("mkv"), "matroska", "libx264"},
};

const Container *containerOf(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const Container &container : kContainers)
        if (suffix == container.suffix)
            return &container;
    return nullptr;
}

// Settings whose loss the eye does not see at these pictures' sharp edges:
// FFmpeg's H.264 guide calls CRF 18 about visually lossless, and CRF 31 is
// what Google's VP9 guide gives for 1280 x 720 to 1920 x 1080. VP9's
// "good" deadline at cpu-used 4 with row threading keeps its encoding
// within about a third of the render's time for a movie of the start view
// (60 frames of 1280 x 720: 10.0 s against 7.2 s into PNG frames, one run
// each on an 8-core AMD EPYC, shared with other work).
void setQuality(AVCodecContext *codec, const char *encoder)
{
    if (std::strcmp(encoder, "libx264") == 0) {
        av_opt_set(codec->priv_data, "preset", "medium", 0);
        av_opt_set(codec->priv_data, "crf", "18", 0);
    } else {
        codec->bit_rate = 0;
        av_opt_set(codec->priv_data, "crf", "31", 0);
        av_opt_set(codec->priv_data, "deadline", "good", 0);
        av_opt_set(codec->priv_data, "cpu-used", "4", 0);
        av_opt_set(codec->priv_data, "row-mt", "1", 0);
    }
}

// The temporary file, with the system's reason when a write or a seek
// failed: FFmpeg's own error for it is a bare EIO.
struct OutputFile {
    std::unique_ptr<QSaveFile> file;
    QString failure;
};

// The muxer writes through these into the temporary file, which seeks
// (MP4's index and Matroska's cues are written last, their places first).
int writePacket(void *opaque, std::uint8_t *bytes, int size)
{
    auto *output = static_cast<OutputFile *>(opaque);
    // A write cut short (a full disk, a size limit) says why only when the
    // rest is tried.
    for (int written = 0; written < size;) {
        const qint64 more =
            output->file->write(reinterpret_cast<const char *>(bytes) + written, size - written);
        if (more <= 0) {
            output->failure = output->file->errorString();
            return AVERROR(EIO);
        }
        written += static_cast<int>(more);
    }
    return size;
}

std::int64_t seekFile(void *opaque, std::int64_t offset, int whence)
{
    auto *output = static_cast<OutputFile *>(opaque);
    QSaveFile &file = *output->file;
    if (whence & AVSEEK_SIZE)
        return file.size();
    std::int64_t position = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position = file.pos() + offset;
        break;
    case SEEK_END:
        position = file.size() + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (file.seek(position))
        return position;
    output->failure = file.errorString();
    return AVERROR(EIO);
}

QString ffmpegReason(int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

} // namespace

// FFmpeg's objects, each freed as FFmpeg frees it.
struct VideoFileWriter::Encoding {
    OutputFile output;
    AVFormatContext *format = nullptr;
    AVIOContext *io = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    SwsContext *toYuv = nullptr;

    ~Encoding()
    {
        sws_freeContext(toYuv);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
        avformat_free_context(format);
    }
};

bool VideoFileWriter::isVideoName(const QString &fileName)
{
    return containerOf(fileName) != nullptr;
}

QString VideoFileWriter::suffixList()
{
    return QStringLiteral(".mp4, .webm nebo .mkv");
}

std::optional<QString> VideoFileWriter::missingEncoder(const QString &fileName)
{
    const Container *container = containerOf(fileName);
    if (avcodec_find_encoder_by_name(container->encoder) == nullptr)
        return QStringLiteral("FFmpeg v tomto systému nemá kodér %1, který video .%2 potřebuje")
            .arg(QLatin1StringView(container->encoder), container->suffix);
    if (av_guess_format(container->muxer, nullptr, nullptr) == nullptr)
        return QStringLiteral("FFmpeg v tomto systému neumí zapsat kontejner %1")
            .arg(QLatin1StringView(container->muxer));
    return std::nullopt;
}

std::optional<QString> VideoFileWriter::sizeRefusal(int width, int height)
{
    if (width % 2 == 0 && height % 2 == 0)
        return std::nullopt;
    return QStringLiteral("video potřebuje sudou šířku i výšku (barvy se v něm ukládají po dvou pixelech)");
}

VideoFileWriter::VideoFileWriter(const QString &fileName, int width, int height, int framesPerSecond)
    : m_fileName(fileName), m_width(width), m_height(height),
      m_rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3),
      m_encoding(std::make_unique<Encoding>())
{
    // FFmpeg's encoders talk on standard error at every start; the
    // command's failures are one line of its own.
    av_log_set_level(AV_LOG_QUIET);
    if (const auto refused = RegularFile::checkReplaceable(fileName))
        fail(*refused);
    const Container &container = *containerOf(fileName);
    if (const auto missing = missingEncoder(fileName))
        fail(*missing);
    Encoding &e = *m_encoding;
    QSaveFile &file = *(e.output.file = std::make_unique<QSaveFile>(fileName));
    // Unbuffered, so that a write cut short shows at that write (as a
    // picture's file is written).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());

    const AVCodec *encoder = avcodec_find_encoder_by_name(container.encoder);
    if (avformat_alloc_output_context2(&e.format, nullptr, container.muxer, nullptr) < 0 ||
        !(e.codec = avcodec_alloc_context3(encoder)) || !(e.frame = av_frame_alloc()) ||
        !(e.packet = av_packet_alloc()))
        throw std::bad_alloc();
    constexpr int kIoBufferBytes = 1 << 16;
    auto *ioBuffer = static_cast<std::uint8_t *>(av_malloc(kIoBufferBytes));
    if (!ioBuffer)
        throw std::bad_alloc();
    e.io = avio_alloc_context(ioBuffer, kIoBufferBytes, 1, &e.output, nullptr, writePacket, seekFile);
    if (!e.io) {
        av_free(ioBuffer);
        throw std::bad_alloc();
    }
    e.format->pb = e.io;
    e.format->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVCodecContext *codec = e.codec;
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, framesPerSecond};
    codec->framerate = AVRational{framesPerSecond, 1};
    codec->gop_size = framesPerSecond * 2;
    // The pictures are sRGB; swscale's default matrix is BT.601 in the
    // limited range, and the stream says so for the players.
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->colorspace = AVCOL_SPC_SMPTE170M;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_IEC61966_2_1;
    codec->thread_count = 0;
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    setQuality(codec, container.encoder);
    if (const int status = avcodec_open2(codec, encoder, nullptr); status < 0)
        failWith(status);

    if (!(e.stream = avformat_new_stream(e.format, nullptr)))
        throw std::bad_alloc();
    e.stream->time_base = codec->time_base;
    e.stream->avg_frame_rate = codec->framerate;
    if (const int status = avcodec_parameters_from_context(e.stream->codecpar, codec); status < 0)
        failWith(status);
    if (const int status = avformat_write_header(e.format, nullptr); status < 0)
        failWith(status);

    e.frame->format = codec->pix_fmt;
    e.frame->width = width;
    e.frame->height = height;
    if (const int status = av_frame_get_buffer(e.frame, 0); status < 0)
        failWith(status);
    e.toYuv = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                             SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!e.toYuv)
        throw std::bad_alloc();
}

// The temporary file goes with the QSaveFile when it was not committed.
VideoFileWriter::~VideoFileWriter() = default;

void VideoFileWriter::fail(const QString &reason) const
{
    throw FileCreateError(fileErrorMessage(FileFailure::Create, m_fileName, reason));
}

void VideoFileWriter::failWith(int status) const
{
    const QString &fileFailure = m_encoding->output.failure;
    fail(fileFailure.isEmpty() ? ffmpegReason(status) : fileFailure);
}

void VideoFileWriter::writeRows(int firstRow, int rows, const std::uint8_t *rgb)
{
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 3;
    std::memcpy(m_rgb.data() + static_cast<std::size_t>(firstRow) * rowBytes, rgb,
                static_cast<std::size_t>(rows) * rowBytes);
}

void VideoFileWriter::endFrame()
{
    Encoding &e = *m_encoding;
    // The encoder may still hold the last frame's planes as a reference.
    if (const int status = av_frame_make_writable(e.frame); status < 0)
        failWith(status);
    const std::uint8_t *source[] = {m_rgb.data()};
    const int sourceStride[] = {m_width * 3};
    sws_scale(e.toYuv, source, sourceStride, 0, m_height, e.frame->data, e.frame->linesize);
    e.frame->pts = m_framesWritten++;
    if (const int status = avcodec_send_frame(e.codec, e.frame); status < 0)
        failWith(status);
    encode();
}

// Moves what the encoder has ready into the file (after the flush, all it
// held).
void VideoFileWriter::encode()
{
    Encoding &e = *m_encoding;
    for (;;) {
        // Wanting more input happens only before the flush; after it the
        // encoder ends with AVERROR_EOF.
        const int status = avcodec_receive_packet(e.codec, e.packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return;
        if (status < 0)
            failWith(status);
        av_packet_rescale_ts(e.packet, e.codec->time_base, e.stream->time_base);
        e.packet->stream_index = e.stream->index;
        if (const int written = av_interleaved_write_frame(e.format, e.packet); written < 0)
            failWith(written);
    }
}

void VideoFileWriter::finish()
{
    Encoding &e = *m_encoding;
    if (const int status = avcodec_send_frame(e.codec, nullptr); status < 0)
        failWith(status);
    encode();
    if (const int status = av_write_trailer(e.format); status < 0)
        failWith(status);
    avio_flush(e.io);
    if (e.io->error < 0)
        failWith(e.io->error);
    if (!e.output.file->commit())
        fail(e.output.file->errorString());
}
