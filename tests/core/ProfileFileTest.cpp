/*
 * Checks how ProfileFile reads and writes configuration files that other programs share, and each
 * test works in a fresh temporary folder that the fixture provides. Reads are checked for section
 * and key matching without regard to letter case, for the first match winning, and for trimming
 * and quotes. They also cover Windows-1252 text, UTF-8 signatures, and CR-only or mixed line ends.
 * Writes must change only the key's line, add keys and sections where they belong, and keep the
 * file's signature, its line ends and the spelling of its name. Text that would read back
 * differently, pipes, devices and links to them are refused with an Error, and the file is left as
 * it was.
 */
#include "core/ProfileFile.h"

#include "core/base/Error.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace siops {
namespace {

// Every table of cases names its rows, for the tests' names and their messages.
template <typename Case>
    requires requires(const Case& c) { c.name; }
// Google Test calls this to print a parameter in its messages. The requires-clause limits it to
// case types that have a name member, so ReadCase, which has none, keeps the default printing.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Names each instantiated test after its case, so a write case becomes
// Edits/ProfileFileWrite.ChangesOnlyTheKeyLine/AddsKeyAtEndOfSection. Google Test accepts only
// letters, digits and underscores in these names.
const auto caseName = [](const auto& info) { return std::string(info.param.name); };

class ProfileFileTest : public testing::Test {
protected:
    // Gives the path of a name inside this test's own temporary folder. QTemporaryDir creates the
    // folder on construction and removes it with its contents when the fixture goes, so no test
    // sees another's files.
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

// One lookup: a section and a key, given in letter cases other than the file's, and the expected
// text. "<default>" means the lookup must fall back to the default that the test passes.
struct ReadCase {
    const char* section;
    const char* key;
    QString expected;
};

class ProfileFileRead : public ProfileFileTest, public testing::WithParamInterface<ReadCase> {};

// The file is written as qora.ini but opened as QORA.INI, so the cases that find a value also show
// that the file name is matched without regard to letter case.
TEST_P(ProfileFileRead, FindsFirstMatchIgnoringCase)
{
    ASSERT_TRUE(writeBytes(file(QStringLiteral("qora.ini")), kShared));
    const ProfileFile ini(file(QStringLiteral("QORA.INI")));
    EXPECT_EQ(ini.readString(QString::fromLatin1(GetParam().section),
                             QString::fromLatin1(GetParam().key), QStringLiteral("<default>")),
              GetParam().expected);
}

// The spaces of "  Ano =  2014  " are dropped, and the later "ano=1999" loses to it. The quotes
// around the DLL value are removed, and the Windows-1252 byte decodes to the accented letter. An
// empty value reads as an empty string, not as the default.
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

// A file that does not exist is no error on reading; the caller's default comes back.
TEST_F(ProfileFileTest, MissingFileGivesTheDefault)
{
    const ProfileFile ini(file(QStringLiteral("NADA.INI")));
    EXPECT_EQ(ini.readString(QStringLiteral("QORA"), QStringLiteral("Ano"), QStringLiteral("N")),
              QStringLiteral("N"));
}

// before holds the file's bytes ahead of the write, and a null array means no file at all. after
// holds the exact bytes expected once the key is written.
struct WriteCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    QString value;
    QByteArray after;
};

class ProfileFileWrite : public ProfileFileTest, public testing::WithParamInterface<WriteCase> {};

// The bytes must match exactly, and reading back must give the value trimmed, because reads drop
// the spaces that writes keep: " 1 " is stored as " 1 " but reads back as "1".
TEST_P(ProfileFileWrite, ChangesOnlyTheKeyLine)
{
    const QString path = file(QStringLiteral("SIOPSQORA.INI"));
    // Only a null QByteArray skips the file. An empty literal would still create an empty file
    // first.
    if (!GetParam().before.isNull()) {
        ASSERT_TRUE(writeBytes(path, GetParam().before));
    }
    ProfileFile(path).writeString(QString::fromLatin1(GetParam().section),
                                  QString::fromLatin1(GetParam().key), GetParam().value);
    EXPECT_EQ(readBytes(path), GetParam().after);
    EXPECT_EQ(ProfileFile(path).readString(QString::fromLatin1(GetParam().section),
                                           QString::fromLatin1(GetParam().key)),
              GetParam().value.trimmed());
}

// " Ibge = 1 " becomes "Ibge=355030", which keeps the key's spelling and drops its spaces. A new
// key goes after the section's last key and before the blank line that ends the section. A last
// line without a break gets the file's CRLF ahead of the new line and none after it. A new section
// goes at the end, with CRLF. A file with a UTF-8 signature takes any text as UTF-8, and a file
// without one is written in Windows-1252.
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
                  QStringLiteral(" 1 "), "[SIOPS]\r\nEMPRESA= 1 \r\n"},
        WriteCase{"WritesWhatWindows1252Holds", "[SIOPS]\r\n", "SIOPS", "NOME",
                  QStringLiteral("€ Câmara \u0081"), "[SIOPS]\r\nNOME=\x80 C\xe2mara \x81\r\n"},
        WriteCase{"WritesAnyTextIntoAUtf8File", "\xEF\xBB\xBF[SIOPS]\r\n", "SIOPS", "NOME",
                  QStringLiteral("≠ 😀"), "\xEF\xBB\xBF[SIOPS]\r\nNOME=\xE2\x89\xA0 \xF0\x9F\x98\x80\r\n"}),
    caseName);

