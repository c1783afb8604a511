#pragma once

#include <QFileIconProvider>

// Icons and type names for the file dialogs, decided by the name and the
// kind of entry (folder, file, link, other) only. Qt's own provider sniffs
// a file's contents to pick its type, and reading an entry such as
// /proc/kmsg or a FIFO waits for ever, freezing the dialog and the program.
class FileIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};
