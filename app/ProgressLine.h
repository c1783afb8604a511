#pragma once

#include "engine/RedoCount.h"

#include <QString>

#include <cstdint>
#include <cstdio>

// A command's progress line on a stream: on a terminal one line rewritten
// in place, elsewhere (a log, a pipe) a line each time, so that the record
// reads top to bottom.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE *stream);

    bool onTerminal() const { return m_terminal; }
    // Shows the text; last ends the line on a terminal.
    void show(const QString &text, bool last);
    // Ends a line rewritten in place, so that a message comes on a line of
    // its own.
    void abandon();

    // A number with one decimal, in the program's decimal comma.
    static QString oneDecimal(double value);
    // The closing words on a deep picture's (or movie's) pixels computed
    // again, of the pixels it has: ", znovu spočteno 43 z 360000 pixelů
    // (0,012 %)", and how many were ties when there were any.
    static QString redoneText(const RedoCount &count, std::int64_t pixels);

private:
    bool m_terminal;
    std::FILE *m_stream;
    bool m_lineOpen = false; // a terminal line without its line end yet
};
