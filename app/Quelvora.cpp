#include "AboutBox.h"
#include "CommandLine.h"
#include "GuardedApplication.h"
#include "LocaleSettings.h"
#include "MainWindow.h"
#include "RenderCommand.h"
#include "WindowSystemStart.h"
#include "ZoomCommand.h"

#include <QIcon>

#include <optional>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quelvora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELVORA_VERSION));
    if (const auto exitCode = CommandLine::answerInformationOptions(argc, argv))
        return *exitCode;
    // A picture or a zoom's frames rendered from the command line need no
    // display.
    if (CommandLine::asksForZoom(argc, argv))
        return runZoomCommand(argc, argv);
    if (CommandLine::asksForRender(argc, argv))
        return runRenderCommand(argc, argv);

    // A wrong command line is told as such, display or none.
    CommandLine commandLine;
    if (!commandLine.parse(CommandLine::withoutToolkitOptions(argc, argv)))
        return CommandLine::kBadArguments;

    // No display to open the window on is said in one line, not with the
    // toolkit's abort.
    std::optional<WindowSystemStart> windowSystemStart(std::in_place);
    GuardedApplication application(argc, argv);
    windowSystemStart.reset();
    // The launcher entry's name without ".desktop".
    QGuiApplication::setDesktopFileName(QStringLiteral(QUELVORA_APP_ID));
    Q_INIT_RESOURCE(quelvora);
    readDecimalSeparatorFromLocale();
    installToolkitTranslations();
    application.setWindowIcon(QIcon(QStringLiteral(":/quelvora64.png")));
    MainWindow form;
    AboutBox aboutBox;
    form.setAboutBox(&aboutBox);
    form.setStartFile(commandLine.positionFile());
    form.show();
    return application.exec();
}
