// Quelvora --zoom into a video: the real program, with no display, encodes
// a zoom's frames into .mp4, .webm or .mkv; read back through FFmpeg's
// libraries, the file has every frame at its size and rate, each close to
// the PNG frame of the same view, and no run that fails or is interrupted
// leaves a video or a temporary file.
#include "FileSizeLimit.h"
#include "ZoomRun.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Red and blue far apart, so that channels swapped show.
const QString kScheme = "r=3\ng=0\nb=1\n";

// A video as FFmpeg's libraries read it back: its container and codec, the
// rate its stream declares, and every frame decoded to RGB.
struct DecodedVideo {
    QString error; // empty when it was read to the end
    QString container;
    AVCodecID codec = AV_CODEC_ID_NONE;
    AVRational frameRate{0, 1};
    QList<QImage> frames;
    QList<double> seconds; // each frame's time from its timestamp
};

DecodedVideo decode(const QString &fileName)
{
    DecodedVideo video;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    SwsContext *toRgb = nullptr;
    AVRational timeBase{0, 1};
    auto receive = [&]() {
        while (avcodec_receive_frame(codec, frame) == 0) {
            QImage image(frame->width, frame->height, QImage::Format_RGB888);
            toRgb = sws_getCachedContext(toRgb, frame->width, frame->height, AVPixelFormat(frame->format),
                                         frame->width, frame->height, AV_PIX_FMT_RGB24,
                                         SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            std::uint8_t *planes[] = {image.bits()};
            const int strides[] = {int(image.bytesPerLine())};
            sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
            video.frames << image;
            video.seconds << double(frame->best_effort_timestamp) * av_q2d(timeBase);
        }
    };
    [&] {
        if (avformat_open_input(&format, QFile::encodeName(fileName).constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0) {
            video.error = "not a video FFmpeg reads";
            return;
        }
        video.container = QString::fromLatin1(format->iformat->name);
        if (format->nb_streams != 1) {
            video.error = QStringLiteral("%1 streams").arg(format->nb_streams);
            return;
        }
        const AVStream *stream = format->streams[0];
        video.codec = stream->codecpar->codec_id;
        video.frameRate = stream->avg_frame_rate;
        timeBase = stream->time_base;
        const AVCodec *decoder = avcodec_find_decoder(video.codec);
        codec = avcodec_alloc_context3(decoder);
        if (!decoder || avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
            avcodec_open2(codec, decoder, nullptr) < 0) {
            video.error = "no decoder";
            return;
        }
        while (av_read_frame(format, packet) == 0) {
            const int sent = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            if (sent < 0) {
                video.error = "a packet that does not decode";
                return;
            }
            receive();
        }
        avcodec_send_packet(codec, nullptr);
        receive();
    }();
    sws_freeContext(toRgb);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return video;
}

// How far apart two pictures of one size are: the mean absolute difference
// of their 4 x 4 blocks' mean colours, in channel levels (0 .. 255), for
// the channel that differs most. The blocks average away what a lossy
// codec changes most, single pixels at sharp edges and the chroma of
// 2 x 2 pixels, and keep what a wrong picture changes: the colours of whole
// areas.
double blockDifference(const QImage &a, const QImage &b)
{
    constexpr int kBlock = 4;
    const QImage left = a.convertToFormat(QImage::Format_RGB888),
                 right = b.convertToFormat(QImage::Format_RGB888);
    double sums[3] = {};
    int blocks = 0;
    for (int by = 0; by + kBlock <= left.height(); by += kBlock)
        for (int bx = 0; bx + kBlock <= left.width(); bx += kBlock, ++blocks)
            for (int channel = 0; channel < 3; ++channel) {
                int difference = 0;
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x)
                        difference += int(left.constScanLine(y)[x * 3 + channel]) -
                                      int(right.constScanLine(y)[x * 3 + channel]);
                sums[channel] += std::abs(difference) / double(kBlock * kBlock);
            }
    return std::max({sums[0], sums[1], sums[2]}) / blocks;
}

} // namespace

class ZoomVideoTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { av_log_set_level(AV_LOG_QUIET); }

    // Each container holds one stream of the chosen codec with every frame
    // at the frame's size and time for the asked-for rate, frame k close to the PNG
    // frame k of the same zoom (lossy: 4:2:0 chroma and the codec's
    // quantising move the values by a few levels on average), and nothing
    // else is left beside it.
    void videoHoldsTheZoomsFrames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("container"); // FFmpeg's name for the demuxer
        QTest::addColumn<int>("codec");
        QTest::addColumn<int>("fps"); // 0: no --fps, so 30
        QTest::newRow("mp4") << "movie.mp4"
                             << "mov,mp4,m4a,3gp,3g2,mj2" << int(AV_CODEC_ID_H264) << 0;
        QTest::newRow("webm") << "movie.webm"
                              << "matroska,webm" << int(AV_CODEC_ID_VP9) << 24;
        QTest::newRow("mkv, suffix in capitals") << "movie.MKV"
                                                 << "matroska,webm" << int(AV_CODEC_ID_H264) << 25;
    }
    void videoHoldsTheZoomsFrames()
    {
        QFETCH(QString, name);
        QFETCH(QString, container);
        QFETCH(int, codec);
        QFETCH(int, fps);
        QTemporaryDir dir;
        const QString targetFile = dir.filePath("target.pos"), movie = dir.filePath(name);
        QVERIFY(writeFile(targetFile, positionOf(kSeahorse, 200, kScheme)));
        constexpr int kFrames = 8;
        // Measured: at most 4.3 levels, while the picture with red and blue
        // swapped is some 200 away.
        constexpr double kLossyLevels = 12;
        const QSize size(64, 48);
        QStringList arguments = zoomArguments(targetFile, movie, kFrames, size);
        if (fps != 0)
            arguments << "--fps" << QString::number(fps);
        const Run run = runProgram(arguments);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(entries(dir.path()), QStringList({name, "target.pos"}));

        const QString folder = dir.filePath("frames");
        QCOMPARE(runProgram(zoomArguments(targetFile, folder, kFrames, size)).exitCode, 0);
        const DecodedVideo video = decode(movie);
        QCOMPARE(video.error, QString());
        QCOMPARE(video.container, container);
        QCOMPARE(int(video.codec), codec);
        QCOMPARE(av_cmp_q(video.frameRate, AVRational{fps != 0 ? fps : 30, 1}), 0);
        QCOMPARE(video.frames.size(), kFrames);
        const double frameSeconds = 1.0 / (fps != 0 ? fps : 30);
        for (int k = 0; k < kFrames; ++k) {
            QCOMPARE(video.frames[k].size(), size);
            QVERIFY2(std::abs(video.seconds[k] - k * frameSeconds) < frameSeconds / 2,
                     qPrintable(QStringLiteral("frame %1 at %2 s").arg(k).arg(video.seconds[k])));
            const QImage picture(
                QDir(folder).filePath(QStringLiteral("frame-%1.png").arg(k, 6, 10, QLatin1Char('0'))));
            const double difference = blockDifference(video.frames[k], picture);
            QVERIFY2(difference < kLossyLevels,
                     qPrintable(QStringLiteral("frame %1: %2 levels").arg(k).arg(difference)));
        }
    }

    // A run that is interrupted or whose writing fails leaves its folder as
    // it was: no video, no temporary file.
    void interruptLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("interrupted") << int(SIGINT);
        QTest::newRow("terminated") << int(SIGTERM);
    }
    void interruptLeavesNothing()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const Run run = interruptedZoom(dir.filePath("slow.pos"), dir.filePath("movie.mp4"), signal);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.endsWith("movie.mp4: Přerušeno.\n"));
        QCOMPARE(entries(dir.path()), QStringList("slow.pos"));
    }

    void failedWriteLeavesNothing()
    {
        QTemporaryDir dir;
        const QString targetFile = dir.filePath("target.pos");
        QVERIFY(writeFile(targetFile, positionOf(kSeahorse, 200, kScheme)));
        Run run;
        {
            // Room for the container's header, not for the frames.
            const FileSizeLimit limit(4096);
            run = runProgram(zoomArguments(targetFile, dir.filePath("movie.mkv"), 30, QSize(320, 240)));
        }
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.count('\n') == 1 && run.err.contains("movie.mkv") &&
                     run.err.endsWith(qt_error_string(EFBIG).toUtf8() + ".\n"),
                 run.err.constData());
        QCOMPARE(entries(dir.path()), QStringList("target.pos"));
    }

    // What cannot be a video: one line naming the fault, status 2 for the
    // command line and 1 for the output, nothing written.
    void refusesBadVideoOutputs_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // its end
        QTest::newRow("odd width") << "movie.mp4" << QStringList{"--size", "65x48"} << 2
                                   << "movie.mp4: video potřebuje sudou šířku i výšku (barvy se v něm "
                                      "ukládají po dvou pixelech).";
        QTest::newRow("odd height") << "movie.webm" << QStringList{"--size", "63"} << 2
                                    << "movie.webm: video potřebuje sudou šířku i výšku (barvy se v něm "
                                       "ukládají po dvou pixelech).";
        QTest::newRow("a range of a video")
            << "movie.mkv" << QStringList{"--range", "1-2"} << 2
            << "movie.mkv: --range píše snímky do složky, video se skládá z nich všech.";
        QTest::newRow("a rate for a folder") << "frames" << QStringList{"--fps", "25"} << 2
                                             << "frames: --fps platí jen pro video (.mp4, .webm nebo .mkv).";
        QTest::newRow("a folder named as a video")
            << "taken.mp4" << QStringList{} << 1 << "taken.mp4\". " + qt_error_string(EISDIR) + ".";
    }
    void refusesBadVideoOutputs()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, more);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString targetFile = dir.filePath("target.pos");
        QVERIFY(writeFile(targetFile, positionOf(kSeahorse, 200, kScheme)));
        QVERIFY(QDir(dir.path()).mkdir("taken.mp4"));
        const QStringList before = entries(dir.path());
        const Run run = runProgram(
            QStringList{"--zoom", targetFile, dir.filePath(output), "--frames", "5", "--size", "64x48"} +
            more);
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.err.startsWith("Quelvora: ") && run.err.count('\n') == 1 &&
                     QString::fromUtf8(run.err).endsWith(message + "\n"),
                 run.err.constData());
        QCOMPARE(entries(dir.path()), before);
        QCOMPARE(entries(dir.filePath("taken.mp4")), QStringList());
    }
};

QTEST_GUILESS_MAIN(ZoomVideoTest)
#include "tst_zoomvideo.moc"
