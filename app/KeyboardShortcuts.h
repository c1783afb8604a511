#pragma once

#include <QString>

class MainWindow;

// The main window's keys: the shortcuts that work wherever the focus is in
// the window, and the list of every key the window and the About box take,
// as --help prints it.
namespace KeyboardShortcuts {

// Gives the window its shortcuts; each runs a handler of the window, as its
// button would.
void install(MainWindow &window);

// One key a line, with what it does. Needs no display.
QString helpText();

} // namespace KeyboardShortcuts
