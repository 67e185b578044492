#include "core/ProfileFile.h"

#include "core/base/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace siops {
namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ProfileFileTest : public testing::Test {
protected:
    QString file(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

// A configuration file as the other modules of the family leave it: a comment, names in
// several letter cases, spaces around values, a quoted value, a repeated key and section,
// and a Windows-1252 accent.
const QByteArray kShared = "; configuração\r\n"
                           "[qora]\r\n"
                           "  Ano =  2014  \r\n"
                           "ano=1999\r\n"
                           "DLL=\"fbclient.dll\"\r\n"
                           "Nome=Sa\xfa" "de\r\n"
                           "Vazio=\r\n"
                           "[Outra]\r\n"
                           "Chave=1\r\n"
                           "[QORA]\r\n"
                           "Servidor=tarde\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    QString expected;
};

class ProfileFileRead : public ProfileFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileFileRead, FindsFirstMatchIgnoringCase)
{
    writeBytes(file(QStringLiteral("qora.ini")), kShared);
    const ProfileFile ini(file(QStringLiteral("QORA.INI")));
    EXPECT_EQ(ini.readString(QString::fromLatin1(GetParam().section),
                             QString::fromLatin1(GetParam().key), QStringLiteral("<default>")),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ProfileFileRead,
    testing::Values(ReadCase{"QORA", "ANO", QStringLiteral("2014")},
                    ReadCase{"Qora", "dll", QStringLiteral("fbclient.dll")},
                    ReadCase{"QORA", "Nome", QStringLiteral("Saúde")},
                    ReadCase{"QORA", "Vazio", QString()},
                    ReadCase{"OUTRA", "chave", QStringLiteral("1")},
                    // Only the first section of a name is searched.
                    ReadCase{"QORA", "Servidor", QStringLiteral("<default>")},
                    ReadCase{"QORA", "Ausente", QStringLiteral("<default>")},
                    ReadCase{"Nenhuma", "Ano", QStringLiteral("<default>")}));

TEST_F(ProfileFileTest, MissingFileGivesTheDefault)
{
    const ProfileFile ini(file(QStringLiteral("NADA.INI")));
    EXPECT_EQ(ini.readString(QStringLiteral("QORA"), QStringLiteral("Ano"), QStringLiteral("N")),
              QStringLiteral("N"));
}

struct WriteCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    QString value;
    QByteArray after;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileFileWrite : public ProfileFileTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileFileWrite, ChangesOnlyTheKeyLine)
{
    const QString path = file(QStringLiteral("SIOPSQORA.INI"));
    if (!GetParam().before.isNull())
        writeBytes(path, GetParam().before);
    ProfileFile(path).writeString(QString::fromLatin1(GetParam().section),
                                  QString::fromLatin1(GetParam().key), GetParam().value);
    EXPECT_EQ(readBytes(path), GetParam().after);
    EXPECT_EQ(ProfileFile(path).readString(QString::fromLatin1(GetParam().section),
                                           QString::fromLatin1(GetParam().key)),
              GetParam().value.trimmed());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ProfileFileWrite,
    testing::Values(
        WriteCase{"ReplacesValueKeepingKeySpelling", "; c\r\n[SIOPS]\r\n Ibge = 1 \r\nNOME=x\r\n",
                  "siops", "IBGE", QStringLiteral("355030"),
                  "; c\r\n[SIOPS]\r\nIbge=355030\r\nNOME=x\r\n"},
        WriteCase{"ReplacesOnlyTheFirstKey", "[S]\nK=1\nK=2\n[S]\nK=3\n", "S", "k",
                  QStringLiteral("9"), "[S]\nK=9\nK=2\n[S]\nK=3\n"},
        WriteCase{"AddsKeyAtEndOfSection", "[SIOPS]\nA=1\n\n[X]\nB=2\n", "SIOPS", "C",
                  QStringLiteral("3"), "[SIOPS]\nA=1\nC=3\n\n[X]\nB=2\n"},
        WriteCase{"AddsKeyAfterLastLineWithoutBreak", "[SIOPS]\r\nA=1", "SIOPS", "C",
                  QStringLiteral("3"), "[SIOPS]\r\nA=1\r\nC=3"},
        WriteCase{"AddsSectionInWindows1252", "[X]\r\nB=2", "SIOPS", "NOME",
                  QStringLiteral("Saúde"), "[X]\r\nB=2\r\n[SIOPS]\r\nNOME=Sa\xfa" "de\r\n"},
        WriteCase{"CreatesFileWithValueUntrimmed", QByteArray(), "SIOPS", "EMPRESA",
                  QStringLiteral(" 1 "), "[SIOPS]\r\nEMPRESA= 1 \r\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST_F(ProfileFileTest, WritesToTheFileWhateverItsLetterCase)
{
    writeBytes(file(QStringLiteral("siopsqora.ini")), "[SIOPS]\r\nIBGE=1\r\n");
    ProfileFile(file(QStringLiteral("SIOPSQORA.INI")))
        .writeString(QStringLiteral("SIOPS"), QStringLiteral("IBGE"), QStringLiteral("2"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"siopsqora.ini"});
    EXPECT_EQ(readBytes(file(QStringLiteral("siopsqora.ini"))), "[SIOPS]\r\nIBGE=2\r\n");
}

TEST_F(ProfileFileTest, WriteIntoMissingFolderRaises)
{
    ProfileFile ini(file(QStringLiteral("nada/SIOPSQORA.INI")));
    EXPECT_THROW(ini.writeString(QStringLiteral("SIOPS"), QStringLiteral("IBGE"),
                                 QStringLiteral("1")),
                 Error);
}

} // namespace
} // namespace siops
