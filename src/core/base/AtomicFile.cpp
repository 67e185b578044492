#include "core/base/AtomicFile.h"

#include "core/base/Error.h"
#include "core/base/FileIdentity.h"
#include "core/base/SystemError.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace siops {

namespace {

// Links followed at most on the way to a file, as the system itself follows them.
constexpr std::size_t kMaximumLinks = 40;

// New names tried before giving up, each one lost to a cleaner of leftovers at that very moment.
constexpr int kMaximumAttempts = 100;

// The last six characters of a new file's name are made unique when the file is created.
constexpr char kUniquePart[] = "XXXXXX";

[[noreturn]] void cannotCreate(const QString& path, int error)
{
    throw Error(cannotCreateFileText(path, error));
}

[[noreturn]] void cannotWrite(const QString& path, int error)
{
    throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, systemErrorText(error)));
}

// Closes the descriptor on the way out, whichever way that is.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int get() const { return fd_; }

private:
    int fd_;
};

// The folder part of a path, with its final "/"; empty for a bare name in the working folder.
QByteArray folderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/') + 1);
}

// Refuses the write for a reason that no retry mends: nothing can be made to stand under the name.
[[noreturn]] void refuse(const QString& path, const QString& reason)
{
    throw CannotCreateFile(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, reason));
}