// The existing file is found as siopsqora.ini although it is asked for in capitals. The listing
// shows that it was updated and that no second, upper-case file was created.
TEST_F(ProfileFileTest, WritesToTheFileWhateverItsLetterCase)
{
    ASSERT_TRUE(writeBytes(file(QStringLiteral("siopsqora.ini")), "[SIOPS]\r\nIBGE=1\r\n"));
    ProfileFile(file(QStringLiteral("SIOPSQORA.INI")))
        .writeString(QStringLiteral("SIOPS"), QStringLiteral("IBGE"), QStringLiteral("2"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"siopsqora.ini"});
    EXPECT_EQ(readBytes(file(QStringLiteral("siopsqora.ini"))), "[SIOPS]\r\nIBGE=2\r\n");
}

// Writing does not create folders, so a missing parent folder makes writeString throw Error.
TEST_F(ProfileFileTest, WriteIntoMissingFolderRaises)
{
    ProfileFile ini(file(QStringLiteral("nada/SIOPSQORA.INI")));
    EXPECT_THROW(ini.writeString(QStringLiteral("SIOPS"), QStringLiteral("IBGE"),
                                 QStringLiteral("1")),
                 Error);
}

// The bytes of a file that must read as Ano=2014 and the accented Nome, whatever its signature and
// line ends.
struct EncodingCase {
    const char* name;
    QByteArray bytes;
};

class ProfileFileLineEnds : public ProfileFileTest, public testing::WithParamInterface<EncodingCase> {};

// Editors leave files with a UTF-8 signature or with old Macintosh line ends; both read like a
// Windows file.
TEST_P(ProfileFileLineEnds, ReadLikeAnyOtherFile)
{
    ASSERT_TRUE(writeBytes(file(QStringLiteral("QORA.INI")), GetParam().bytes));
    // readStrings takes the section once and a list of key and default pairs, and returns the
    // values in the list's order. A "-" in the result would show a key that was missed.
    const QStringList values = ProfileFile(file(QStringLiteral("QORA.INI")))
                                   .readStrings(QStringLiteral("QORA"), {{QStringLiteral("Ano"), QStringLiteral("-")},
                                                                         {QStringLiteral("Nome"), QStringLiteral("-")}});
    EXPECT_EQ(values, (QStringList{QStringLiteral("2014"), QStringLiteral("Saúde")}));
}

// The signed file holds the name in UTF-8 and the unsigned ones hold it in Windows-1252, so the
// signature also chooses the decoding. A lone CR counts as a line end, even when it is mixed with
// LF and CRLF in one file.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileFileLineEnds,
    testing::Values(EncodingCase{"Utf8Signature", "\xEF\xBB\xBF[QORA]\r\nAno=2014\r\nNome=Sa\xC3\xBA" "de\r\n"},
                    EncodingCase{"CarriageReturnsOnly", "[QORA]\rAno=2014\rNome=Sa\xfa" "de\r"},
                    EncodingCase{"MixedLineEnds", "[QORA]\rAno=2014\nNome=Sa\xfa" "de\r\n"}),
    caseName);

