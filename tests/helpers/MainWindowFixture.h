#pragma once

#include "MainWindow.h"
#include "WindowControls.h"

#include <QImage>
#include <QStringList>

#include <memory>

// Starts the main window the way the program does (shown, start-up timer
// running) from the shared state of a program start, and, unless told
// otherwise, waits until the first render ended.
std::unique_ptr<MainWindow> startMainWindow(bool waitForFirstRender = true);

// Waits until no render runs and the start-up timer has fired.
bool waitUntilIdle(MainWindow &form, int timeoutMs = 60000);

// A copy of the window's picture as it is now.
QImage bitmapCopy(const MainWindow &form);

// The window's picture, for a test that plants a marker in it to see
// whether a render draws over it, or empties it. The window shows it
// read-only, but the picture itself is no constant: writing to it through
// this reference is defined.
Bitmap &writablePicture(MainWindow &form);

// Sets the four coordinate texts and the limit.
void setView(MainWindow &form, const QString &left, const QString &right, const QString &top,
             const QString &bottom, int limit);

// The eight fields of a view as texts, in the position file's order:

QStringList fieldTexts(const MainWindow &form);

// The window's controls in the order Tab goes through them, from the one
// that has the focus at start-up.
extern const QStringList kTabChain;

// The name of the window's control with the keyboard focus, empty if none
// has it; a spin field's focus is in its edit, which stands for the field.
QString controlWithFocus(const MainWindow &form);
