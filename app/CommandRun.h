#pragma once

#include "view/ViewFields.h"

#include "base/Errors.h"

#include <QString>

// What the commands that run without a window (--render, --zoom) share:
// their messages, the interrupt, and the reading of a position file.
namespace CommandRun {

// The exit status of a failed file, render or write.
inline constexpr int kFailed = 1;

// One line on standard error, every byte of it.
void printLine(const QString &text);
// "Quelvora: <text>".
void printMessage(const QString &text);
QString messageOf(const Error &error);

// SIGINT and SIGTERM from now on only note the request; a render asks at
// its next progress report and stops with Interrupted.
void catchInterrupts();
bool interrupted();
class Interrupted : public Error {
public:
    Interrupted() : Error("Přerušeno") {}
};

// The view of a position file as the load button reads it into the start
// fields, except that a file without the section is refused
// (NotAPositionFileError): the picture would be the start view, with
// nothing to tell the wrong file from the right one. A coordinate that
// does not read with the locale's decimal separator but does with the
// other one (a comma or a full stop) takes the locale's: a file saved
// under one locale renders on machines that run under another.
ViewFields positionFileView(const QString &fileName);

} // namespace CommandRun
