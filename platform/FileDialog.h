#pragma once

#include <QString>

class QWidget;

// The common open and save dialogs, set up the way the program's buttons
// describe them: name filters, a default extension, and the file name
// chosen last time. Always Qt's own dialog (not the desktop's), so that it
// looks the same everywhere, can carry a picture preview and can be driven
// by tests: while execute() runs, the QFileDialog is
// QApplication::activeModalWidget(). Nothing in it reads a
// file's contents except the preview, and that only from regular files of
// a bounded size, so no FIFO, device or /proc entry can make it wait.
class FileDialog {
public:
    enum class Mode { Open, Save };

    explicit FileDialog(Mode mode) : m_mode(mode) {}

    // Qt's name filters, as shown: "Pozice výřezu (*.pos)", the patterns in
    // the parentheses separated by spaces; several filters separated by ";;".
    void setFilter(const QString &filter) { m_filter = filter; }
    const QString &filter() const { return m_filter; }

    // Without the dot. Appended to a chosen name that has no extension.
    void setDefaultExt(const QString &extension) { m_defaultExt = extension; }
    const QString &defaultExt() const { return m_defaultExt; }

    // The name chosen last (absolute), or one to start with; the dialog
    // opens in its folder with it filled in.
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    const QString &fileName() const { return m_fileName; }

    // The folder to open in while there is no file name yet.
    void setInitialDir(const QString &folder) { m_initialDir = folder; }

    // Open mode: refuse a name that does not exist, as the user types it.
    void setFileMustExist(bool mustExist) { m_fileMustExist = mustExist; }

    // A pane beside the file list showing the selected picture.
    void setPicturePreview(bool preview) { m_picturePreview = preview; }

    // Shows the dialog modally as a child of parent. Overwriting is never
    // questioned. Returns false, keeping fileName(), when the user cancels
    // or the chosen name is empty.
    bool execute(QWidget *parent);

    // name plus "." and extension when the name's last part has no dot.
    static QString withDefaultExt(const QString &name, const QString &extension);

private:
    Mode m_mode;
    QString m_filter;
    QString m_defaultExt;
    QString m_fileName;
    QString m_initialDir;
    bool m_fileMustExist = false;
    bool m_picturePreview = false;
};
