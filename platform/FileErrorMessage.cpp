/*
 * Builds the message from the kind of failure, the name and the reason.
 */
#include "FileErrorMessage.h"

#include <QDir>
#include <QFileInfo>

std::string fileErrorMessage(FileFailure failure, const QString &fileName, const QString &reason)
{
    const QString format = failure == FileFailure::Open ? QStringLiteral("Cannot open file \"%1\". %2")
                                                        : QStringLiteral("Cannot create file \"%1\". %2");
    // Both texts go in at one pass, so a "%2" inside a file name stays as it is.
    return format.arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()), reason).toStdString();
}
