#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <utility>

// The default error handler: an error ends the command that raised it and
// its message is shown in a message box; the event loop then goes on.
namespace ErrorHandler {

// The message box title: the executable's file name without folder and
// without anything from its first "." on, first letter as stored and the
// rest in lower case.
QString titleFor(const QString &executablePath);
QString applicationTitle();

// Appends a full stop when the last character's code is above that of ".".
QString withFullStop(const QString &message);

// The message with every control character shown as a visible symbol:
// U+2400 and on for NUL to U+001F, U+2421 for DEL, "\x80" to "\x9F" for
// the C1 controls. Messages quote what files and fields hold, and these
// would otherwise cut the text, break its lines or vanish.
QString visibleText(const QString &message);

// The message of an error as raised: our own errors' whole text, what()
// of any other.
QString messageOf(const std::exception &error);

// A message as the message box shows it: with its full stop and every
// control character visible.
QString shownText(const QString &message);

// Shows the stop-icon message box with an OK button and waits for it. The
// text is shown as it is, never as rich text.
void showMessage(const QString &message);
void showException(const std::exception &error);

} // namespace ErrorHandler

// Runs one event handler. No exception may cross Qt's own frames, so every
// handler entry goes through here and errors end up in the message box.
template <class Handler> void guarded(Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception &error) {
        ErrorHandler::showException(error);
    } catch (...) {
        ErrorHandler::showMessage(QStringLiteral("Unknown error"));
    }
}

// Connects a signal to a receiver's member handler through guarded().
template <class Sender, class Signal, class Receiver, class... Args>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, Receiver *receiver,
                                       void (Receiver::*handler)(Args...))
{
    return QObject::connect(sender, signal, receiver, [receiver, handler](Args... args) {
        guarded([&] { (receiver->*handler)(args...); });
    });
}
