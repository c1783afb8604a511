#pragma once

#include "ProgressLine.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

// Tells on standard error how far a zoom's frames have got: the frame in
// progress and its share, the frames done of the run's, frames a minute and
// the time left. On a terminal one line is rewritten in place a few times a
// second; elsewhere a line is written as each frame is done. The last line
// adds, when the run rendered deep frames, how many of their pixels were
// computed again.
class ZoomProgress {
public:
    // frames: how many this run covers; quiet: say nothing at all.
    ZoomProgress(int frames, bool quiet, std::FILE *stream = stderr);

    // A frame found complete from an earlier run: done without work.
    void frameKept();
    // Frame k (its number in the movie) starts.
    void frameStarted(int k);
    // share (0 .. 1) of the frame in progress is final.
    void update(double share);
    // The frame in progress is complete: redone is a deep frame's pixels
    // computed again (renderPicture) of its pixels, nothing for a frame on
    // the extended path.
    void frameDone(const std::optional<RedoCount> &redone = std::nullopt, std::int64_t pixels = 0);
    // Every frame is done.
    void finish();
    // The run failed: a line rewritten in place is ended.
    void abandon();

private:
    using Clock = std::chrono::steady_clock;
    void print(bool last);

    int m_frames;
    bool m_quiet;
    ProgressLine m_line;
    int m_done = 0;     // of m_frames, kept ones included
    int m_rendered = 0; // by this run
    int m_current = -1; // the frame in progress, or -1
    double m_share = 0;
    RedoCount m_deepRedone;        // of the deep frames rendered
    std::int64_t m_deepPixels = 0; // theirs
    Clock::time_point m_start{};   // when the first frame of this run started
    Clock::time_point m_lastShown{};
};
