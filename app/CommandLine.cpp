/*
 * Turns the command line into a help or version answer, a request to render a picture or a zoom,
 * or the position file to show in the window. One option table, Parser, serves all of these, and
 * each function builds its own and then applies its own rules about which options and files belong
 * together. Toolkit options are unknown to that table, so withoutToolkitOptions() has to run
 * before the strict readers, which refuse unknown options. parse() does not refuse --render or
 * --zoom themselves, so asksForRender() and asksForZoom() have to be asked before it. Failures
 * come back as a text in *error, except in parse(), which prints its own.
 */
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

// The option table together with the parser that reads it. The parser member must stay first:
// members are initialised in the order of declaration, and help and version call it in their
// initialisers. The options are kept as members so that callers can ask isSet() and value() by
// member instead of repeating names.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    // Declared without a value name, so it is a plain flag, as --zoom is. The two files after it
    // are therefore positional arguments, and options may stand before, between or after them.
    QCommandLineOption render{QStringLiteral("render"),
                              QStringLiteral("Render the view of FILE.pos into OUTPUT (%1) without a "
                                             "window, and exit. Example:\n"
                                             "  Quelvora --render spiral.pos spiral.png --size 1920x1080")
                                  .arg(PictureFormats::suffixList(QStringLiteral("or")))};
    // The default of 600 is only told here. The option itself has no default value; the number in
    // force is the initial width and height in RenderRequest and ZoomRequest, so the three must be
    // changed together.
    QCommandLineOption size{
        QStringLiteral("size"),
        QStringLiteral("With --render or --zoom: the picture's width and height in pixels, each 1 to %1; "
                       "one number makes a square (default 600).")
            .arg(kMaxImageSide),
        QStringLiteral("W[xH]")};
    QCommandLineOption fit{QStringLiteral("fit"),
                           QStringLiteral("With --render: widen or narrow the view about its centre to the "
                                          "picture's aspect, keeping its height, so that nothing is "
                                          "stretched.")};
    QCommandLineOption zoom{
        QStringLiteral("zoom"),
        QStringLiteral("Render the frames of a zoom from the start view down to the view of TARGET.pos into "
                       "the folder OUTPUT (frame-000000.png, ...), or into a video when OUTPUT ends in .mp4 "
                       "(H.264), .webm (VP9) or .mkv (H.264), without a window, and exit. Every frame "
                       "is centred on the target's centre and has the picture's aspect; its height shrinks "
                       "by the same factor from each frame to the next, and the last frame is the target "
                       "as --fit renders it. All frames take the target's iteration limit and colours: the "
                       "colour of an escape step depends on the limit, so a limit changing from frame to "
                       "frame would make the movie flicker. Frames already in the folder are kept, so an "
                       "interrupted run goes on where it stopped. A video is made in one run, without "
                       "--range, and needs an even width and height (its colours are stored for two by two "
                       "pixels); it is written to a temporary file and renamed at the end. Examples:\n"
                       "  Quelvora --zoom spiral.pos frames --frames 300 --size 1280x720\n"
                       "  Quelvora --zoom spiral.pos spiral.mp4 --frames 300 --size 1280x720")};
    QCommandLineOption frames{
        QStringLiteral("frames"),
        QStringLiteral("With --zoom: the number of frames, 2 to %1.").arg(CommandLine::kMaxFrames),
        QStringLiteral("N")};
    QCommandLineOption from{QStringLiteral("from"),
                            QStringLiteral("With --zoom: start from the view of this position file instead "
                                           "of the program's start view (only its edges count)."),
                            QStringLiteral("START.pos")};
    QCommandLineOption fps{QStringLiteral("fps"),
                           QStringLiteral("With --zoom into a video: its frames a second, 1 to %1 (default "
                                          "%2).")
                               .arg(CommandLine::kMaxFramesPerSecond)
                               .arg(CommandLine::kDefaultFramesPerSecond),
                           QStringLiteral("F")};
    QCommandLineOption range{QStringLiteral("range"),
                             QStringLiteral("With --zoom: render only frames A to B (counted from 0), so "
                                            "that a movie can be shared out between machines."),
                             QStringLiteral("A-B")};
    QCommandLineOption quiet{QStringLiteral("quiet"),
                             QStringLiteral("With --render or --zoom: tell no progress.")};

    Parser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Explorer of the Mandelbrot set. Without a file it starts at the default view."));
        parser.addPositionalArgument(QStringLiteral("FILE.pos"),
                                     QStringLiteral("A position file to show instead of the default view."),
                                     QStringLiteral("[FILE.pos]"));
        parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                     QStringLiteral("With --render: the picture to write; with --zoom: "
                                                    "the folder of frames or the video."),
                                     QStringLiteral("[OUTPUT]"));
        // A new option must be added here as well as declared above, or the parser refuses it as
        // unknown. help and version are absent because their initialisers have already registered
        // them.
        parser.addOptions({render, zoom, size, fit, frames, from, fps, range, quiet});
    }
};

