/*
 * Writes progress text to a C stream and formats the figures in it. The constructor asks once
 * whether the stream is a terminal, which decides between rewriting one line and adding lines. The
 * formatting functions are static and use no stream.
 */
#include "ProgressLine.h"

#include <unistd.h>

ProgressLine::ProgressLine(std::FILE *stream) : m_terminal(::isatty(::fileno(stream)) == 1), m_stream(stream)
{
}

void ProgressLine::show(const QString &text, bool last)
{
    const QByteArray bytes = text.toLocal8Bit();
    if (m_terminal) {
        // The return goes to the line's start; the escape sequence erases what a longer earlier
        // text left over.
        std::fprintf(m_stream, "\r%s\033[K", bytes.constData());
        m_lineOpen = !last;
        if (last)
            std::fputc('\n', m_stream);
    } else {
        std::fprintf(m_stream, "%s\n", bytes.constData());
    }
    // A rewritten line has no line end, so buffering could hold it back.
    std::fflush(m_stream);
}

void ProgressLine::abandon()
{
    // Set only by an unfinished terminal line, so a log gets no blank line.
    if (m_lineOpen)
        std::fputc('\n', m_stream);
    m_lineOpen = false;
}

namespace {

QString withDecimalComma(double value, int decimals)
{
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A share in per cent to a thousandth: a few redone pixels of a large
// picture are well under a hundredth of a per cent, and a share above 0
// never reads as 0.
QString percentShare(std::int64_t part, std::int64_t whole)
{
    if (part == 0 || whole <= 0)
        return QStringLiteral("0 %");
    const double percent = 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    // Under 0.0005, three decimals would round to 0,000: 1 of 360000 is about 0.00028 and takes
    // the wording.
    return percent < 0.0005 ? QStringLiteral("pod 0,001 %")
                            : withDecimalComma(percent, 3) + QStringLiteral(" %");
}

} // namespace

QString ProgressLine::oneDecimal(double value)
{
    return withDecimalComma(value, 1);
}

QString ProgressLine::redoneText(const RedoCount &count, std::int64_t pixels)
{
    QString text = QStringLiteral(", znovu spočteno %1 z %2 pixelů (%3)")
                       .arg(count.redone)
                       .arg(pixels)
                       .arg(percentShare(count.redone, pixels));
    if (count.tied > 0)
        text += QStringLiteral(", z toho hraničních %1").arg(count.tied);
    return text;
}
