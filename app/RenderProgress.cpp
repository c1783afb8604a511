/*
 * Turns a running count of finished pixels into progress lines. update() decides whether a line is
 * due, by elapsed time on a terminal and by tenths elsewhere, and print() works out the share and
 * the speed since construction. finish() bypasses both limits, so the closing line appears unless
 * quiet is set.
 */
#include "RenderProgress.h"

#include <QString>

namespace {
constexpr auto kTerminalInterval = std::chrono::milliseconds(200);
} // namespace

RenderProgress::RenderProgress(std::int64_t width, std::int64_t height, bool quiet, std::FILE *stream)
    : m_width(width), m_height(height), m_quiet(quiet), m_line(stream)
{
}

void RenderProgress::update(std::int64_t pixelsDone)
{
    if (m_quiet)
        return;
    if (m_line.onTerminal()) {
        const Clock::time_point now = Clock::now();
        if (now - m_lastShown < kTerminalInterval)
            return;
        m_lastShown = now;
        print(pixelsDone, false);
        return;
    }
    // Whole tenths only: a line at 10 %, 20 %, ... and none at 100 % before finish().
    const int tenths = static_cast<int>(pixelsDone * 10 / (m_width * m_height));
    // A jump over several tenths gives one line: at 600 x 400, going from 0 to 60,000 pixels makes
    // tenths 2, and the line reads 25 %.
    if (tenths > m_tenthsShown && tenths < 10) {
        m_tenthsShown = tenths;
        print(pixelsDone, false);
    }
}

void RenderProgress::finish(const std::optional<RedoCount> &redone)
{
    if (!m_quiet)
        print(m_width * m_height, true,
              redone ? ProgressLine::redoneText(*redone, m_width * m_height) : QString());
}

void RenderProgress::abandon()
{
    m_line.abandon();
}

void RenderProgress::print(std::int64_t pixelsDone, bool last, const QString &closing)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
    const double rows = static_cast<double>(pixelsDone) / static_cast<double>(m_width);
    const double rowsPerSecond = seconds > 0 ? rows / seconds : 0;
    // The division rounds down, so 239,999 of 240,000 pixels still show 99 %.
    const int percent = static_cast<int>(pixelsDone * 100 / (m_width * m_height));
    const QString text = QStringLiteral("Hotovo %1 %, %2 řádků/s")
                             .arg(percent, 3)
                             .arg(ProgressLine::oneDecimal(rowsPerSecond));
    m_line.show(text + closing, last);
}
