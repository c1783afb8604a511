#pragma once

#include "IniDocument.h"

#include <QString>

// A position file on disk: loaded whole when constructed, edited in memory,
// and written back whole by updateFile(). Texts are UTF-8 in the file.
class IniFile {
public:
    // A missing file is an empty document; a file that cannot be read (a
    // folder, no permission) throws IniFileError.
    explicit IniFile(const QString &fileName);

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    void writeString(const QString &section, const QString &key, const QString &value);

    // Replaces the file by the edited document, or leaves it exactly as it
    // was if that fails (IniFileError). Does nothing when nothing was written.
    void updateFile();


private:
    QString m_fileName;
    IniDocument m_document;
    bool m_modified = false;
};
