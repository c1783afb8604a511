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

// The same words as Qt's own provider on this system, so that Qt's
// translations apply. Qt 6 keeps them under the provider's name; the
// translations of Qt 5's time, which some languages (Czech among them)
// still ship, under the file dialog's.
QString typeText(const char *source, const char *disambiguation = nullptr)
{
    const QString translated =
        QCoreApplication::translate("QAbstractFileIconProvider", source, disambiguation);
    if (translated != QLatin1String(source))
        return translated;
    return QCoreApplication::translate("QFileDialog", source, disambiguation);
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
    if (isRoot(info))
        return typeText("Drive");
    if (info.isDir())
        return typeText("Folder", "All other platforms");
    if (info.isFile()) {
        const QMimeType mime = typeByName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }
    if (info.isSymLink())
        return typeText("Shortcut", "All other platforms");
    return typeText("Unknown");
}
