#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's command line: Quelvora [FILE.pos], or --help, or --version,
// or Quelvora --render FILE.pos OUTPUT [--size W[xH]] [--fit] [--quiet], or
// Quelvora --zoom TARGET.pos OUTPUT --frames N [--from START.pos]
// [--size W[xH]] [--fps F] [--range A-B] [--quiet].
class CommandLine {
public:
    // The exit status of a wrong command line, for the window and --render.
    static constexpr int kBadArguments = 2;

    // Answers --help and --version on standard output and says the exit
    // code; nothing when neither is asked for. Runs before the program's
    // application object exists, so that both work without a display.
    // Anything it does not know may be the toolkit's own and is left to
    // parse().
    static std::optional<int> answerInformationOptions(int argc, char **argv);

    // True when the arguments ask for a picture to be rendered without the
    // window (--render anywhere among them), or a zoom's frames (--zoom).
    static bool asksForRender(int argc, char **argv);
    static bool asksForZoom(int argc, char **argv);

    // The most frames a zoom has: their numbers keep to six digits.
    static constexpr int kMaxFrames = 1'000'000;
    // A video's frames a second, when --fps does not say; and the most it
    // may say (beyond any display's rate, within every codec's time base).
    static constexpr int kDefaultFramesPerSecond = 30;
    static constexpr int kMaxFramesPerSecond = 1000;

    // What --render asks for.
    struct RenderRequest {
        QString positionFile;
        QString output;
        int width = 600;
        int height = 600;
        bool fit = false;
        bool quiet = false;
    };

    // What --zoom asks for: frames firstFrame .. lastFrame of frameCount.
    struct ZoomRequest {
        QString targetFile;
        QString startFile; // empty: the program's start view
        QString output;
        int frameCount = 0;
        int firstFrame = 0, lastFrame = 0;
        int width = 600;
        int height = 600;
        std::optional<int> framesPerSecond; // --fps, when given
        bool quiet = false;
    };

    // Reads a --render command line (the program's name first). A wrong
    // one gives none and the reason in *error, without the program's name.
    static std::optional<RenderRequest> parseRender(const QStringList &arguments, QString *error);
    // The same for --zoom.
    static std::optional<ZoomRequest> parseZoom(const QStringList &arguments, QString *error);

    // The arguments of main(), decoded as the application object decodes
    // them, without the options the toolkit takes for itself (-platform,
    // -style, -display and the like, with their values), so that the rest
    // can be checked before anything needs a display.
    static QStringList withoutToolkitOptions(int argc, char **argv);

    // Reads the program's own arguments (the program's name first). A wrong
    // command line is reported in one line on standard error and returns
    // false.
    bool parse(const QStringList &arguments);

    // The position file to show at start-up, or empty.
    const QString &positionFile() const { return m_positionFile; }

private:
    QString m_positionFile;
};
