#include "IniFile.h"

#include "WholeFileWriter.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {
std::string toBytes(const QString &text)
{
    return text.toUtf8().toStdString();
}

[[noreturn]] void throwCannotOpen(const QFile &file)
{
    const QFileInfo info(file.fileName());
    // Qt's own text for a folder is a lower-case internal phrase; the system's reads better.
    const QString reason = info.isDir() ? qt_error_string(EISDIR) : file.errorString();
    throw IniFileError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(info.absoluteFilePath()), reason)
                           .toStdString());
}
} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(fileName))
            return;
        throwCannotOpen(file);
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwCannotOpen(file);
    m_document = IniDocument::fromBytes(bytes.toStdString());
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return QString::fromStdString(
        m_document.readString(toBytes(section), toBytes(key), toBytes(defaultValue)));
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    m_document.writeString(toBytes(section), toBytes(key), toBytes(value));
    m_modified = true;
}

void IniFile::updateFile()
{
    if (!m_modified)
        return;
    const std::string &bytes = m_document.bytes();
    if (WholeFileWriter::write(m_fileName, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        throw IniFileError("Unable to write to " + QDir::toNativeSeparators(m_fileName).toStdString());
    m_modified = false;
}
