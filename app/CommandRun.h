#pragma once

#include "view/ViewFields.h"

#include "base/Errors.h"

#include <QString>

#include <exception>
#include <optional>

struct PictureFormat;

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

// "<output>: <the format's reason> (W x H)." when the format cannot hold a
// picture of that size.
std::optional<QString> sizeRefusal(const PictureFormat &format, const QString &output, int width, int height);

// Tells a command's failure in one line: a file's own error as it is, an
// interrupt or a want of memory after the output's name, any other error
// of the program's (what a view's texts and numbers lead to) after the
// name of the file it is about. Anything else goes on.
void reportFailure(const std::exception_ptr &failure, const QString &output, const QString &aboutFile);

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
