/*
 * The flag is set only after loadPosition() returns, so an exception caught by guarded() leads to
 * the starting view.
 */
#include "StartFile.h"

#include "MainWindow.h"

#include "ErrorHandler.h"

void showStartFile(MainWindow &window, const QString &fileName)
{
    const ViewFields startView = window.viewFields();
    bool shown = false;
    guarded([&] {
        window.loadPosition(fileName);
        shown = true;
    });
    if (shown)
        return;
    window.setViewFields(startView);
    renderView(window);
}
