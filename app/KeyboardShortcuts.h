#pragma once

#include <QString>

#include <functional>

class QWidget;

// The main window's keys: the shortcuts that work wherever the focus is in
// the window, and the list of every key the window and the About box take,
// as --help prints it.
namespace KeyboardShortcuts {

// What the shortcuts run: handlers of the window, each as its button would.
struct Commands {
    std::function<void()> savePosition;
    std::function<void()> loadPosition;
    std::function<void()> savePicture;
    std::function<void()> draw;
    std::function<void()> about;
    std::function<void()> quit;
};

// Gives the window its shortcuts; each runs its command through the error
// guard, as the buttons' handlers run.
void install(QWidget &window, const Commands &commands);

// One key a line, with what it does. Needs no display.
QString helpText();

} // namespace KeyboardShortcuts
