#include "StartFile.h"

#include "MainWindow.h"

#include "ErrorHandler.h"
#include "IniFile.h"

#include <QFileInfo>

#include <cerrno>

void showStartFile(MainWindow &window, const QString &fileName)
{
    const ViewFields startView = window.viewFields();
    bool shown = false;
    guarded([&] {
        // The load button's dialog lets only existing files through; a name
        // given on the command line may name none.
        if (!QFileInfo::exists(fileName))
            throw IniFile::cannotOpenError(fileName, qt_error_string(ENOENT));
        window.loadPosition(fileName);
        shown = true;
    });
    if (shown)
        return;
    window.setViewFields(startView);
    renderView(window);
}
