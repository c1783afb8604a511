#pragma once

#include "ProgressLine.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

// Tells on standard error how far a picture render has got: the share done
// and the rows a second. On a terminal one line is rewritten in place a few
// times a second; elsewhere (a log, a pipe) a line is written at every
// tenth, so that the record stays short. The last line says 100 %, and for
// a deep view how many pixels were computed again.
class RenderProgress {
public:
    // quiet: say nothing at all.
    RenderProgress(std::int64_t width, std::int64_t height, bool quiet, std::FILE *stream = stderr);

    // pixelsDone of width * height are final.
    void update(std::int64_t pixelsDone);
    // The render is complete; redone is a deep view's pixels computed
    // again (renderPicture), nothing for a view on the extended path.
    void finish(const std::optional<RedoCount> &redone = std::nullopt);
    // The render failed: a line rewritten in place is ended, so that the
    // message comes on a line of its own.
    void abandon();

private:
    using Clock = std::chrono::steady_clock;
    void print(std::int64_t pixelsDone, bool last, const QString &closing = QString());

    std::int64_t m_width, m_height;
    bool m_quiet;
    ProgressLine m_line;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_lastShown{};
    int m_tenthsShown = 0;
};
