#include "RenderProgress.h"

#include <QString>

#include <unistd.h>

namespace {
constexpr auto kTerminalInterval = std::chrono::milliseconds(200);
} // namespace

RenderProgress::RenderProgress(std::int64_t width, std::int64_t height, bool quiet, std::FILE *stream)
    : m_width(width), m_height(height), m_quiet(quiet), m_terminal(::isatty(::fileno(stream)) == 1),
      m_stream(stream)
{
}

void RenderProgress::update(std::int64_t pixelsDone)
{
    if (m_quiet)
        return;
    if (m_terminal) {
        const Clock::time_point now = Clock::now();
        if (now - m_lastShown < kTerminalInterval)
            return;
        m_lastShown = now;
        print(pixelsDone, false);
        return;
    }
    // Whole tenths only: a line at 10 %, 20 %, ... and none at 100 % before finish().
    const int tenths = static_cast<int>(pixelsDone * 10 / (m_width * m_height));
    if (tenths > m_tenthsShown && tenths < 10) {
        m_tenthsShown = tenths;
        print(pixelsDone, false);
    }
}

void RenderProgress::finish()
{
    if (!m_quiet)
        print(m_width * m_height, true);
}

void RenderProgress::abandon()
{
    if (m_lineOpen)
        std::fputc('\n', m_stream);
    m_lineOpen = false;
}

void RenderProgress::print(std::int64_t pixelsDone, bool last)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    const double rows = static_cast<double>(pixelsDone) / static_cast<double>(m_width);
    const double rowsPerSecond = seconds > 0 ? rows / seconds : 0;
    const int percent = static_cast<int>(pixelsDone * 100 / (m_width * m_height));
    const QString text =
        QStringLiteral("Hotovo %1 %, %2 řádků/s")
            .arg(percent, 3)
            .arg(QString::number(rowsPerSecond, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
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
