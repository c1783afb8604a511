/*
 * Refuses bad options, an unknown output suffix or an unsuitable size with kBadArguments before
 * the position file is read. From then on, reading, rendering and writing signal failure by
 * exception, and one catch block turns them all into kFailed. renderPicture feeds the writer,
 * while its callback drives both the progress display and the interrupt check.
 */
#include "RenderCommand.h"

#include "CommandLine.h"
#include "CommandRun.h"
#include "RenderProgress.h"

#include "LocaleSettings.h"
#include "PictureFileWriter.h"
#include "PictureFormats.h"

#include "base/Errors.h"
#include "engine/PictureRender.h"
#include "engine/RenderWorkers.h"
#include "engine/ThreadCount.h"
#include "text/DecimalSeparator.h"
#include "view/ZoomPath.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

using CommandRun::printMessage;

constexpr int kFailed = CommandRun::kFailed;
constexpr int kBadArguments = CommandLine::kBadArguments;

// The view's edges to the picture's aspect, as --fit asks.
ViewFields fittedToPicture(ViewFields fields, int width, int height)
{
    fields.coordinates = ZoomPath::fitted(fields.coordinates, width, height, decimalSeparator());
    return fields;
}

} // namespace

int runRenderCommand(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QString error;
    const auto request = CommandLine::parseRender(application.arguments(), &error);
    if (!request) {
        printMessage(error);
        return kBadArguments;
    }
    const PictureFormat *format = PictureFormats::bySuffix(request->output);
    if (!format) {
        printMessage(QStringLiteral("%1: neznámý formát obrázku, přípona má být %2.")
                         .arg(request->output, PictureFormats::suffixList(QStringLiteral("nebo"))));
        return kBadArguments;
    }
    if (const auto refusal =
            CommandRun::sizeRefusal(*format, request->output, request->width, request->height)) {
        printMessage(*refusal);
        return kBadArguments;
    }
    // Has to come before the view is fitted, because fittedToPicture passes decimalSeparator() on.
    readDecimalSeparatorFromLocale();
    CommandRun::catchInterrupts();

    // Declared outside the try block so that the catch block can still reach it.
    RenderProgress progress(request->width, request->height, request->quiet);
    try {
        ViewFields fields = CommandRun::positionFileView(request->positionFile);
        if (request->fit)
            fields = fittedToPicture(fields, request->width, request->height);
        PictureFileWriter writer(request->output, *format, request->width, request->height);
        RenderWorkers workers(ThreadCount::configured());
        const auto redone =
            renderPicture(workers, fields, request->width, request->height, writer, [&](std::int64_t done) {
                // Interrupts are noticed only when renderPicture calls back. The exception leaves
                // renderPicture and skips writer.finish(), so an interrupted render ends like a
                // failed one.
                if (CommandRun::interrupted())
                    throw CommandRun::Interrupted();
                progress.update(done);
            });
        // The writer finishes first: if that throws, no closing 100 % line has been printed.
        writer.finish();
        progress.finish(redone);
        return 0;
    } catch (...) {
        progress.abandon();
        CommandRun::reportFailure(std::current_exception(), request->output, request->positionFile);
    }
    return kFailed;
}
