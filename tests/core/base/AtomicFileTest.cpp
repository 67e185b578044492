#include "core/base/AtomicFile.h"

#include "core/base/Error.h"
#include "../TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace siops;

namespace {

// What the next calls of fsync do before the real one: the tests watch the order of a save and
// stop a save at the moment its bytes are being made durable.
std::function<void(int)> beforeSync;

} // namespace

extern "C" int fsync(int fd)
{
    if (beforeSync)
        beforeSync(fd);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

// The message of the error that the write raises; empty when it succeeds.
QString failureOf(const QString& path, std::string_view bytes)
{
    try {
        writeFileAtomically(path, bytes);
        return QString();
    } catch (const Error& error) {
        return error.text();
    }
}

// Whether the write failed because its new file could not be created at all; a failure of a
// file that was created, or of the old file, is told apart from it.
bool creationFailed(const QString& path, std::string_view bytes)
{
    try {
        writeFileAtomically(path, bytes);
    } catch (const CannotCreateFile&) {
        return true;
    } catch (const Error&) {
    }
    return false;
}

bool isFile(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        // Reachable by the unprivileged user of the tests that need one.
        QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther);
    }
    void TearDown() override { beforeSync = nullptr; }

    QString path(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
};

TEST_F(AtomicFileTest, NewFileHoldsTheBytesAndNothingElseStaysInTheFolder)
{
    writeFileAtomically(path("A.XML"), "first");
    writeFileAtomically(path("A.XML"), "second");
    EXPECT_EQ(readBytes(path("A.XML")), "second");
    EXPECT_EQ(namesIn(folder_.path()), QStringList{"A.XML"});
}

TEST_F(AtomicFileTest, MissingFolderFailsWithItsReasonInPortuguese)
{
    const QString target = path("falta/A.XML");
    EXPECT_EQ(failureOf(target, "x"),
              QStringLiteral("Não foi possível criar o arquivo %1: O arquivo ou a pasta não existe.").arg(target));
}

