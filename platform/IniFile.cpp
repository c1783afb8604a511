/*
 * Loads the file in the constructor, serves reads and edits from the IniDocument in memory, and
 * writes its bytes back in updateFile(). Texts become UTF-8 on the way into the document and
 * QString on the way out. m_modified ties writeString() to updateFile(), so a document that was
 * just read costs no disk write.
 */
#include "IniFile.h"

#include "FileErrorMessage.h"
#include "RegularFile.h"
#include "WholeFileWriter.h"

#include "base/Errors.h"

#include <QDir>

namespace {
std::string toBytes(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

IniFile::IniFile(const QString &fileName, Access access) : m_fileName(fileName)
{
    const RegularFile::Contents contents = RegularFile::read(fileName, kReadLimit);
    switch (contents.status) {
    case RegularFile::Contents::Status::Missing:
        // For an update the document stays empty, and the file is created when a writeString() is
        // followed by updateFile().
        if (access == Access::Read)
            throw cannotOpenError(fileName, contents.reason);
        return;
    case RegularFile::Contents::Status::Refused:
        // Going on with an empty document here would let updateFile() replace contents that were
        // never read.
        if (access == Access::Update && !contents.tooLarge)
            throwUnableToWrite();
        throw cannotOpenError(fileName, contents.reason);
    case RegularFile::Contents::Status::Read:
        m_document = IniDocument::fromBytes(contents.bytes.toStdString());
        return;
    }
}

void IniFile::throwUnableToWrite() const
{
    throw IniFileError("Unable to write to " + QDir::toNativeSeparators(m_fileName).toStdString());
}

IniFileError IniFile::cannotOpenError(const QString &fileName, const QString &reason)
{
    return IniFileError(fileErrorMessage(FileFailure::Open, fileName, reason));
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return QString::fromStdString(
        m_document.readString(toBytes(section), toBytes(key), toBytes(defaultValue)));
}

bool IniFile::hasSection(const QString &section) const
{
    return m_document.hasSection(toBytes(section));
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (!m_document.writeString(toBytes(section), toBytes(key), toBytes(value)))
        throwUnableToWrite();
    m_modified = true;
}

void IniFile::updateFile()
{
    if (!m_modified)
        return;
    const std::string &bytes = m_document.bytes();
    // A result that tests true means failure; m_modified then stays set, so another updateFile()
    // tries again.
    if (WholeFileWriter::write(m_fileName, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        throwUnableToWrite();
    m_modified = false;
}
