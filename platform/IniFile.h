#pragma once

#include "Errors.h"
#include "IniDocument.h"

#include <QString>

// A position file on disk: loaded whole when constructed, edited in memory,
// and written back whole by updateFile(). Texts are UTF-8 in the file.
class IniFile {
public:
    // Real position files are under a kilobyte; a larger file than this is
    // refused unread.
    static constexpr qint64 ReadLimit = 1024 * 1024;

    // Read: the file is only read. Update: it is read to be written back
    // with the changes, so failing to read it is failing to write it.
    enum class Access { Read, Update };

    // A missing file is an empty document. A file that is not a regular one,
    // cannot be read or is larger than ReadLimit throws IniFileError: "Cannot
    // open file "<full name>". <reason>" for reading, "Unable to write to
    // <name>" for an update (except the size, which says why).
    explicit IniFile(const QString &fileName, Access access = Access::Read);

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;

    // Throws IniFileError ("Unable to write to <name>") for a section, key
    // or value with a line end or a NUL, which would change the file's
    // structure; nothing is changed then.
    void writeString(const QString &section, const QString &key, const QString &value);

    // Replaces the file by the edited document, or leaves it exactly as it
    // was if that fails (IniFileError). Does nothing when nothing was written.
    void updateFile();

    // The error for a file that cannot be opened for reading, as the
    // constructor throws it: "Cannot open file "<full name>". <reason>".
    static IniFileError cannotOpenError(const QString &fileName, const QString &reason);

private:
    [[noreturn]] void throwUnableToWrite() const;

    QString m_fileName;
    IniDocument m_document;
    bool m_modified = false;
};
