/*
 * Drops root rights if there are any, then makes a fresh home folder and points the environment at
 * it.
 */
#include "UnprivilegedRun.h"

#include <cstdio>
#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

QByteArray becomeUnprivilegedWithOwnHome(const char *testName)
{
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        // The user comes last: once it is changed, the process may no longer change its groups.
        if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0) {
            std::perror("cannot become the user nobody");
            return {};
        }
    }
    // mkdtemp replaces the six X in place, so home then holds the real name. The folder is made
    // after the change of user and so belongs to that user.
    QByteArray home = QByteArray("/tmp/") + testName + "-XXXXXX";
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return {};
    }
    for (const char *variable :
         {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        setenv(variable, home.constData(), 1);
    return home;
}
