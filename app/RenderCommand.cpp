#include "RenderCommand.h"

#include "CommandLine.h"
#include "RenderProgress.h"
#include "StartView.h"

#include "IniFile.h"
#include "LocaleSettings.h"
#include "PictureFileWriter.h"
#include "PictureFormats.h"
#include "PositionFileReader.h"

#include "base/Errors.h"
#include "engine/PictureRender.h"
#include "engine/RenderWorkers.h"
#include "engine/ThreadCount.h"
#include "files/PositionFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

constexpr int kFailed = 1;
constexpr int kBadArguments = CommandLine::kBadArguments;

// A coordinate field holds at most kMaxCoordinateLength characters; a longer
// text loaded into it is cut there, and so it is here.
constexpr qsizetype kLineEditLength = kMaxCoordinateLength;

volatile std::sig_atomic_t g_interrupted = 0; // set by the signal handler, read by the render

extern "C" void noteInterrupt(int)
{
    g_interrupted = 1;
}

class Interrupted : public Error {
public:
    Interrupted() : Error("Přerušeno") {}
};

void printLine(const QString &text)
{
    // A message may quote a file's bytes, NULs included: write them all.
    const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString programName()
{
    return QCoreApplication::applicationName();
}

QString messageOf(const Error &error)
{
    const std::string &text = error.message();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The view of a position file as the load button reads it into the start
// fields. Only a file without the section is refused: the picture would be
// the start view, with nothing to tell the wrong file from the right one.
ViewFields positionFileView(const QString &fileName)
{
    ViewFields fields = StartView::fields();
    const PositionFile::Contents contents =
        readPositionFile(fileName, fields.coordinates, MissingSection::Refused);
    for (std::size_t i = 0; i < contents.coordinates.size(); ++i)
        fields.coordinates[i] =
            QString::fromStdString(contents.coordinates[i]).left(kLineEditLength).toStdString();
    if (contents.limit)
        fields.limit = *contents.limit;
    for (std::size_t i = 0; i < contents.scheme.size(); ++i)
        if (contents.scheme[i])
            fields.scheme[i] =
                std::clamp(*contents.scheme[i], StartView::kChannelMin, StartView::kChannelMax);
    return fields;
}

} // namespace

int runRenderCommand(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QString error;
    const auto request = CommandLine::parseRender(application.arguments(), &error);
    if (!request) {
        printLine(QStringLiteral("%1: %2").arg(programName(), error));
        return kBadArguments;
    }
    const PictureFormat *format = PictureFormats::bySuffix(request->output);
    if (!format) {
        printLine(
            QStringLiteral("%1: %2: neznámý formát obrázku, přípona má být %3.")
                .arg(programName(), request->output, PictureFormats::suffixList(QStringLiteral("nebo"))));
        return kBadArguments;
    }
    if (const auto refusal = format->sizeRefusal(request->width, request->height)) {
        printLine(QStringLiteral("%1: %2: %3 (%4 x %5).")
                      .arg(programName(), request->output, *refusal)
                      .arg(request->width)
                      .arg(request->height));
        return kBadArguments;
    }
    readDecimalSeparatorFromLocale();
    std::signal(SIGINT, noteInterrupt);
    std::signal(SIGTERM, noteInterrupt);

    RenderProgress progress(request->width, request->height, request->quiet);
    try {
        const ViewFields fields = positionFileView(request->positionFile);
        PictureFileWriter writer(request->output, *format, request->width, request->height);
        RenderWorkers workers(ThreadCount::configured());
        renderPicture(workers, fields, request->width, request->height, writer, [&](std::int64_t done) {
            if (g_interrupted)
                throw Interrupted();
            progress.update(done);
        });
        writer.finish();
        progress.finish();
        return 0;
    } catch (const FileCreateError &e) {
        progress.abandon();
        printLine(QStringLiteral("%1: %2.").arg(programName(), messageOf(e)));
    } catch (const IniFileError &e) {
        progress.abandon();
        printLine(QStringLiteral("%1: %2.").arg(programName(), messageOf(e)));
    } catch (const Interrupted &e) {
        progress.abandon();
        printLine(QStringLiteral("%1: %2: %3.").arg(programName(), request->output, messageOf(e)));
    } catch (const Error &e) {
        // What the view's texts and numbers lead to: the position file's.
        progress.abandon();
        printLine(QStringLiteral("%1: %2: %3.").arg(programName(), request->positionFile, messageOf(e)));
    } catch (const std::bad_alloc &) {
        progress.abandon();
        printLine(QStringLiteral("%1: %2: Nedostatek paměti.").arg(programName(), request->output));
    }
    return kFailed;
}