TEST_F(AtomicFileTest, ReadOnlyFileIsRefusedAndKept)
{
    ASSERT_TRUE(writeBytes(path("A.XML"), "old"));
    QFile::setPermissions(path("A.XML"), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    EXPECT_EQ(failureOf(path("A.XML"), "new"),
              QStringLiteral("Não foi possível criar o arquivo %1: Acesso negado.").arg(path("A.XML")));
    EXPECT_EQ(readBytes(path("A.XML")), "old");
    EXPECT_EQ(namesIn(folder_.path()), QStringList{"A.XML"});
}

TEST_F(AtomicFileTest, ExistingFileKeepsItsPermissions)
{
    ASSERT_TRUE(writeBytes(path("A.XML"), "old"));
    ASSERT_EQ(::chmod(path("A.XML").toLocal8Bit().constData(), 0640), 0);
    writeFileAtomically(path("A.XML"), "new");
    struct stat status {};
    ASSERT_EQ(::stat(path("A.XML").toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(AtomicFileTest, SymbolicLinksAreWrittenThroughToTheFileTheyName)
{
    ASSERT_TRUE(QDir(folder_.path()).mkdir("dados"));
    ASSERT_TRUE(writeBytes(path("dados/A.XML"), "old"));
    // A relative link to a link in another folder, and that one to the file.
    ASSERT_TRUE(QFile::link("A.XML", path("dados/ATALHO.XML")));
    ASSERT_EQ(::symlink("dados/ATALHO.XML", path("LINK.XML").toLocal8Bit().constData()), 0);

    writeFileAtomically(path("LINK.XML"), "new");

    EXPECT_TRUE(QFileInfo(path("LINK.XML")).isSymLink());
    EXPECT_TRUE(QFileInfo(path("dados/ATALHO.XML")).isSymLink());
    EXPECT_EQ(readBytes(path("dados/A.XML")), "new");
    EXPECT_EQ(namesIn(path("dados")), (QStringList{"A.XML", "ATALHO.XML"}));
}

TEST_F(AtomicFileTest, LinkToAMissingFileCreatesThatFile)
{
    ASSERT_TRUE(QFile::link("NOVO.XML", path("LINK.XML")));
    writeFileAtomically(path("LINK.XML"), "new");
    EXPECT_TRUE(QFileInfo(path("LINK.XML")).isSymLink());
    EXPECT_EQ(readBytes(path("NOVO.XML")), "new");
}

// Links are followed as far as the system itself follows them, forty; a longer chain leads to no
// file the system would open, so nothing is made and the file at its end keeps its bytes.
TEST_F(AtomicFileTest, ChainOfLinksIsFollowedAsFarAsTheSystemFollowsLinks)
{
    ASSERT_TRUE(writeBytes(path("A.XML"), "old"));
    // L1 names A.XML, and each further link the one before it.
    for (int link = 1; link <= 41; ++link)
        ASSERT_TRUE(QFile::link(link == 1 ? QStringLiteral("A.XML") : QStringLiteral("L%1").arg(link - 1),
                                path(QStringLiteral("L%1").arg(link))));
    writeFileAtomically(path("L40"), "new");
    EXPECT_EQ(readBytes(path("A.XML")), "new");

    EXPECT_TRUE(creationFailed(path("L41"), "newer"));
    EXPECT_EQ(
        failureOf(path("L41"), "newer"),
        QStringLiteral("Não foi possível gravar o arquivo %1: O nome passa por mais de 40 atalhos antes de chegar a "
                       "um arquivo.")
            .arg(path("L41")));
    EXPECT_EQ(readBytes(path("A.XML")), "new");
}

// A folder of the path that is a loop of links: the system cannot tell a loop from too many
// links there, and the reason names both.
TEST_F(AtomicFileTest, FolderThatIsALoopOfLinksFailsWithItsReason)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("LACO"), path("LACO")));
    const QString target = path("LACO/A.XML");
    EXPECT_TRUE(creationFailed(target, "new"));
    EXPECT_EQ(
        failureOf(target, "new"),
        QStringLiteral("Não foi possível criar o arquivo %1: Os atalhos do caminho formam um laço, ou são demais.")
            .arg(target));
    EXPECT_EQ(namesIn(folder_.path()), QStringList{"LACO"});
}

TEST_F(AtomicFileTest, LongestNameTheFolderAcceptsIsWritten)
{
    const QString name = QString(255 - 4, u'N') + ".XML";
    ASSERT_TRUE(writeBytes(path(name), "old"));
    ASSERT_EQ(readBytes(path(name)), "old");
    writeFileAtomically(path(name), "new");
    EXPECT_EQ(readBytes(path(name)), "new");
    EXPECT_EQ(namesIn(folder_.path()), QStringList{name});
}

TEST_F(AtomicFileTest, FolderIsSyncedAfterTheNewFileTookTheTargetsPlace)
{
    QByteArrayList targetAtFolderSync;
    struct stat folderStatus {};
    ASSERT_EQ(::stat(folder_.path().toLocal8Bit().constData(), &folderStatus), 0);
    beforeSync = [&](int fd) {
        struct stat status {};
        if (::fstat(fd, &status) == 0 && status.st_ino == folderStatus.st_ino && status.st_dev == folderStatus.st_dev)
            targetAtFolderSync << readBytes(path("A.XML"));
    };
    ASSERT_TRUE(writeBytes(path("A.XML"), "old"));
    writeFileAtomically(path("A.XML"), "new");
    EXPECT_EQ(targetAtFolderSync, QByteArrayList{"new"});
}

class AtomicFileSpecialTarget : public AtomicFileTest, public ::testing::WithParamInterface<SpecialTarget> {};

// A device, a pipe or a socket under the name, or at the end of its link, and a loop of links
// that leads to no file: refused before anything is made, and left as it was.
TEST_P(AtomicFileSpecialTarget, IsRefusedAndStaysAsItWas)
{
    const SpecialTarget& target = GetParam();
    if (!target.make(path("A.XML")))
        GTEST_SKIP() << "this special file cannot be made here (a device needs the administrator's rights)";
    const QStringList before = namesIn(folder_.path());

    EXPECT_TRUE(creationFailed(path("A.XML"), "new"));
    EXPECT_EQ(failureOf(path("A.XML"), "new"), target.refusal(path("A.XML")));
    EXPECT_TRUE(target.kept(path("A.XML")));
    EXPECT_EQ(namesIn(folder_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, AtomicFileSpecialTarget, ::testing::ValuesIn(kSpecialTargets),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Loops, AtomicFileSpecialTarget, ::testing::ValuesIn(kLinkLoops),
                         [](const auto& info) { return std::string(info.param.name); });

// A pipe put in the old file's place while the new file was being written is not replaced
// either: the name is looked at again just before the new file takes it.
TEST_F(AtomicFileTest, SpecialFilePutInPlaceDuringTheSaveIsKept)
{
    ASSERT_TRUE(writeBytes(path("A.XML"), "old"));
    const QByteArray target = QFile::encodeName(path("A.XML"));
    beforeSync = [&](int fd) {
        if (isFile(fd) && ::unlink(target.constData()) == 0)
            ::mkfifo(target.constData(), 0644);
    };
    const SpecialTarget pipe{SpecialTarget::Pipe, false, "Pipe"};
    EXPECT_EQ(failureOf(path("A.XML"), "new"), pipe.refusal(path("A.XML")));
    EXPECT_TRUE(pipe.kept(path("A.XML")));
    EXPECT_EQ(namesIn(folder_.path()), QStringList{"A.XML"});
}

// A disk mounted for reading only says so, for an old file and for a new one alike, and is no
// denied access: the user needs another disk, not other rights.
TEST_F(AtomicFileTest, ReadOnlyDiskIsReportedAsSuchAndNothingIsCreated)
{
    ASSERT_TRUE(writeBytes(path("A.XML"), "old"));
    const std::optional<bool> held = holdsOnReadOnlyDisk(folder_.path(), [&] {
        bool reported = true;
        for (const QString& target : {path("A.XML"), path("B.XML")}) {
            try {
                writeFileAtomically(target, "new");
                reported = false;
            } catch (const CannotCreateFile& error) {
                reported = reported
                    && error.text()
                        == QStringLiteral("Não foi possível criar o arquivo %1: O disco só permite leitura.").arg(target);
            } catch (const Error&) {
                reported = false;
            }
        }
        return reported;
    });
    if (!held)
        GTEST_SKIP() << "the system allows no mount namespace of the test's own";
    EXPECT_TRUE(*held);
    EXPECT_EQ(readBytes(path("A.XML")), "old");
    EXPECT_EQ(namesIn(folder_.path()), QStringList{"A.XML"});
}

// A folder that the user may not add files to, holding a file the user may write: the file is
// never written in place.
TEST_F(AtomicFileTest, FolderWithoutRightToCreateFailsAndKeepsTheOldFile)
{
    ASSERT_TRUE(QDir(folder_.path()).mkdir("fechada"));
    const QString target = path("fechada/A.XML");
    ASSERT_TRUE(writeBytes(target, "old"));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                      QFileDevice::WriteOther);
    QFile::setPermissions(path("fechada"), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);

    EXPECT_TRUE(siops::holdsForUnprivilegedUser([&] {
        return failureOf(target, "new") == QStringLiteral("Não foi possível criar o arquivo %1: Acesso negado.").arg(target);
    }));
    EXPECT_EQ(readBytes(target), "old");
    EXPECT_EQ(namesIn(path("fechada")), QStringList{"A.XML"});
}

TEST_F(AtomicFileTest, OnlyANewFileThatCannotBeCreatedIsACreationFailure)
{
    EXPECT_TRUE(creationFailed(path("falta/A.XML"), "x"));
    const QString tooLong = path(QString(300, u'A') + QStringLiteral(".XML"));
    EXPECT_TRUE(creationFailed(tooLong, "x")) << "a name too long for the file system";
    EXPECT_EQ(failureOf(tooLong, "x"),
              QStringLiteral("Não foi possível criar o arquivo %1: O nome do arquivo é longo demais.").arg(tooLong));

    ASSERT_TRUE(QDir(folder_.path()).mkdir("fechada"));
    QFile::setPermissions(path("fechada"), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
    EXPECT_TRUE(siops::holdsForUnprivilegedUser([&] { return creationFailed(path("fechada/A.XML"), "x"); }));

    ASSERT_TRUE(writeBytes(path("A.XML"), "old"));
    QFile::setPermissions(path("A.XML"), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    EXPECT_FALSE(creationFailed(path("A.XML"), "new")) << "a read-only old file";
    ASSERT_TRUE(QDir(folder_.path()).mkdir("B.XML"));
    EXPECT_FALSE(creationFailed(path("B.XML"), "new")) << "a folder in the file's place";

    // The file-size limit makes the write fail once the new file exists, as a full disk does.
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 1000;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool fullDisk = creationFailed(path("C.XML"), std::string(2000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(fullDisk) << "a failure once the new file exists";
    EXPECT_EQ(namesIn(folder_.path()), (QStringList{"A.XML", "B.XML", "fechada"}));
}

// A save of the target run by a child process, held inside the sync of its new file until the
// test lets it go on or kills it.
class HeldSave {
public:
    HeldSave(const QString& target, const std::string& bytes)
    {
        if (::pipe(ready_) != 0 || ::pipe(go_) != 0)
            return;
        child_ = ::fork();
        if (child_ != 0)
            return;
        beforeSync = [this](int fd) {
            char signal = 0;
            if (isFile(fd) && ::write(ready_[1], "r", 1) == 1)
                (void)!::read(go_[0], &signal, 1);
        };
        ::_exit(failureOf(target, bytes).isEmpty() ? 0 : 1);
    }
    ~HeldSave()
    {
        if (child_ > 0 && !finished_)
            kill();
    }

    bool waitUntilHeld()
    {
        char signal = 0;
        return child_ > 0 && ::read(ready_[0], &signal, 1) == 1;
    }

    // The save's exit status once it has gone on to its end.
    int finish()
    {
        (void)!::write(go_[1], "g", 1);
        return wait();
    }

    void kill()
    {
        ::kill(child_, SIGKILL);
        wait();
    }

private:
    int wait()
    {
        int status = 0;
        ::waitpid(child_, &status, 0);
        finished_ = true;
        return status;
    }

    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    pid_t child_ = -1;
    bool finished_ = false;
};

TEST_F(AtomicFileTest, NextSaveRemovesWhatAKilledSaveLeft)
{
    ASSERT_TRUE(writeBytes(path("A.XML"), "old"));
    ASSERT_TRUE(writeBytes(path("B.XML"), "other"));
    {
        HeldSave killed(path("A.XML"), "half");
        ASSERT_TRUE(killed.waitUntilHeld());
        killed.kill();
    }
    ASSERT_EQ(namesIn(folder_.path()).size(), 3) << namesIn(folder_.path()).join(' ').toStdString();
    EXPECT_EQ(readBytes(path("A.XML")), "old");

    // A save of another file leaves it alone; the next save of the same file removes it.
    writeFileAtomically(path("B.XML"), "other again");
    EXPECT_EQ(namesIn(folder_.path()).size(), 3);
    writeFileAtomically(path("A.XML"), "new");
    EXPECT_EQ(namesIn(folder_.path()), (QStringList{"A.XML", "B.XML"}));
    EXPECT_EQ(readBytes(path("A.XML")), "new");
}

TEST_F(AtomicFileTest, SaveStillRunningIsNotDisturbedByAnotherSaveOfTheSameFile)
{
    ASSERT_TRUE(writeBytes(path("A.XML"), "old"));
    HeldSave running(path("A.XML"), "running");
    ASSERT_TRUE(running.waitUntilHeld());

    writeFileAtomically(path("A.XML"), "meanwhile");
    EXPECT_EQ(readBytes(path("A.XML")), "meanwhile");

    const int status = running.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readBytes(path("A.XML")), "running");
    EXPECT_EQ(namesIn(folder_.path()), QStringList{"A.XML"});
}

} // namespace
