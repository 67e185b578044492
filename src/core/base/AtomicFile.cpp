#include "core/base/AtomicFile.h"

#include "core/base/Error.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace siops {

namespace {

[[noreturn]] void cannotWrite(const QString& path, int error) {
    throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

void writeFileAtomically(const QString& path, std::string_view bytes) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw Error(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        cannotWrite(path, error);
    };
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target.constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        fail(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(written < 0 ? errno : ENOSPC);
        done += std::size_t(written);
    }
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        cannotWrite(path, error);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        cannotWrite(path, error);
    }
}

} // namespace siops

