#include "core/base/FileSnapshot.h"

#include "core/base/Error.h"
#include "../TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace siops;

namespace {

// Three pieces and a bit, so that another program can act between two of them.
const QByteArray kContent = QByteArray(3 * (1 << 20) + 123, 'x');

// The descriptor under which this process has the file open.
int openDescriptorOf(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (entry.symLinkTarget() == target)
            return entry.fileName().toInt();
    return -1;
}

void shortenTo1000Bytes(const QString& path)
{
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 1000), 0);
}

void appendABlock(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QByteArray(4096, 'y'));
}

// Another program's copy of the same size written over the file a moment later.
void rewriteInPlace(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(kContent.size(), 'z'));
    file.close();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    const timespec later[2] = {status.st_atim, {status.st_mtim.tv_sec + 1, status.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
}

// A new list copied beside the old one and renamed over it, as installers do.
void replaceUnderItsName(const QString& path)
{
    ASSERT_TRUE(writeBytes(path + QStringLiteral(".novo"), kContent));
    ASSERT_EQ(
        ::rename(QFile::encodeName(path + QStringLiteral(".novo")).constData(), QFile::encodeName(path).constData()),
        0);
}

// The share's server gone: the next read fails. A folder put under the descriptor makes read()
// fail as a lost share does, with a reason of its own.
void makeTheNextReadFail(const QString& path)
{
    const int fd = openDescriptorOf(path);
    ASSERT_GE(fd, 0);
    const int folder = ::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::dup2(folder, fd), fd);
    ::close(folder);
}

struct Change {
    const char* name;
    std::function<void(const QString&)> act;
    const char* reason;
};

class FileSnapshotChange : public ::testing::TestWithParam<Change> {
protected:
    QTemporaryDir dir;
};

} // namespace

TEST(FileSnapshot, ReadsTheWholeFileAsItStands)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SIOPS_RECEITA.XML"));
    for (const QByteArray& content : {kContent, QByteArray()}) {
        ASSERT_TRUE(writeBytes(path, content));
        const FileSnapshot snapshot(path);
        EXPECT_EQ(QByteArray(snapshot.bytes().data(), qsizetype(snapshot.bytes().size())), content);
    }
}

TEST(FileSnapshot, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("SIOPS_RECEITA.XML"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, dir.path()}) {
        try {
            FileSnapshot snapshot(path);
            ADD_FAILURE() << qPrintable(path) << " was read";
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().startsWith(QStringLiteral("Não foi possível abrir o arquivo %1: ").arg(path)))
                << error.what();
        }
    }
}

// Whatever another program does to the file between two pieces, the reading ends with the
// file's name and what happened, never with a mix of two contents.
TEST_P(FileSnapshotChange, EndsTheReadingWithTheFileAndTheReason)
{
    const QString path = dir.filePath(QStringLiteral("SIOPS_RECEITA.XML"));
    ASSERT_TRUE(writeBytes(path, kContent));
    int pieces = 0;
    try {
        FileSnapshot snapshot(path, [&](std::size_t) {
            if (++pieces == 1)
                GetParam().act(path);
        });
        FAIL() << "the changed file was read";
    } catch (const Error& error) {
        EXPECT_EQ(
            error.text(),
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, QString::fromUtf8(GetParam().reason)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    WhileRead, FileSnapshotChange,
    ::testing::Values(
        Change{
            "CutShort", shortenTo1000Bytes,
            "ele terminou antes do fim enquanto era lido (outro programa o encurtou ou o substituiu). Tente de novo."},
        Change{"Grown", appendABlock, "ele foi alterado por outro programa enquanto era lido. Tente de novo."},
        Change{"RewrittenInPlace", rewriteInPlace,
               "ele foi alterado por outro programa enquanto era lido. Tente de novo."},
        Change{"ReplacedUnderItsName", replaceUnderItsName,
               "ele foi alterado por outro programa enquanto era lido. Tente de novo."},
        Change{"ReadFails", makeTheNextReadFail, "O nome é de uma pasta."}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });
