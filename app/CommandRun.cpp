#include "CommandRun.h"

#include "StartView.h"

#include "PictureFormats.h"
#include "PositionFileReader.h"

#include "files/PositionFile.h"
#include "text/CoordinateNotation.h"
#include "text/DecimalSeparator.h"

#include <QCoreApplication>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

// A coordinate field holds at most kMaxCoordinateLength characters; a longer
// text loaded into it is cut there, and so it is here.
constexpr qsizetype kLineEditLength = kMaxCoordinateLength;

volatile std::sig_atomic_t g_interrupted = 0; // set by the signal handler, read by the render

extern "C" void noteInterrupt(int)
{
    g_interrupted = 1;
}

// The text in the locale's notation when it is a number in the other one.
std::string withLocaleSeparator(std::string text)
{
    const std::string &own = decimalSeparator();
    if (CoordinateNotation::scan(text, own))
        return text;
    for (const std::string_view other : {std::string_view(","), std::string_view(".")}) {
        if (other == own || !CoordinateNotation::scan(text, other))
            continue;
        // The grammar has one separator at most, and it read as one.
        const std::size_t at = text.find(other);
        if (at != std::string::npos)
            text.replace(at, other.size(), own);
        return text;
    }
    return text;
}

} // namespace

namespace CommandRun {

void printLine(const QString &text)
{
    // A message may quote a file's bytes, NULs included: write them all.
    const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void printMessage(const QString &text)
{
    printLine(QStringLiteral("%1: %2").arg(QCoreApplication::applicationName(), text));
}

QString messageOf(const Error &error)
{
    const std::string &text = error.message();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<QString> sizeRefusal(const PictureFormat &format, const QString &output, int width, int height)
{
    const auto refusal = format.sizeRefusal(width, height);
    if (!refusal)
        return std::nullopt;
    return QStringLiteral("%1: %2 (%3 x %4).").arg(output, *refusal).arg(width).arg(height);
}

void reportFailure(const std::exception_ptr &failure, const QString &output, const QString &aboutFile)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FileCreateError &e) {
        printMessage(QStringLiteral("%1.").arg(messageOf(e)));
    } catch (const IniFileError &e) {
        printMessage(QStringLiteral("%1.").arg(messageOf(e)));
    } catch (const Interrupted &e) {
        printMessage(QStringLiteral("%1: %2.").arg(output, messageOf(e)));
    } catch (const Error &e) {
        printMessage(QStringLiteral("%1: %2.").arg(aboutFile, messageOf(e)));
    } catch (const std::bad_alloc &) {
        printMessage(QStringLiteral("%1: Nedostatek paměti.").arg(output));
    }
}

void catchInterrupts()
{
    std::signal(SIGINT, noteInterrupt);
    std::signal(SIGTERM, noteInterrupt);
}

bool interrupted()
{
    return g_interrupted != 0;
}

ViewFields positionFileView(const QString &fileName)
{
    ViewFields fields = StartView::fields();
    const PositionFile::Contents contents =
        readPositionFile(fileName, fields.coordinates, MissingSection::Refused);
    for (std::size_t i = 0; i < contents.coordinates.size(); ++i)
        fields.coordinates[i] = withLocaleSeparator(
            QString::fromStdString(contents.coordinates[i]).left(kLineEditLength).toStdString());
    if (contents.limit)
        fields.limit = *contents.limit;
    for (std::size_t i = 0; i < contents.scheme.size(); ++i)
        if (contents.scheme[i])
            fields.scheme[i] =
                std::clamp(*contents.scheme[i], StartView::kChannelMin, StartView::kChannelMax);
    return fields;
}

} // namespace CommandRun
