#include "core/base/FileSnapshot.h"

#include "core/base/FileIdentity.h"
#include "core/base/SystemError.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// GCC names AddressSanitizer's build with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define SIOPS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIOPS_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(SIOPS_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define SIOPS_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define SIOPS_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define SIOPS_POISON(address, size) ((void)(address), (void)(size))
#define SIOPS_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace siops {

namespace {

// Large enough that a code list of a hundred megabytes takes a hundred reads, small enough that
// a file cut short is noticed while it is being read.
constexpr std::size_t kPieceSize = std::size_t(1) << 20;

[[noreturn]] void cannotOpen(const QString& path, const QString& reason)
{
    throw Error(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, reason));
}

[[noreturn]] void cannotRead(const QString& path, const QString& reason)
{
    throw Error(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, reason));
}

[[noreturn]] void endedWhileRead(const QString& path)
{
    cannotRead(path, QStringLiteral("ele terminou antes do fim enquanto era lido (outro programa o encurtou ou o "
                                    "substituiu). Tente de novo."));
}

[[noreturn]] void changedWhileRead(const QString& path)
{
    cannotRead(path, QStringLiteral("ele foi alterado por outro programa enquanto era lido. Tente de novo."));
}

// A write changes the size or the last-write time; a copy over the file changes both.
bool sameContentStamp(const struct stat& a, const struct stat& b)
{
    return sameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
           && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// read() that goes on after a signal; -1 with errno for a failure.
ssize_t readSome(int fd, char* into, std::size_t size)
{
    ssize_t got;
    do
        got = ::read(fd, into, size);
    while (got < 0 && errno == EINTR);
    return got;
}

std::size_t pageSize()
{
    static const std::size_t size = std::size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

FileSnapshot::FileSnapshot(const QString& path, const AfterPiece& afterPiece)
{
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: a pipe put under the name must not hold the module waiting for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        cannotOpen(path, systemErrorText(errno));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });

    struct stat before {};
    if (::fstat(fd, &before) != 0)
        cannotOpen(path, systemErrorText(errno));
    if (!S_ISREG(before.st_mode))
        cannotOpen(path, QStringLiteral("O nome não é de um arquivo comum."));

    size_ = std::size_t(before.st_size);
    if (size_ > 0) {
        void* memory =
            ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory == MAP_FAILED)
            cannotRead(path, QStringLiteral("Não há memória suficiente."));
        data_ = static_cast<char*>(memory);
    }
    auto releaseOnFailure = qScopeGuard([this] { release(); });

    for (std::size_t done = 0; done < size_;) {
        const ssize_t got = readSome(fd, data_ + done, std::min(kPieceSize, size_ - done));
        if (got < 0)
            cannotRead(path, systemErrorText(errno));
        if (got == 0)
            endedWhileRead(path);
        done += std::size_t(got);
        if (afterPiece)
            afterPiece(done);
    }
    char beyond;
    const ssize_t more = readSome(fd, &beyond, 1);
    if (more < 0)
        cannotRead(path, systemErrorText(errno));
    struct stat after {};
    struct stat named {};
    if (more > 0 || ::fstat(fd, &after) != 0 || !sameContentStamp(before, after)
        || ::stat(name.constData(), &named) != 0 || !sameFile(named, after))
        changedWhileRead(path);
    releaseOnFailure.dismiss();
}

FileSnapshot::~FileSnapshot()
{
    release();
}

void FileSnapshot::release()
{
    if (data_ == nullptr)
        return;
    SIOPS_UNPOISON(data_, size_);
    ::munmap(data_, size_);
    data_ = nullptr;
}

void FileSnapshot::giveBackBefore(const char* upTo)
{
    const std::size_t offset = std::min(std::size_t(std::max(upTo - data_, std::ptrdiff_t(0))), size_);
    // Every byte before `upTo` is done with, not only the whole pages that go back: a sanitizer
    // build marks them all at once, so that a look at one of them is reported even in a file
    // of less than a page, where a page given back (which reads as zeros) would only sometimes
    // show it.
    if (offset > poisoned_) {
        SIOPS_POISON(data_ + poisoned_, offset - poisoned_);
        poisoned_ = offset;
    }
    const std::size_t end = offset / pageSize() * pageSize();
    if (end <= givenBack_)
        return;
    ::madvise(data_ + givenBack_, end - givenBack_, MADV_DONTNEED);
    givenBack_ = end;
}

} // namespace siops