// Writes in the locale's encoding and flushes, so the text is out before the caller goes on.
void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// "W" or "WxH", decimal digits, each 1 .. kMaxImageSide.
bool parseSize(const QString &text, int *width, int *height)
{
    // At most six digits a side keeps toInt() below from overflowing. Signs, spaces and an empty
    // side do not match: "800x" is refused, while "800" and "800X600" pass.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,6})(?:[xX]([0-9]{1,6}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const int w = match.captured(1).toInt();
    // A lone number makes a square: "800" gives 800 by 800, "1920x1080" gives 1920 by 1080.
    const int h = match.hasCaptured(2) ? match.captured(2).toInt() : w;
    // The outputs are written only after this check, so a refused size leaves the caller's width
    // and height as they were.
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
// Names stand without dashes, since toolkitArgumentCount() strips one or two before comparing. A
// wrong hasValue would either swallow the argument after the option, perhaps the position file, or
// leave its value behind as a stray file name.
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
    // A view into the list's own string, so that dropping the dashes copies nothing. An argument
    // without a dash is a file or a value and is never the toolkit's.
    QStringView argument = arguments[i];
    if (argument.startsWith(QLatin1StringView("--")))
        argument = argument.mid(2);
    else if (argument.startsWith(QLatin1Char('-')))
        argument = argument.mid(1);
    else
        return 0;
    // The joined form carries its value with it and so counts as one argument: "-style=fusion"
    // gives 1, whereas "-style" followed by "fusion" gives 2 below.
    if (argument.startsWith(QLatin1StringView("style=")) ||
        argument.startsWith(QLatin1StringView("stylesheet=")) ||
        argument.startsWith(QLatin1StringView("qmljsdebugger=")))
        return 1;
    // Whole names are compared, so "style" does not catch "stylesheet". A "-style" at the very end
    // has no value to take and gives 0, which leaves it for the program's own parser to refuse.
    for (const ToolkitOption &option : kToolkitOptions)
        if (argument == option.name)
            return !option.hasValue ? 1 : i + 1 < arguments.size() ? 2 : 0;
    return 0;
}

} // namespace

