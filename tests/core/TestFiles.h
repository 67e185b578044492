#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

// Every name in the folder, hidden files (a save's new file) and special files included.
inline QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs the check in a child process that sees the folder on a disk that only allows reading: a
// read-only mount of the folder in a mount namespace of the child's own, so nothing outside the
// child changes. Empty when the system allows the child no such namespace.
inline std::optional<bool> holdsOnReadOnlyDisk(const QString& folder, const std::function<bool()>& check)
{
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        const QByteArray path = QFile::encodeName(folder);
        const int namespaces = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
        if (::unshare(namespaces) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0
            || ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// A special file under a file's name: a program reaches a device, a pipe or a socket by its
// name, so a save must never put a regular file in its place. A loop of symbolic links leads to
// no file at all: a save can neither write through it nor replace it.
struct SpecialTarget {
    enum Kind { Pipe, Device, Socket, LinkLoop } kind;
    // The name is a link to the special file, which stands beside it; for a loop, the name is a
    // link to a link beside it that leads back to the name, and otherwise a link to itself.
    bool throughLink;
    const char* name;

    // The special file itself: the name, or the file beside it that the link names.
    QString specialFile(const QString& path) const { return throughLink ? path + QStringLiteral(".alvo") : path; }

    // Puts it under the path. The device is a null device of the test's own folder, never the
    // machine's /dev/null, which a faulty save run by the administrator would replace. False
    // when it cannot be made (a device needs the administrator's rights).
    bool make(const QString& path) const
    {
        if (kind == LinkLoop)
            return QFile::link(QFileInfo(specialFile(path)).fileName(), path)
                   && (!throughLink || QFile::link(QFileInfo(path).fileName(), specialFile(path)));
        const QByteArray file = QFile::encodeName(specialFile(path));
        if (!madeSpecial(file))
            return false;
        return !throughLink || QFile::link(QFileInfo(specialFile(path)).fileName(), path);
    }

    // The writer's refusal of the path, as the user reads it.
    QString refusal(const QString& path) const
    {
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, reason(path));
    }

    // Whether the name still stands for the same kind of special file, through its link when it
    // had one.
    bool kept(const QString& path) const
    {
        if (kind == LinkLoop)
            return isLinkTo(path, specialFile(path)) && (!throughLink || isLinkTo(specialFile(path), path));
        struct stat status {};
        if (throughLink && (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISLNK(status.st_mode)))
            return false;
        if (::stat(QFile::encodeName(path).constData(), &status) != 0)
            return false;
        switch (kind) {
        case Pipe:
            return S_ISFIFO(status.st_mode);
        case Device:
            return S_ISCHR(status.st_mode);
        case Socket:
            return S_ISSOCK(status.st_mode);
        case LinkLoop:
            break;
        }
        return false;
    }

private:
    QString reason(const QString& path) const
    {
        // Both loops close on the name itself: it is the first link met a second time.
        if (kind == LinkLoop)
            return QStringLiteral("O nome é um atalho em laço, que volta a %1 e nunca chega a um arquivo comum.")
                .arg(path);
        const QString what = kind == Pipe     ? QStringLiteral("um pipe (FIFO)")
                             : kind == Device ? QStringLiteral("um dispositivo")
                                              : QStringLiteral("um socket");
        return throughLink ? QStringLiteral("O nome é um atalho para %1 (%2), não para um arquivo comum.")
                                 .arg(what, specialFile(path))
                           : QStringLiteral("O nome é de %1, não de um arquivo comum.").arg(what);
    }

    // Whether the link, as it is written, names the target (a relative link from its own folder).
    static bool isLinkTo(const QString& link, const QString& target)
    {
        char written[PATH_MAX];
        const ssize_t length = ::readlink(QFile::encodeName(link).constData(), written, sizeof written);
        return length > 0
               && QFileInfo(link).dir().absoluteFilePath(QFile::decodeName(QByteArray(written, length)))
                      == QFileInfo(target).absoluteFilePath();
    }

    bool madeSpecial(const QByteArray& file) const
    {
        switch (kind) {
        case LinkLoop:
            break;
        case Pipe:
            return ::mkfifo(file.constData(), 0666) == 0;
        case Device:
            return ::mknod(file.constData(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
        case Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (std::size_t(file.size()) >= sizeof address.sun_path)
                return false;
            std::memcpy(address.sun_path, file.constData(), std::size_t(file.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            if (fd >= 0)
                ::close(fd);
            return bound;
        }
        }
        return false;
    }
};

inline void PrintTo(const SpecialTarget& target, std::ostream* os)
{
    *os << target.name;
}

// The special targets that a save must refuse: a pipe and a device, named directly and through
// a link, and a socket.
inline const SpecialTarget kSpecialTargets[] = {
    {SpecialTarget::Pipe, false, "Pipe"},       {SpecialTarget::Device, false, "Device"},
    {SpecialTarget::Socket, false, "Socket"},   {SpecialTarget::Pipe, true, "LinkToPipe"},
    {SpecialTarget::Device, true, "LinkToDevice"},
};

// Loops of symbolic links under the name, which lead to no file: a link to itself, and a link to
// a link that leads back.
inline const SpecialTarget kLinkLoops[] = {
    {SpecialTarget::LinkLoop, false, "LinkToItself"},
    {SpecialTarget::LinkLoop, true, "LinkLoop"},
};

} // namespace siops
