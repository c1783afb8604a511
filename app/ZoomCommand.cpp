#include "ZoomCommand.h"

#include "CommandLine.h"
#include "CommandRun.h"
#include "StartView.h"
#include "VideoFileWriter.h"
#include "ZoomProgress.h"

#include "LocaleSettings.h"
#include "PictureFileWriter.h"
#include "PictureFormats.h"

#include "deep/SharedOrbits.h"
#include "engine/PictureRender.h"
#include "engine/RenderWorkers.h"
#include "engine/ThreadCount.h"
#include "text/DecimalSeparator.h"
#include "view/ParsedView.h"
#include "view/ZoomPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

using CommandRun::kFailed;
using CommandRun::printMessage;

constexpr int kBadArguments = CommandLine::kBadArguments;
constexpr QLatin1StringView kFrameSuffix("png");

QString frameFileName(const QString &folder, int k)
{
    return QDir(folder).filePath(
        QStringLiteral("frame-%1.%2").arg(k, 6, 10, QLatin1Char('0')).arg(kFrameSuffix));
}

// Why the output can be neither a folder of frames nor a video, judged by
// its name and the request alone.
std::optional<QString> outputRefusal(const CommandLine::ZoomRequest &request)
{
    const QString &output = request.output;
    if (VideoFileWriter::isVideoName(output)) {
        if (request.firstFrame != 0 || request.lastFrame != request.frameCount - 1)
            return QStringLiteral("--range píše snímky do složky, video se skládá z nich všech");
        return VideoFileWriter::sizeRefusal(request.width, request.height);
    }
    if (request.framesPerSecond)
        return QStringLiteral("--fps platí jen pro video (%1)").arg(VideoFileWriter::suffixList());
    if (QFileInfo(output).isDir())
        return std::nullopt;
    if (PictureFormats::bySuffix(output))
        return QStringLiteral("snímky jdou do složky nebo do videa (%1), ne do jednoho obrázku (.%2)")
            .arg(VideoFileWriter::suffixList(), QFileInfo(output).suffix().toLower());
    return std::nullopt;
}

// The two ends of the zoom: the target whole, the start's edges.
struct Movie {
    ViewFields target;
    ZoomPath::Edges start = StartView::fields().coordinates;
};

// The folder of frames, made when missing; an output that is something
// else is refused.
void prepareFolder(const QString &output)
{
    const QFileInfo info(output);
    if (info.exists() && !info.isDir())
        throw Error("existuje a není to složka");
    if (!QDir().mkpath(output))
        throw Error("složku nelze vytvořit");
}

ViewFields frameFields(const Movie &movie, const CommandLine::ZoomRequest &request, int k)
{
    ViewFields fields = movie.target;
    fields.coordinates = ZoomPath::frame(movie.start, movie.target.coordinates, request.frameCount, k,
                                         request.width, request.height, decimalSeparator());
    return fields;
}

// The orbits the deep frames share: the frames are nested about the
// target's centre, so the deepest frame's reference lies in all of them
// (SharedOrbits.h). They are the whole movie's, whatever the range: every
// slice of a movie spread over machines then draws its frames from the
// same orbits as a single run does.
SharedOrbits framesOrbits(const Movie &movie, const CommandLine::ZoomRequest &request)
{
    SharedOrbits orbits;
    for (int k = 0; k < request.frameCount; ++k) {
        const ParsedView view = parseView(frameFields(movie, request, k));
        if (view.deep)
            orbits.include(view.deep->left, view.deep->right, view.deep->top, view.deep->bottom,
                           request.width, request.height);
    }
    return orbits;
}

// A frame's deep pixels computed again (none for a shallow frame), and its
// pixels.
struct FrameRedone {
    std::optional<RedoCount> count;
    std::int64_t pixels = 0;
};

// Renders frame k into the sink, which ends it.
FrameRedone renderFrame(RenderWorkers &workers, const Movie &movie, const CommandLine::ZoomRequest &request,
                        int k, SharedOrbits &orbits, PictureRowSink &sink, ZoomProgress &progress)
{
    const ParsedView view = parseView(frameFields(movie, request, k));
    const auto orbit = view.deep
                           ? orbits.orbitFor(view.deep->left, view.deep->right, view.deep->top,
                                             view.deep->bottom, request.width, request.height, view.limit())
                           : nullptr;
    const std::int64_t pixels = static_cast<std::int64_t>(request.width) * request.height;
    progress.frameStarted(k);
    const auto redone = renderPicture(
        workers, view, request.width, request.height, sink,
        [&](std::int64_t done) {
            if (CommandRun::interrupted())
                throw CommandRun::Interrupted();
            progress.update(static_cast<double>(done) / static_cast<double>(pixels));
        },
        DeepColumnEscaper::Path::Fast, orbit);
    return {redone, pixels};
}

