#include "FileIconProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QMimeDatabase>

namespace {
QMimeType typeByName(const QFileInfo &info)
{
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

bool isRoot(const QFileInfo &info)
{
    return QDir(info.absoluteFilePath()).isRoot();
}
} // namespace

QIcon FileIconProvider::icon(const QFileInfo &info) const
{
    if (isRoot(info))
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    if (info.isFile()) {
        const QIcon themed = QIcon::fromTheme(typeByName(info).iconName());
        if (!themed.isNull())
            return themed;
    }
    return icon(File);
}

QString FileIconProvider::type(const QFileInfo &info) const
{
    // The same words as Qt's own provider, so its translations apply.
    auto text = [](const char *source) {
        return QCoreApplication::translate("QAbstractFileIconProvider", source);
    };
    if (isRoot(info))
        return text("Drive");
    if (info.isDir())
        return text("Folder");
    if (info.isFile()) {
        const QMimeType mime = typeByName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }
    if (info.isSymLink())
        return text("Alias");
    return text("Unknown");
}
