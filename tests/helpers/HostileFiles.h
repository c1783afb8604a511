#pragma once

#include <QByteArray>
#include <QString>

// Entries that a careful user or an attacker may hand the program as a
// position file or picture: "empty", "binary garbage", "UTF-16 with BOM",
// "CR line ends", "10 MB single line", "NUL in value" (r=0<NUL> 1),
// "NUL in coordinate" (topleft.rel=0<NUL>),
// "at the bound" and "over the bound" (of IniFile::kReadLimit, holding
// r=2), "FIFO", "link to /dev/zero", "folder", "dangling link" (to
// target.pos beside it) and "no read permission" (mode 200, holding r=2).
// Section "window" has r=2 where the kind holds a readable file at all.
extern const QByteArray kHostileValidFile;

// Puts an entry of that kind at path.
bool makeHostile(const QString &kind, const QString &path);

// What is at path, to see that a refused save left it alone: the kind of
// entry, or a regular file's size and hash (readable again for that).
QString entryState(const QString &path);
