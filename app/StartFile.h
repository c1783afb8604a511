#pragma once

#include <QString>

class MainWindow;

// The position file named on the command line takes the place of the first
// view. When it cannot be read or its view cannot be drawn, the error is
// shown as for the load button, and the view the program starts with is
// drawn instead, so that the window never opens on a half-loaded view.
void showStartFile(MainWindow &window, const QString &fileName);