// Uses parse() rather than the parser's process(), which would end the program itself on --help or
// on an error. The application object is local and gone on return, so the caller can create its
// own afterwards. When both are asked for, help wins over the version.
std::optional<int> CommandLine::answerInformationOptions(int argc, char **argv)
{
    // A plain application object connects to no display; the help text
    // takes the program's name from it.
    QCoreApplication application(argc, argv);
    Parser p;
    // The result is dropped on purpose: an unknown option makes parse() fail, yet the options it
    // does know are still recorded, so --help is found beside them.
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

namespace {

// A bare text comparison made before any parsing, from index 1 to skip the program's name. The
// whole argument must match, and its place does not matter: one that is really another option's
// value counts too.
bool asksFor(int argc, char **argv, const char *option)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

// The options of the other command, named in the refusal.
std::optional<QString> foreignOption(const Parser &p,
                                     std::initializer_list<const QCommandLineOption *> options)
{
    // The first match in the order of the list is named, not the first on the command line. The
    // list must point at options of this same parser's table.
    for (const QCommandLineOption *option : options)
        if (p.parser.isSet(*option))
            return QStringLiteral("--") + option->names().constFirst();
    return std::nullopt;
}

// The two files of a command (--render, --zoom) whose options are read
// into p, none of the other command's options among them.
std::optional<QStringList> commandFiles(Parser &p, const QStringList &arguments, const QString &command,
                                        const QString &filesComplaint,
                                        std::initializer_list<const QCommandLineOption *> foreign,
                                        QString *error)
{
    // Parsing comes first, because the files and set options read below are its results. On
    // failure the parser's own text becomes the reason.
    if (!p.parser.parse(arguments)) {
        *error = p.parser.errorText();
        return std::nullopt;
    }
    const QStringList files = p.parser.positionalArguments();
    // Exactly two, the program's name not counted. This comes before the check for foreign
    // options, so a line with both mistakes is told about its files.
    if (files.size() != 2) {
        *error = filesComplaint;
        return std::nullopt;
    }
    if (const auto option = foreignOption(p, foreign)) {
        *error = QStringLiteral("%1 nepatří k %2.").arg(*option, command);
        return std::nullopt;
    }
    return files;
}

// Succeeds without touching width and height when --size is absent, which leaves the request's
// defaults in force. It fails only for a size that is given and does not read.
bool readSize(const Parser &p, int *width, int *height, QString *error)
{
    if (!p.parser.isSet(p.size) || parseSize(p.parser.value(p.size), width, height))
        return true;
    *error = QStringLiteral("Neplatná velikost '%1': čekám šířku a výšku od 1 do %2 pixelů, např. 800x600 "
                            "nebo 800.")
                 .arg(p.parser.value(p.size))
                 .arg(kMaxImageSide);
    return false;
}

// A decimal count of at most seven digits, or -1.
int countOf(const QString &text)
{
    // Seven digits are enough for kMaxFrames, 1000000, and always fit an int. The -1 for anything
    // else, such as "", "+5" or "1.5", lies below the lowest value each caller accepts, so their
    // range checks refuse it without a separate test.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,7}$"));
    return digits.match(text).hasMatch() ? text.toInt() : -1;
}

} // namespace

bool CommandLine::asksForRender(int argc, char **argv)
{
    return asksFor(argc, argv, "--render");
}

bool CommandLine::asksForZoom(int argc, char **argv)
{
    return asksFor(argc, argv, "--zoom");
}

// Checks the form of the command line alone: whether the files exist or the output's suffix is
// known is not looked at. --zoom is among the foreign options, as --render is in parseZoom(), so a
// line with both is refused by either.
std::optional<CommandLine::RenderRequest> CommandLine::parseRender(const QStringList &arguments,
                                                                   QString *error)
{
    Parser p;
    const auto files = commandFiles(
        p, arguments, QStringLiteral("--render"),
        QStringLiteral("--render chce dva soubory: pozici výřezu a obrázek, který z ní vznikne."),
        {&p.zoom, &p.frames, &p.from, &p.fps, &p.range}, error);
    if (!files)
        return std::nullopt;
    RenderRequest request;
    request.positionFile = (*files)[0];
    request.output = (*files)[1];
    request.fit = p.parser.isSet(p.fit);
    request.quiet = p.parser.isSet(p.quiet);
    if (!readSize(p, &request.width, &request.height, error))
        return std::nullopt;
    return request;
}

// The checks run in a fixed order because the range is measured against the frame count, which
// must be read and bounded first. Whether OUTPUT is a folder or a video plays no part here, so
// --fps and --range are taken for both.
std::optional<CommandLine::ZoomRequest> CommandLine::parseZoom(const QStringList &arguments, QString *error)
{
    Parser p;
    const auto files =
        commandFiles(p, arguments, QStringLiteral("--zoom"),
                     QStringLiteral("--zoom chce dva soubory: pozici cíle a složku nebo video, do kterých "
                                    "půjdou snímky."),
                     {&p.render, &p.fit}, error);
    if (!files)
        return std::nullopt;
    ZoomRequest request;
    request.targetFile = (*files)[0];
    request.output = (*files)[1];
    // Without --from the value is an empty string, which in ZoomRequest means the program's start
    // view.
    request.startFile = p.parser.value(p.from);
    request.quiet = p.parser.isSet(p.quiet);
    // A missing count gets its own message; otherwise the one below would quote an empty value.
    if (!p.parser.isSet(p.frames)) {
        *error = QStringLiteral("--zoom chce počet snímků: --frames N.");
        return std::nullopt;
    }
    request.frameCount = countOf(p.parser.value(p.frames));
    if (request.frameCount < 2 || request.frameCount > kMaxFrames) {
        *error = QStringLiteral("Neplatný počet snímků '%1': čekám číslo od 2 do %2.")
                     .arg(p.parser.value(p.frames))
                     .arg(kMaxFrames);
        return std::nullopt;
    }
    // Without --range the whole zoom is rendered: 300 frames run from 0, the initial firstFrame,
    // to 299.
    request.lastFrame = request.frameCount - 1;
    if (p.parser.isSet(p.range)) {
        const QString text = p.parser.value(p.range);
        // Split at the first dash: "10-19" gives 10 and 19. With no dash both ends are -1. "1-2-3"
        // leaves "2-3" as its second part, which is no count and also gives -1.
        const qsizetype dash = text.indexOf(QLatin1Char('-'));
        const int first = dash < 0 ? -1 : countOf(text.left(dash));
        const int last = dash < 0 ? -1 : countOf(text.mid(dash + 1));
        // These three tests cover every bad form: a missing or unreadable A is below 0, and an
        // unreadable B is -1 and so below A. With 300 frames "0-299" passes and "0-300" does not;
        // "5-5" is a single frame.
        if (first < 0 || last < first || last >= request.frameCount) {
            *error = QStringLiteral("Neplatný rozsah snímků '%1': čekám A-B, 0 <= A <= B <= %2.")
                         .arg(text)
                         .arg(request.frameCount - 1);
            return std::nullopt;
        }
        request.firstFrame = first;
        request.lastFrame = last;
    }
    if (p.parser.isSet(p.fps)) {
        const int fps = countOf(p.parser.value(p.fps));
        if (fps < 1 || fps > kMaxFramesPerSecond) {
            *error = QStringLiteral("Neplatný počet snímků za sekundu '%1': čekám celé číslo od 1 do %2.")
                         .arg(p.parser.value(p.fps))
                         .arg(kMaxFramesPerSecond);
            return std::nullopt;
        }
        // Set only when --fps is given. The default is not filled in here, so the reader of the
        // request can tell an explicit rate from none.
        request.framesPerSecond = fps;
    }
    if (!readSize(p, &request.width, &request.height, error))
        return std::nullopt;
    return request;
}

// Decodes everything first, since an option's value is looked up in the argument after it.
// "Quelvora -style fusion a.pos" comes out as "Quelvora a.pos".
QStringList CommandLine::withoutToolkitOptions(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QStringList own;
    for (qsizetype i = 0; i < arguments.size();) {
        // The first argument is the program's name and is kept whatever it looks like, because the
        // parser skips the first entry of its list.
        const qsizetype taken = i == 0 ? 0 : toolkitArgumentCount(arguments, i);
        if (taken == 0)
            own.append(arguments[i++]);
        else
            i += taken;
    }
    return own;
}

// The checks form one chain, so a single complaint is printed even when several apply. Options
// that belong to --render or --zoom are known to the parser and would pass unnoticed without the
// last check.
bool CommandLine::parse(const QStringList &arguments)
{
    Parser p;
    QString error;
    if (!p.parser.parse(arguments))
        error = p.parser.errorText();
    else if (p.parser.positionalArguments().size() > 1)
        error = QStringLiteral("Only one position file can be shown.");
    else if (const auto option =
                 foreignOption(p, {&p.size, &p.quiet, &p.fit, &p.frames, &p.from, &p.fps, &p.range}))
        error = QStringLiteral("%1 platí jen s --render nebo --zoom.").arg(*option);
    if (!error.isEmpty()) {
        print(stderr, QStringLiteral("%1: %2\n").arg(QCoreApplication::applicationName(), error));
        return false;
    }
    // Reached only by a correct line, so a refused one leaves the stored name alone. value(0)
    // gives an empty string when no file was named, which positionFile() hands on as "none".
    m_positionFile = p.parser.positionalArguments().value(0);
    return true;
}