// Two writes go into a signed file with CR-only line ends. The added key and the added section
// both use CR, the text is encoded as UTF-8, and the signature stays first.
TEST_F(ProfileFileTest, WritingKeepsTheSignatureAndTheLineEndsOfTheFile)
{
    const QString path = file(QStringLiteral("SIOPSQORA.INI"));
    ASSERT_TRUE(writeBytes(path, "\xEF\xBB\xBF[SIOPS]\rIBGE=1\r"));
    ProfileFile(path).writeString(QStringLiteral("SIOPS"), QStringLiteral("NOME"), QStringLiteral("Saúde"));
    ProfileFile(path).writeString(QStringLiteral("Outra"), QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF[SIOPS]\rIBGE=1\rNOME=Sa\xC3\xBA" "de\r[Outra]\rA=1\r");
}

// message is the exact text that the Error must carry. The templates below take the offending
// name, or the part that failed, through arg.
struct RefusedCase {
    const char* name;
    QString section;
    QString key;
    QString value;
    QString message;
};

const QString kBadValue = QStringLiteral(
    "Não é possível gravar no arquivo de configuração o valor da chave \"%1\": valores não podem ter quebra de linha.");
const QString kBadKey = QStringLiteral("Não é possível gravar no arquivo de configuração a chave \"%1\": nomes de "
                                       "chave não podem ter quebra de linha nem \"=\", nem começar com \"[\" ou "
                                       "\";\".");
const QString kUnheld = QStringLiteral("Não é possível gravar no arquivo de configuração %1: o texto tem caracteres "
                                       "que a codificação do arquivo (Windows-1252) não representa.");
const QString kBadSection = QStringLiteral("Não é possível gravar no arquivo de configuração a seção \"%1\": nomes "
                                           "de seção não podem ter quebra de linha nem \"]\".");

class ProfileFileRefused : public ProfileFileTest, public testing::WithParamInterface<RefusedCase> {};

// A line break, an "=" in a key, a key that begins as a section or a comment does, or a "]" in
// a section would make lines that read back as something else, and a character that
// Windows-1252 cannot hold would read back as "?"; the file is left as it was.
TEST_P(ProfileFileRefused, WriterRefusesWhatCouldNotBeReadBack)
{
    const QString path = file(QStringLiteral("SIOPSQORA.INI"));
    ASSERT_TRUE(writeBytes(path, "[SIOPS]\r\nIBGE=1\r\n"));
    try {
        ProfileFile(path).writeString(GetParam().section, GetParam().key, GetParam().value);
        ADD_FAILURE() << "written";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), GetParam().message);
    }
    // This is checked even after a refusal, so a write that throws after touching the file still
    // fails the test.
    EXPECT_EQ(readBytes(path), "[SIOPS]\r\nIBGE=1\r\n");
}

// In CarriageReturnInValue the value would add a line IBGE=2 that a reader takes for a second key.
// Leading spaces do not hide a "[" because reads trim keys. The € of ValueOutsideTheCodePage is
// held, as WritesWhatWindows1252Holds shows, so the ≠ is what makes it fail.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProfileFileRefused,
    testing::Values(
        RefusedCase{"LineFeedInValue", "SIOPS", "NOME", "a\nb", kBadValue.arg("NOME")},
        RefusedCase{"CarriageReturnInValue", "SIOPS", "NOME", "a\rIBGE=2", kBadValue.arg("NOME")},
        RefusedCase{"EqualsInKey", "SIOPS", "A=B", "1", kBadKey.arg("A=B")},
        RefusedCase{"LineBreakInKey", "SIOPS", "A\r\nB", "1", kBadKey.arg("A\r\nB")},
        RefusedCase{"BracketInSection", "SIO]PS", "A", "1", kBadSection.arg("SIO]PS")},
        RefusedCase{"LineBreakInSection", "SIOPS\n[X", "A", "1", kBadSection.arg("SIOPS\n[X")},
        RefusedCase{"KeyBeginningAsASection", "SIOPS", "[X]", "1", kBadKey.arg("[X]")},
        RefusedCase{"KeyBeginningAsAComment", "SIOPS", ";X", "1", kBadKey.arg(";X")},
        RefusedCase{"KeyBeginningAsASectionAfterSpaces", "SIOPS", "  [X", "1", kBadKey.arg("  [X")},
        RefusedCase{"ValueOutsideTheCodePage", "SIOPS", "NOME", QStringLiteral("Prefeitura €  ≠ Câmara"),
                    kUnheld.arg(QStringLiteral("o valor da chave \"NOME\""))},
        RefusedCase{"KeyOutsideTheCodePage", "SIOPS", QStringLiteral("NOME_Ω"), "1", kUnheld.arg(QStringLiteral("a chave \"NOME_Ω\""))},
        RefusedCase{"SectionOutsideTheCodePage", QStringLiteral("SIOPS_→"), "A", "1", kUnheld.arg(QStringLiteral("a seção \"SIOPS_→\""))},
        RefusedCase{"CharacterBeyondSixteenBits", "SIOPS", "NOME", QStringLiteral("Saúde 😀"),
                    kUnheld.arg(QStringLiteral("o valor da chave \"NOME\""))}),
    caseName);

// The parameter is either "fifo" or the path of a device to link to.
class ProfileFileNotRegular : public ProfileFileTest, public testing::WithParamInterface<const char*> {};

