#pragma once

#include <QByteArray>

// For tests of what an ordinary user meets: root ignores file permissions.
// Becomes the user nobody when run as root, then points HOME and the XDG
// folders at a new private folder (the ones in the environment may not be
// ours any more). Call it first in main(), before any thread starts. Returns
// the folder, or an empty array after printing why it could not.
QByteArray becomeUnprivilegedWithOwnHome(const char *testName);
