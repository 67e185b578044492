#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace siops {

// The whole content of a file, or "<missing>" when it cannot be read.
inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes the file directly, as another program leaves it. False when it could not.
inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the check in a child process as a user without the administrator's rights, which let
// the administrator create files in any folder: "nobody" when the tests run as root, the
// user itself otherwise. True when the check held.
inline bool holdsForUnprivilegedUser(const std::function<bool()>& check)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() == 0 && (nobody == nullptr || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace siops