// A pipe or a device under the configuration file's name: a clear error, not a read that
// never ends.
TEST_P(ProfileFileNotRegular, IsRefusedWithAClearError)
{
    const QString path = file(QStringLiteral("QORA.INI"));
    // A fifo is made under the file's name. A device is reached through a symbolic link under that
    // name.
    if (QByteArray(GetParam()) == "fifo")
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else
        ASSERT_TRUE(QFile::link(QString::fromLatin1(GetParam()), path));
    const QString message =
        QStringLiteral("O arquivo de configuração %1 não é um arquivo comum e não pode ser lido.").arg(path);
    try {
        (void)ProfileFile(file(QStringLiteral("qora.ini"))).readString(QStringLiteral("QORA"), QStringLiteral("Ano"));
        ADD_FAILURE() << "read";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), message);
    }
    // Writing over the special file is refused too; here only the Error type is checked.
    EXPECT_THROW(ProfileFile(path).writeString(QStringLiteral("QORA"), QStringLiteral("Ano"), QStringLiteral("1")),
                 Error);
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileFileNotRegular, testing::Values("fifo", "/dev/zero", "/dev/null"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Device paths lose their first five characters, "/dev/", so
                             // "/dev/zero" gives the name zero and "fifo" stays as it is.
                             return std::string(info.param[0] == '/' ? info.param + 5 : info.param);
                         });

class ProfileFileSpecialTarget : public ProfileFileTest, public testing::WithParamInterface<SpecialTarget> {};

// Saving the settings over a pipe, a device or a socket, or a link to one: an error that says the
// name is no ordinary file, and the special file stays as it was.
TEST_P(ProfileFileSpecialTarget, WriteIsRefusedAndTheSpecialFileStays)
{
    const QString path = file(QStringLiteral("SIOPSQORA.INI"));
    // make reports whether it could create the special file here. When it cannot, the case is
    // skipped rather than failed.
    if (!GetParam().make(path))
        GTEST_SKIP() << "this special file cannot be made here (a device needs the administrator's rights)";
    // The listing before the write is compared with the one after it, so any file that the write
    // leaves beside the target fails the test.
    const QStringList before = namesIn(dir_.path());
    try {
        ProfileFile(path).writeString(QStringLiteral("SIOPS"), QStringLiteral("IBGE"), QStringLiteral("2"));
        ADD_FAILURE() << "written";
    } catch (const Error& error) {
        EXPECT_TRUE(error.text().contains(path) && error.text().contains(QStringLiteral("arquivo comum")))
            << error.text().toStdString();
    }
    EXPECT_TRUE(GetParam().kept(path));
    EXPECT_EQ(namesIn(dir_.path()), before);
}

// Two instantiations run this test over two separate tables, each case named after its entry.
INSTANTIATE_TEST_SUITE_P(Targets, ProfileFileSpecialTarget, testing::ValuesIn(kSpecialTargets),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Loops, ProfileFileSpecialTarget, testing::ValuesIn(kLinkLoops),
                         [](const auto& info) { return std::string(info.param.name); });

// The file may be written but the folder takes no new file: the write fails and never falls
// back to writing the file in place, where a failure half-way would leave it cut.
TEST_F(ProfileFileTest, FolderWithoutRightToCreateFailsAndKeepsTheFile)
{
    // Execute rights for others on the temporary folder let other accounts pass through it to the
    // inner folder.
    QFile::setPermissions(dir_.path(), QFile::permissions(dir_.path()) | QFileDevice::ExeOther);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("fechada")));
    const QString path = file(QStringLiteral("fechada/SIOPSQORA.INI"));
    ASSERT_TRUE(writeBytes(path, "[SIOPS]\r\nIBGE=1\r\n"));
    // The file itself can be written by everyone, so only the folder's rights can stop the write.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    // Mode 0555 lets everyone read and enter the folder, but nobody can create or rename entries
    // in it.
    ASSERT_EQ(::chmod(QFile::encodeName(file(QStringLiteral("fechada"))).constData(), 0555), 0);

    // Permission bits do not bind the superuser, so the check goes through
    // holdsForUnprivilegedUser. Returning false on success makes a write that went through count
    // as a failure, and an Error passes only if it reports access denied.
    EXPECT_TRUE(holdsForUnprivilegedUser([&] {
        try {
            ProfileFile(path).writeString(QStringLiteral("SIOPS"), QStringLiteral("IBGE"), QStringLiteral("2"));
            return false;
        } catch (const Error& error) {
            return error.text().contains(QStringLiteral("Acesso negado"));
        }
    }));
    // The unchanged bytes show that the write did not fall back to rewriting the file itself,
    // which the file's own rights would allow.
    EXPECT_EQ(readBytes(path), "[SIOPS]\r\nIBGE=1\r\n");
}

} // namespace
} // namespace siops
