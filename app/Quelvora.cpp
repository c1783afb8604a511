#include "AboutBox.h"
#include "CommandLine.h"
#include "GuardedApplication.h"
#include "LocaleSettings.h"
#include "MainWindow.h"
#include "RenderCommand.h"

#include <QIcon>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quelvora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELVORA_VERSION));
    if (const auto exitCode = CommandLine::answerInformationOptions(argc, argv))
        return *exitCode;
    // A picture rendered from the command line needs no display.
    if (CommandLine::asksForRender(argc, argv))
        return runRenderCommand(argc, argv);

    GuardedApplication application(argc, argv);
    // The launcher entry's name without ".desktop".
    QGuiApplication::setDesktopFileName(QStringLiteral(QUELVORA_APP_ID));
    CommandLine commandLine;
    if (!commandLine.parse(application.arguments()))
        return 1;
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
