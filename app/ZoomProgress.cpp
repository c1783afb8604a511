/*
 * Turns the calls made around each frame into a progress line. Kept and rendered frames both count
 * as done, but speed is measured from rendered work alone. frameStarted() must precede a frame's
 * update() calls, and frameDone() closes it; print() derives the text from these shared counts.
 */
#include "ZoomProgress.h"

#include <QString>

#include <cmath>

namespace {

constexpr auto kTerminalInterval = std::chrono::milliseconds(200);

// "1:02:03".
QString clockTime(double seconds)
{
    // Rounded once, before the split, so no field can reach 60: 3723.4 gives 3723, shown as
    // 1:02:03.
    const auto whole = static_cast<long long>(std::llround(seconds));
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

ZoomProgress::ZoomProgress(int frames, bool quiet, std::FILE *stream)
    : m_frames(frames), m_quiet(quiet), m_line(stream)
{
}

void ZoomProgress::frameKept()
{
    ++m_done;
}

void ZoomProgress::frameStarted(int k)
{
    // Holds only for the run's first rendered frame, so time spent skipping kept frames doesn't
    // lower the rate.
    if (m_rendered == 0 && m_current < 0)
        m_start = Clock::now();
    m_current = k;
    m_share = 0;
}

void ZoomProgress::update(double share)
{
    m_share = share;
    if (m_quiet || !m_line.onTerminal())
        return;
    const Clock::time_point now = Clock::now();
    if (now - m_lastShown < kTerminalInterval)
        return;
    m_lastShown = now;
    print(false);
}

void ZoomProgress::frameDone(const std::optional<RedoCount> &redone, std::int64_t pixels)
{
    if (redone) {
        m_deepRedone += *redone;
        m_deepPixels += pixels;
    }
    ++m_done;
    ++m_rendered;
    // Cleared before printing: m_done already includes this frame, and a leftover share would
    // count it twice.
    m_share = 0;
    m_current = -1;
    if (!m_quiet && !m_line.onTerminal())
        print(false);
}

void ZoomProgress::finish()
{
    if (!m_quiet)
        print(true);
}

void ZoomProgress::abandon()
{
    m_line.abandon();
}

void ZoomProgress::print(bool last)
{
    // Without rendered work m_start may be unset, as when every frame was kept, so the rate stays
    // 0.
    const double minutes =
        m_rendered + m_share > 0 ? std::chrono::duration<double>(Clock::now() - m_start).count() / 60 : 0;
    const double work = m_rendered + m_share;
    const double perMinute = minutes > 0 ? work / minutes : 0;
    QString text = QStringLiteral("Hotovo %1 z %2 snímků").arg(m_done).arg(m_frames);
    if (m_current >= 0 && !last)
        text += QStringLiteral(", snímek %1: %2 %").arg(m_current).arg(static_cast<int>(m_share * 100), 3);
    text += QStringLiteral(", %1 snímků/min").arg(ProgressLine::oneDecimal(perMinute));
    if (!last) {
        // With 10 frames, 4 kept, 1 rendered and a share of 0.5 after 3 minutes, the rate is 0.5
        // and 4.5 frames remain: 0:09:00.
        const double left = m_frames - m_done - m_share;
        text += perMinute > 0 ? QStringLiteral(", zbývá %1").arg(clockTime(left / perMinute * 60))
                              : QStringLiteral(", zbývá ?");
    } else if (m_deepPixels > 0) {
        text += ProgressLine::redoneText(m_deepRedone, m_deepPixels);
    }
    m_line.show(text, last);
}
