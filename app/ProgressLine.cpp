#include "ProgressLine.h"

#include <unistd.h>

ProgressLine::ProgressLine(std::FILE *stream) : m_terminal(::isatty(::fileno(stream)) == 1), m_stream(stream)
{
}

void ProgressLine::show(const QString &text, bool last)
{
    const QByteArray bytes = text.toLocal8Bit();
    if (m_terminal) {
        std::fprintf(m_stream, "\r%s\033[K", bytes.constData());
        m_lineOpen = !last;
        if (last)
            std::fputc('\n', m_stream);
    } else {
        std::fprintf(m_stream, "%s\n", bytes.constData());
    }
    std::fflush(m_stream);
}

void ProgressLine::abandon()
{
    if (m_lineOpen)
        std::fputc('\n', m_stream);
    m_lineOpen = false;
}

QString ProgressLine::oneDecimal(double value)
{
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}
