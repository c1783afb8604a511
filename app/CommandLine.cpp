#include "CommandLine.h"

#include "KeyboardShortcuts.h"

#include "PictureFormats.h"

#include "base/ImageGeometry.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>

namespace {

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption render{QStringLiteral("render"),
                              QStringLiteral("Render the view of FILE.pos into OUTPUT (%1) without a "
                                             "window, and exit. Example:\n"
                                             "  Quelvora --render spiral.pos spiral.png --size 1920x1080")
                                  .arg(PictureFormats::suffixList(QStringLiteral("or")))};
    QCommandLineOption size{
        QStringLiteral("size"),
        QStringLiteral("With --render: the picture's width and height in pixels, each 1 to %1; "
                       "one number makes a square (default 600).")
            .arg(kMaxImageSide),
        QStringLiteral("W[xH]")};
    QCommandLineOption quiet{QStringLiteral("quiet"), QStringLiteral("With --render: tell no progress.")};

    Parser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Explorer of the Mandelbrot set. Without a file it starts at the default view."));
        parser.addPositionalArgument(QStringLiteral("FILE.pos"),
                                     QStringLiteral("A position file to show instead of the default view."),
                                     QStringLiteral("[FILE.pos]"));
        parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                     QStringLiteral("With --render: the picture to write."),
                                     QStringLiteral("[OUTPUT]"));
        parser.addOptions({render, size, quiet});
    }
};

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// "W" or "WxH", decimal digits, each 1 .. kMaxImageSide.
bool parseSize(const QString &text, int *width, int *height)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,6})(?:[xX]([0-9]{1,6}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const int w = match.captured(1).toInt();
    const int h = match.hasCaptured(2) ? match.captured(2).toInt() : w;
    if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide)
        return false;
    *width = w;
    *height = h;
    return true;
}

// The options the toolkit's application object, its widgets and its X11
// plugin take out of the command line, with or without a second dash; those
// with a value take the next argument (a few also "=value"). The X11
// plugin's are taken under any window system: elsewhere the toolkit would
// leave them, and the window has no use for them either.
struct ToolkitOption {
    QLatin1StringView name;
    bool hasValue;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {QLatin1StringView("platform"), true},
    {QLatin1StringView("platformpluginpath"), true},
    {QLatin1StringView("platformtheme"), true},
    {QLatin1StringView("plugin"), true},
    {QLatin1StringView("qwindowgeometry"), true},
    {QLatin1StringView("qwindowtitle"), true},
    {QLatin1StringView("qwindowicon"), true},
    {QLatin1StringView("session"), true},
    {QLatin1StringView("style"), true},
    {QLatin1StringView("stylesheet"), true},
    {QLatin1StringView("reverse"), false},
    {QLatin1StringView("testability"), false},
    {QLatin1StringView("widgetcount"), false},
    {QLatin1StringView("display"), true},
    {QLatin1StringView("name"), true},
    {QLatin1StringView("visual"), true},
    {QLatin1StringView("geometry"), true},
    {QLatin1StringView("title"), true},
    {QLatin1StringView("icon"), true},
    {QLatin1StringView("nograb"), false},
    {QLatin1StringView("dograb"), false},
    {QLatin1StringView("qmljsdebugger"), true},
};

// How many arguments from arguments[i] on the toolkit takes: 0 when
// arguments[i] is not its option, or lacks the value it needs.
qsizetype toolkitArgumentCount(const QStringList &arguments, qsizetype i)
{
    QStringView argument = arguments[i];
    if (argument.startsWith(QLatin1StringView("--")))
        argument = argument.mid(2);
    else if (argument.startsWith(QLatin1Char('-')))
        argument = argument.mid(1);
    else
        return 0;
    if (argument.startsWith(QLatin1StringView("style=")) ||
        argument.startsWith(QLatin1StringView("stylesheet=")) ||
        argument.startsWith(QLatin1StringView("qmljsdebugger=")))
        return 1;
    for (const ToolkitOption &option : kToolkitOptions)
        if (argument == option.name)
            return !option.hasValue ? 1 : i + 1 < arguments.size() ? 2 : 0;
    return 0;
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

bool CommandLine::asksForRender(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--render") == 0)
            return true;
    return false;
}

std::optional<CommandLine::RenderRequest> CommandLine::parseRender(const QStringList &arguments,
                                                                   QString *error)
{
    Parser p;
    if (!p.parser.parse(arguments)) {
        *error = p.parser.errorText();
        return std::nullopt;
    }
    const QStringList files = p.parser.positionalArguments();
    if (files.size() != 2) {
        *error = QStringLiteral("--render chce dva soubory: pozici výřezu a obrázek, který z ní vznikne.");
        return std::nullopt;
    }
    RenderRequest request;
    request.positionFile = files[0];
    request.output = files[1];
    request.quiet = p.parser.isSet(p.quiet);
    if (p.parser.isSet(p.size) && !parseSize(p.parser.value(p.size), &request.width, &request.height)) {
        *error =
            QStringLiteral("Neplatná velikost '%1': čekám šířku a výšku od 1 do %2 pixelů, např. 800x600 "
                           "nebo 800.")
                .arg(p.parser.value(p.size))
                .arg(kMaxImageSide);
        return std::nullopt;
    }
    return request;
}

QStringList CommandLine::withoutToolkitOptions(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QStringList own;
    for (qsizetype i = 0; i < arguments.size();) {
        const qsizetype taken = i == 0 ? 0 : toolkitArgumentCount(arguments, i);
        if (taken == 0)
            own.append(arguments[i++]);
        else
            i += taken;
    }
    return own;
}

bool CommandLine::parse(const QStringList &arguments)
{
    Parser p;
    QString error;
    if (!p.parser.parse(arguments))
        error = p.parser.errorText();
    else if (p.parser.positionalArguments().size() > 1)
        error = QStringLiteral("Only one position file can be shown.");
    else if (p.parser.isSet(p.size) || p.parser.isSet(p.quiet))
        error = QStringLiteral("--size a --quiet platí jen s --render.");
    if (!error.isEmpty()) {
        print(stderr, QStringLiteral("%1: %2\n").arg(QCoreApplication::applicationName(), error));
        return false;
    }
    m_positionFile = p.parser.positionalArguments().value(0);
    return true;
}