// The file that the path names once every symbolic link in its place is followed, so that the
// bytes go to that file and the link stays a link. A link to a file that is not there yet names
// the file to create. Links that lead back to one already followed lead to no file at all, and
// neither do more links than the system itself follows.
QByteArray linkedFile(const QString& path)
{
    QByteArray file = QFile::encodeName(path);
    std::vector<struct stat> followed;
    for (;;) {
        struct stat status {};
        if (::lstat(file.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return file;
        if (std::ranges::any_of(followed, [&](const struct stat& link) { return sameFile(link, status); }))
            refuse(path, QStringLiteral("O nome é um atalho em laço, que volta a %1 e nunca chega a um arquivo comum.")
                             .arg(QFile::decodeName(file)));
        if (followed.size() == kMaximumLinks)
            refuse(
                path,
                QStringLiteral("O nome passa por mais de %1 atalhos antes de chegar a um arquivo.").arg(kMaximumLinks));
        followed.push_back(status);
        QByteArray target(qsizetype(status.st_size > 0 ? status.st_size : PATH_MAX), '\0');
        const ssize_t length = ::readlink(file.constData(), target.data(), std::size_t(target.size()));
        if (length < 0)
            cannotCreate(path, errno);
        target.truncate(length);
        file = target.startsWith('/') ? target : folderOf(file) + target;
    }
}

// The start of the names of the new files for one target: a hidden name made of a digest of the
// target's own name, so that it stays short for any name the folder accepts, and the next save of
// the same target finds what a killed save left behind.
QByteArray temporaryPrefix(const QByteArray& file)
{
    const QByteArray name = file.mid(file.lastIndexOf('/') + 1);
    return ".~" + QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex().left(16) + '.';
}

// A save holds an exclusive lock on its new file from its creation until the file has taken the
// target's place, so a file of that name that can be locked belongs to a save that has ended
// without finishing. The lock is released by the system when a process dies, however it dies.
void removeLeftovers(const QByteArray& folder, const QByteArray& prefix)
{
    DIR* const listing = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (listing == nullptr)
        return;
    const int folderFd = ::dirfd(listing);
    const qsizetype nameLength = prefix.size() + qsizetype(sizeof kUniquePart) - 1;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name.size() != nameLength || !name.startsWith(prefix))
            continue;
        const Descriptor leftover(
            ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (leftover.get() < 0 || ::fstat(leftover.get(), &opened) != 0 || !S_ISREG(opened.st_mode)
            || ::flock(leftover.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Locked: the name still has to be that file, not one a new save has just created.
        if (::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
            ::unlinkat(folderFd, name.constData(), 0);
    }
    ::closedir(listing);
}

// A new, empty file beside the target, locked for this save. The name is tried again when a
// cleaner of leftovers took the new file before the lock was in place. A file system without
// locks keeps the new file unlocked: no cleaner can lock it there either, so none removes it.
int createLockedTemporary(const QString& path, QByteArray& temporary)
{
    const QByteArray pattern = temporary;
    for (int attempt = 0; attempt < kMaximumAttempts; ++attempt) {
        temporary = pattern;
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            throw CannotCreateFile(cannotCreateFileText(path, errno));
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        struct stat opened {};
        struct stat named {};
        if (!taken && ::fstat(fd, &opened) == 0 && ::stat(temporary.constData(), &named) == 0
            && sameFile(opened, named))
            return fd;
        ::close(fd);
    }
    cannotCreate(path, EBUSY);
}

// What a special file under the name is, for the user; empty for anything else. A device, a
// pipe or a socket is reached by its name by the programs that use it, so a regular file must
// never take its place.
QString specialFileKind(mode_t mode)
{
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("um dispositivo");
    if (S_ISFIFO(mode))
        return QStringLiteral("um pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("um socket");
    return QString();
}

// Refuses the write when the name stands for a special file, before anything is created and
// again just before the new file takes the name, so that one put there in the meantime is kept
// too. What is left between that last look and the rename is open only to someone who may
// rename and remove files in that folder, and so could remove the special file anyway.
void refuseSpecialFile(const QString& path, const QByteArray& file)
{
    struct stat existing {};
    if (::lstat(file.constData(), &existing) != 0)
        return;
    const QString kind = specialFileKind(existing.st_mode);
    if (kind.isEmpty())
        return;
    refuse(path, file == QFile::encodeName(path)
                     ? QStringLiteral("O nome é de %1, não de um arquivo comum.").arg(kind)
                     : QStringLiteral("O nome é um atalho para %1 (%2), não para um arquivo comum.")
                           .arg(kind, QFile::decodeName(file)));
}

// A file that the platform would not open for writing is refused before anything is created. A
// disk that only allows reading takes no new file either, so it fails as a new file that cannot
// be created does, whether or not the old file is there.
void refuseReadOnly(const QString& path, const QByteArray& file, mode_t& mode)
{
    struct stat existing {};
    if (::stat(file.constData(), &existing) != 0) {
        // A name the file system refuses (too long, a path through something that is no
        // folder) cannot be created however often the user tries.
        if (errno != ENOENT)
            throw CannotCreateFile(cannotCreateFileText(path, errno));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
        return;
    }
    if (S_ISDIR(existing.st_mode))
        cannotCreate(path, EISDIR);
    if (::access(file.constData(), W_OK) != 0) {
        if (errno == EROFS)
            throw CannotCreateFile(cannotCreateFileText(path, EROFS));
        cannotCreate(path, errno);
    }
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        cannotCreate(path, EACCES);
    mode = existing.st_mode & 07777;
}

void writeAll(int fd, std::string_view bytes, const QString& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            cannotWrite(path, written < 0 ? errno : ENOSPC);
        done += std::size_t(written);
    }
}

// The folder's own record of the new name reaches the disk. A file system that cannot sync a
// folder says so with EINVAL and keeps its names safe by other means.
void syncFolder(const QByteArray& folder, const QString& path)
{
    const Descriptor fd(::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        cannotWrite(path, errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        cannotWrite(path, errno);
}

} // namespace

void writeFileAtomically(const QString& path, std::string_view bytes)
{
    const QByteArray file = linkedFile(path);
    refuseSpecialFile(path, file);
    mode_t mode = 0;
    refuseReadOnly(path, file, mode);

    const QByteArray folder = folderOf(file);
    const QByteArray prefix = temporaryPrefix(file);
    removeLeftovers(folder, prefix);

    QByteArray temporary = folder + prefix + kUniquePart;
    const Descriptor fd(createLockedTemporary(path, temporary));
    try {
        if (::fchmod(fd.get(), mode) != 0)
            cannotWrite(path, errno);
        writeAll(fd.get(), bytes, path);
        if (::fsync(fd.get()) != 0)
            cannotWrite(path, errno);
        refuseSpecialFile(path, file);
        if (::rename(temporary.constData(), file.constData()) != 0)
            cannotWrite(path, errno);
    } catch (const Error&) {
        ::unlink(temporary.constData());
        throw;
    }
    syncFolder(folder, path);
    // The lock goes with the descriptor, once the new file stands in the target's place.
}

} // namespace siops