void renderFolder(RenderWorkers &workers, const Movie &movie, const CommandLine::ZoomRequest &request,
                  SharedOrbits &orbits, ZoomProgress &progress, QString &failedFile)
{
    const PictureFormat &format = *PictureFormats::bySuffix(QStringLiteral("frame.") + kFrameSuffix);
    failedFile = request.output;
    prepareFolder(request.output);
    for (int k = request.firstFrame; k <= request.lastFrame; ++k) {
        // A frame is renamed into place only when complete, so one that is
        // there is whole; a cut one left only its temporary file.
        const QString frameFile = frameFileName(request.output, k);
        if (QFileInfo(frameFile).isFile()) {
            progress.frameKept();
            continue;
        }
        failedFile = request.targetFile;
        PictureFileWriter writer(frameFile, format, request.width, request.height);
        const FrameRedone redone = renderFrame(workers, movie, request, k, orbits, writer, progress);
        writer.finish();
        progress.frameDone(redone.count, redone.pixels);
    }
}

void renderVideo(RenderWorkers &workers, const Movie &movie, const CommandLine::ZoomRequest &request,
                 SharedOrbits &orbits, ZoomProgress &progress, QString &failedFile)
{
    failedFile = request.output;
    VideoFileWriter video(request.output, request.width, request.height,
                          request.framesPerSecond.value_or(CommandLine::kDefaultFramesPerSecond));
    for (int k = 0; k < request.frameCount; ++k) {
        failedFile = request.targetFile;
        const FrameRedone redone = renderFrame(workers, movie, request, k, orbits, video, progress);
        video.endFrame();
        progress.frameDone(redone.count, redone.pixels);
    }
    video.finish();
}

} // namespace

int runZoomCommand(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QString error;
    const auto request = CommandLine::parseZoom(application.arguments(), &error);
    if (!request) {
        printMessage(error);
        return kBadArguments;
    }
    if (const auto refusal = outputRefusal(*request)) {
        printMessage(QStringLiteral("%1: %2.").arg(request->output, *refusal));
        return kBadArguments;
    }
    const bool video = VideoFileWriter::isVideoName(request->output);
    const PictureFormat &format = *PictureFormats::bySuffix(QStringLiteral("frame.") + kFrameSuffix);
    if (const auto refusal =
            CommandRun::sizeRefusal(format, request->output, request->width, request->height);
        refusal && !video) {
        printMessage(*refusal);
        return kBadArguments;
    }
    readDecimalSeparatorFromLocale();
    CommandRun::catchInterrupts();

    ZoomProgress progress(request->lastFrame - request->firstFrame + 1, request->quiet);
    // Which file a failure is about, for its message.
    QString failedFile = request->targetFile;
    try {
        Movie movie{CommandRun::positionFileView(request->targetFile)};
        if (!request->startFile.isEmpty()) {
            failedFile = request->startFile;
            movie.start = CommandRun::positionFileView(request->startFile).coordinates;
            // Its texts read as numbers, or the start's file is named.
            ZoomPath::fitted(movie.start, request->width, request->height, decimalSeparator());
        }
        // Every frame's edges follow from the two ends: the first and the
        // last show that they all do, before anything is written.
        failedFile = request->targetFile;
        for (const int k : {0, request->frameCount - 1})
            ZoomPath::frame(movie.start, movie.target.coordinates, request->frameCount, k, request->width,
                            request->height, decimalSeparator());
        SharedOrbits orbits = framesOrbits(movie, *request);
        RenderWorkers workers(ThreadCount::configured());
        if (video)
            renderVideo(workers, movie, *request, orbits, progress, failedFile);
        else
            renderFolder(workers, movie, *request, orbits, progress, failedFile);
        progress.finish();
        return 0;
    } catch (...) {
        progress.abandon();
        CommandRun::reportFailure(std::current_exception(), request->output, failedFile);
    }
    return kFailed;
}
