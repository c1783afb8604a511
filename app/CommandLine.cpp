#include "CommandLine.h"

#include "KeyboardShortcuts.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();

    Parser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Explorer of the Mandelbrot set. Without a file it starts at the default view."));
        parser.addPositionalArgument(QStringLiteral("FILE.pos"),
                                     QStringLiteral("A position file to show instead of the default view."),
                                     QStringLiteral("[FILE.pos]"));
    }
};

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

std::optional<int> CommandLine::answerInformationOptions(int argc, char **argv)
{
    // A plain application object connects to no display; the help text
    // takes the program's name from it.
    QCoreApplication application(argc, argv);
    Parser p;
    p.parser.parse(application.arguments());
    // The toolkit's own options are not listed without a display, so
    // --help-all shows what --help shows.
    if (p.parser.isSet(p.help) || p.parser.isSet(QStringLiteral("help-all"))) {
        print(stdout, p.parser.helpText() + QStringLiteral("\n") + KeyboardShortcuts::helpText());
        return 0;
    }
    if (p.parser.isSet(p.version)) {
        print(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion()));
        return 0;
    }
    return std::nullopt;
}

bool CommandLine::parse(const QStringList &arguments)
{
    Parser p;
    QString error;
    if (!p.parser.parse(arguments))
        error = p.parser.errorText();
    else if (p.parser.positionalArguments().size() > 1)
        error = QStringLiteral("Only one position file can be shown.");
    if (!error.isEmpty()) {
        print(stderr,
              QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(QCoreApplication::applicationName(), error));
        return false;
    }
    m_positionFile = p.parser.positionalArguments().value(0);
    return true;
}
