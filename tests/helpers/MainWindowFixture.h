#pragma once

#include "Unit1.h"

#include <QImage>
#include <QStringList>

#include <memory>

// Starts the main window the way the program does (shown, start-up timer
// running) from the shared state of a program start, and, unless told
// otherwise, waits until the first render ended.
std::unique_ptr<TForm1> startMainWindow(bool waitForFirstRender = true);

// Waits until no render runs and the start-up timer has fired.
bool waitUntilIdle(TForm1 &form, int timeoutMs = 60000);

// A copy of FractalBitmap as it is now.
QImage bitmapCopy();

// Sets the four coordinate texts and the limit.
void setView(TForm1 &form, const QString &left, const QString &right, const QString &top,
             const QString &bottom, int maxIter);

// The eight fields of a view as texts, in the position file's order:
// Edit1 to Edit4, then SpinEdit1 to SpinEdit4.
QStringList fieldTexts(const TForm1 &form);
