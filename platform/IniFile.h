#pragma once

#include "base/Errors.h"
#include "files/IniDocument.h"

#include <QString>

// A position file on disk: loaded whole when constructed, edited in memory,
// and written back whole by updateFile(). Texts are UTF-8 in the file.
class IniFile {
public:
    // Real position files are under a kilobyte; a larger file than this is
    // refused unread.
    static constexpr qint64 kReadLimit = 1024 * 1024;

    // Read: the file is only read, so it has to be there: a position to
    // load that is missing is an error like any other. Update: it is read
    // to be written back with the changes; a missing file is an empty
    // document, which updateFile() creates, and failing to read an existing
    // file is failing to write it.
    enum class Access { Read, Update };

    // Throws IniFileError "Cannot open file "<full name>". <reason>" when
    // the file cannot be read: it is missing (Read only; the system's text,
    // e.g. for ENOENT), not a regular file, not readable or larger than
    // kReadLimit. For an update the message is "Unable to write to <name>"
    // instead, except for the size, which says why.
    explicit IniFile(const QString &fileName, Access access = Access::Read);

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    bool hasSection(const QString &section) const;

    // Throws IniFileError ("Unable to write to <name>") for a section, key
    // or value with a line end or a NUL, which would change the file's
    // structure; nothing is changed then.
    void writeString(const QString &section, const QString &key, const QString &value);

    // Replaces the file by the edited document, or leaves it exactly as it
    // was if that fails (IniFileError). Does nothing when nothing was written.
    void updateFile();

private:
    // The error the constructor throws for a file it cannot read:
    // "Cannot open file "<full name>". <reason>".
    static IniFileError cannotOpenError(const QString &fileName, const QString &reason);
    [[noreturn]] void throwUnableToWrite() const;

    QString m_fileName;
    IniDocument m_document;
    bool m_modified = false;
};
