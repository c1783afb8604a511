/*
 * Filters the window's drag and drop events and answers them here, so the window's own handlers do
 * not see them. Moves and the final drop go through the same acceptedFile() check, so a drag is
 * shown as welcome just when its drop would be taken.
 */
#include "FileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDrop::FileDrop(QWidget *window, const QString &extension)
    : QObject(window), m_window(window), m_extension(extension)
{
    // Reaches nested children too, but just those that exist now: construct this after the
    // window's controls.
    for (QWidget *child : window->findChildren<QWidget *>())
        child->setAcceptDrops(false);
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

QString FileDrop::acceptedFile(const QMimeData *data) const
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    const QString fileName = urls.first().toLocalFile();
    if (QFileInfo(fileName).suffix().compare(m_extension, Qt::CaseInsensitive) != 0)
        return {};
    return fileName;
}

bool FileDrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (acceptedFile(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString fileName = acceptedFile(drop->mimeData());
        if (fileName.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // The name is captured by value because the event is gone when the call runs; with this as
        // context, the call is discarded if the object dies first.
        QMetaObject::invokeMethod(
            this, [this, fileName] { emit dropped(fileName); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}
