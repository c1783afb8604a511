#pragma once

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

// Lets a window take one local file of a given extension dropped onto it
// from a file manager, anywhere on the window; every other drop (text,
// several files, remote addresses, other extensions) is refused. The
// window's own controls no longer take drops, so that a file dropped onto
// an edit field is not typed into it as text.
class FileDrop : public QObject {
    Q_OBJECT
public:
    // extension without the dot; compared regardless of case.
    FileDrop(QWidget *window, const QString &extension);

    // The file a drop would deliver, or empty when it is refused.
    QString acceptedFile(const QMimeData *data) const;

signals:
    // Emitted from the event loop once the drop itself has been answered:
    // the program the file was dragged from waits for that answer, and
    // should not wait for whatever the file starts here.
    void dropped(const QString &fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QString m_extension;
};
