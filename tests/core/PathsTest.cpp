/*
 * Tests how the configuration file next to the executable (or a per-user copy of it) is turned
 * into folder paths by RETORNA_CAMINHO, where that file is looked for by RETORNA_PASTA_INI, and
 * how environment variables and the executable's folder are read. Each test builds an installation
 * in a temporary root: the fixture points the executable folder at "bin/" inside it, clears
 * APPDATA and moves XDG_CONFIG_HOME inside it, and the test then writes the configuration file and
 * calls the functions under test. The fixture's destructor puts back the executable folder and the
 * "/" separator, so one test's settings do not reach the next. Parameter tables pair settings and
 * a path code with the expected path, the expected error text or the folder that must be created.
 */
#include "core/Paths.h"

#include "core/base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <optional>

namespace siops {
namespace {

// Uses ASSERT_TRUE, so the helper returns void; a failed open ends only this helper, and the
// calling test keeps running.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

// An unreadable or missing file gives an empty array, so a comparison of two such files still
// passes.
QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
public:
    // A value of std::nullopt removes the variable for the test's duration instead of setting it
    // to an empty string.
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name)
    {
        // The old value is copied before set() runs, because setenv may overwrite the storage that
        // getenv's pointer refers to.
        if (const char* old = std::getenv(name))
            old_ = QByteArray(old);
        set(value);
    }
    // If the variable did not exist before, old_ is empty and it is unset again rather than left
    // as an empty string.
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Passing 1 to setenv overwrites any value already there.
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            setenv(name_, value->constData(), 1);
        else
            unsetenv(name_);
    }

    // Holds the caller's pointer, so the name must outlive the object; every use here passes a
    // string literal.
    const char* name_;
    std::optional<QByteArray> old_;
};

// An installation in a temporary folder: the executable's folder with its "QORA.INI", no
// APPDATA and a private XDG configuration folder.
class PathsTest : public testing::Test {
protected:
    // appData_ and xdg_ are built after root_ because they are declared after it, so
    // root_.filePath already has the temporary folder when XDG_CONFIG_HOME is set.
    PathsTest()
        : appData_("APPDATA", std::nullopt),
          xdg_("XDG_CONFIG_HOME", root_.filePath(QStringLiteral("xdg")).toUtf8())
    {
        // The "bin/" folder must exist before writeIni writes the configuration file into it.
        QDir().mkpath(exeFolder());
        setExecutableFolder(exeFolder());
    }
    ~PathsTest() override
    {
        // An empty folder is set again here so that later tests, such as ExecutableFolder, do not
        // see this test's folder.
        setExecutableFolder(QString());
        // WindowsPathCodes switches the separator to a backslash; NativePathCodes sets none and
        // relies on this reset to "/".
        setWorkstationSeparator(QStringLiteral("/"));
    }

    // exeFolder keeps its trailing slash, so callers append file names directly, as in
    // "bin/QORA.INI".
    QString path(const QString& relative) const { return root_.path() + u'/' + relative; }
    QString exeFolder() const { return path(QStringLiteral("bin/")); }

    // Writes "QORA.INI" with section QORA holding the lines; "{tmp}" stands for the
    // temporary root.
    void writeIni(const QString& folder, const QStringList& lines) const
    {
        // Every line ends in CRLF and sits under the QORA section, the only section the tests
        // write.
        QString text = QStringLiteral("[QORA]\r\n");
        for (const QString& line : lines)
            text += QString(line).replace(QStringLiteral("{tmp}"), root_.path()) + QStringLiteral("\r\n");
        writeText(folder + QStringLiteral("QORA.INI"), text.toUtf8());
    }

    // Declared first so that it is created before, and destroyed after, the two ScopedEnv members
    // that depend on it.
    QTemporaryDir root_;
    // Cleared so that, unless a test sets it, the per-user folder falls under XDG_CONFIG_HOME.
    ScopedEnv appData_;
    ScopedEnv xdg_;
};

// ---- Path codes -------------------------------------------------------------------------

struct PathCase {
    const char* name;
    QStringList settings;
    const char* code;
    QString expected;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name << " " << c.code;
}

// Keys shared by the local cases: Ano gives the year, and the data path holds the folder "qora_8"
// in lower case.
const QStringList kWindowsLocal{"Ano=2014", "Caminho_Base_Dados=C:\\Sistemas\\qora_8\\Dados\\"};
const QStringList kWindowsNoProduct{"Ano=2014", "Caminho_Base_Dados=D:\\Dados\\"};
// Client/server settings: the server's own data path uses "/", and the share the workstation sees
// uses backslashes.
const QStringList kLinuxServer{"Ano=2014", "Servidor=dbserver", "SO_Servidor=LINUX",
                               "Caminho_Base_Dados=/opt/QORA_8/dados/",
                               "Diretorio_Servidor=\\\\dbserver\\QORA_8\\dados\\"};

// The first key of a name wins, so settings put in front replace those of the base.
QStringList with(const QStringList& base, QStringList overrides)
{
    // overrides is taken by value so the base can be appended to it; for example,
    // with(kLinuxServer, {"SO_Servidor=linux"}) lists "SO_Servidor=linux" before
    // "SO_Servidor=LINUX", and the first one wins.
    return overrides << base;
}

class WindowsPathCodes : public PathsTest, public testing::WithParamInterface<PathCase> {};

TEST_P(WindowsPathCodes, BuildsThePath)
{
    // Set before the call, so the paths are built with backslashes; the fixture's destructor puts
    // back "/".
    setWorkstationSeparator(QStringLiteral("\\"));
    writeIni(exeFolder(), GetParam().settings);
    EXPECT_EQ(RETORNA_CAMINHO(QString::fromLatin1(GetParam().code)), GetParam().expected);
}

// The expected paths show the rules: "D" and "B" give the data folder plus ARQ and the year, a
// trailing "A" means one year back, and a digit n means n years back ("DA3": 2014−3 = ARQ2011,
// "DA0": ARQ2014), with anything after the "A" ignored ("B4Axyz": ARQ2010). Codes match in any
// case ("bk", "td"). "EXE" and "TD" cut the path after the "qora_8" component and write it as
// "QORA_8"; without that component ("D:\Dados\") they keep the data folder, and with no file at
// all "D" gives just "ARQ\".
INSTANTIATE_TEST_SUITE_P(
    Local, WindowsPathCodes,
    testing::Values(
        PathCase{"local", kWindowsLocal, "D", "C:\\Sistemas\\qora_8\\Dados\\ARQ2014\\"},
        PathCase{"local", kWindowsLocal, "B", "C:\\Sistemas\\qora_8\\Dados\\ARQ2014\\"},
        PathCase{"local", kWindowsLocal, "bk", "C:\\Sistemas\\qora_8\\Dados\\ARQ2014\\"},
        PathCase{"local", kWindowsLocal, "DA", "C:\\Sistemas\\qora_8\\Dados\\ARQ2013\\"},
        PathCase{"local", kWindowsLocal, "BA", "C:\\Sistemas\\qora_8\\Dados\\ARQ2013\\"},
        PathCase{"local", kWindowsLocal, "DA3", "C:\\Sistemas\\qora_8\\Dados\\ARQ2011\\"},
        PathCase{"local", kWindowsLocal, "DA0", "C:\\Sistemas\\qora_8\\Dados\\ARQ2014\\"},
        PathCase{"local", kWindowsLocal, "B2A", "C:\\Sistemas\\qora_8\\Dados\\ARQ2012\\"},
        PathCase{"local", kWindowsLocal, "B4Axyz", "C:\\Sistemas\\qora_8\\Dados\\ARQ2010\\"},
        PathCase{"local", kWindowsLocal, "AP", "C:\\Sistemas\\qora_8\\Dados\\"},
        PathCase{"local", kWindowsLocal, "EXE", "C:\\Sistemas\\QORA_8\\"},
        PathCase{"local", kWindowsLocal, "td", "C:\\Sistemas\\QORA_8\\TABDEF\\"},
        // Codes without a local form of their own give the auxiliary-tables folder.
        PathCase{"local", kWindowsLocal, "DS", "C:\\Sistemas\\QORA_8\\TABDEF\\"},
        PathCase{"local", kWindowsLocal, "DF", "C:\\Sistemas\\QORA_8\\TABDEF\\"},
        PathCase{"local", kWindowsLocal, "BF", "C:\\Sistemas\\QORA_8\\TABDEF\\"},
        PathCase{"local", kWindowsLocal, "BS", "C:\\Sistemas\\QORA_8\\TABDEF\\"},
        PathCase{"local", kWindowsLocal, "TB", "C:\\Sistemas\\QORA_8\\TABDEF\\"},
        PathCase{"local", kWindowsLocal, "BKF", "C:\\Sistemas\\QORA_8\\TABDEF\\"},
        PathCase{"local", kWindowsLocal, "BKA", "C:\\Sistemas\\QORA_8\\TABDEF\\"},
        PathCase{"local", kWindowsLocal, "BKT", "C:\\Sistemas\\QORA_8\\TABDEF\\"},
        PathCase{"local", kWindowsLocal, "XYZ", "C:\\Sistemas\\QORA_8\\TABDEF\\"},
        PathCase{"noProduct", kWindowsNoProduct, "TD", "D:\\Dados\\TABDEF\\"},
        PathCase{"noProduct", kWindowsNoProduct, "EXE", "D:\\Dados\\"},
        PathCase{"noFile", {}, "D", "ARQ\\"}));

// With Servidor set, "B" codes give "server:" plus the server path, "BK" codes give the same path
// without the server, and "D" codes use the share with backslashes. "S" counts forward ("BS":
// 2015, "BS2": 2016), and an unknown code gives an empty string. A lower-case "linux" or "WINDOWS"
// keeps the path given in the file but ends what is added with backslashes, and the _TABDEF and
// FOTOS keys send their codes to other servers, paths or shares.
INSTANTIATE_TEST_SUITE_P(
    ClientServer, WindowsPathCodes,
    testing::Values(
        PathCase{"linux", kLinuxServer, "B", "dbserver:/opt/QORA_8/dados/ARQ2014/"},
        PathCase{"linux", kLinuxServer, "BA", "dbserver:/opt/QORA_8/dados/ARQ2013/"},
        PathCase{"linux", kLinuxServer, "BS2", "dbserver:/opt/QORA_8/dados/ARQ2016/"},
        PathCase{"linux", kLinuxServer, "BS", "dbserver:/opt/QORA_8/dados/ARQ2015/"},
        PathCase{"linux", kLinuxServer, "B3A", "dbserver:/opt/QORA_8/dados/ARQ2011/"},
        PathCase{"linux", kLinuxServer, "BK", "/opt/QORA_8/dados/ARQ2014/"},
        PathCase{"linux", kLinuxServer, "BKA", "/opt/QORA_8/dados/ARQ2013/"},
        PathCase{"linux", kLinuxServer, "BKT", "/opt/QORA_8/dados/ARQ2014/TEMP/"},
        PathCase{"linux", kLinuxServer, "D", "\\\\dbserver\\QORA_8\\dados\\ARQ2014\\"},
        PathCase{"linux", kLinuxServer, "DA2", "\\\\dbserver\\QORA_8\\dados\\ARQ2012\\"},
        PathCase{"linux", kLinuxServer, "DS", "\\\\dbserver\\QORA_8\\dados\\ARQ2015\\"},
        PathCase{"linux", kLinuxServer, "DF", "\\\\dbserver\\QORA_8\\dados\\FOTOS\\"},
        PathCase{"linux", kLinuxServer, "AP", "\\\\dbserver\\QORA_8\\dados\\"},
        PathCase{"linux", kLinuxServer, "TD", "\\\\dbserver\\QORA_8\\TABDEF\\"},
        PathCase{"linux", kLinuxServer, "EXE", "\\\\dbserver\\QORA_8\\"},
        PathCase{"linux", kLinuxServer, "TB", "dbserver:/opt/QORA_8/TABDEF/"},
        PathCase{"linux", kLinuxServer, "XYZ", ""},
        PathCase{"lowerLinux", with(kLinuxServer, {"SO_Servidor=linux"}), "B",
                 "dbserver:/opt/QORA_8/dados/ARQ2014\\"},
        PathCase{"windows", with(kLinuxServer, {"SO_Servidor=WINDOWS"}), "BKT",
                 "/opt/QORA_8/dados/ARQ2014\\TEMP\\"},
        PathCase{"blankTabdefShare", with(kLinuxServer, {"Diretorio_Servidor_TABDEF=\"   \""}),
                 "TD", "\\\\dbserver\\QORA_8\\TABDEF\\"},
        PathCase{"tabdefShare",
                 with(kLinuxServer, {"Diretorio_Servidor_TABDEF=\\\\tab\\qora_8\\x\\"}), "TD",
                 "\\\\tab\\QORA_8\\TABDEF\\"},
        PathCase{"tabdefServer",
                 with(kLinuxServer, {"ServidorTABDEF=db2", "Caminho_Base_Dados_TABDEF=/srv/tab/"}),
                 "TB", "db2:/srv/tab/TABDEF/"},
        PathCase{"tabdefServer",
                 with(kLinuxServer, {"ServidorTABDEF=db2", "Caminho_Base_Dados_TABDEF=/srv/tab"}),
                 "TB", "db2:/srv/tab/TABDEF/"},
        PathCase{"photoFile",
                 with(kLinuxServer,
                      {"ServidorFOTOS=foto", "Caminho_Base_Fotos=/fotos/QORAFOTOS.fdb"}),
                 "BF", "foto:/fotos/QORAFOTOS.fdb"},
        PathCase{"photoFile", with(kLinuxServer, {"Caminho_Base_Fotos=/fotos/QORAFOTOS.fdb"}),
                 "BKF", "/fotos/QORAFOTOS.fdb"},
        PathCase{"photoFolder",
                 with(kLinuxServer, {"ServidorFOTOS=foto", "Caminho_Base_Fotos=/fotos/"}), "BF",
                 "foto:/fotos/FOTOS/QORAFOTOS.FDB"},
        PathCase{"photoShare",
                 with(kLinuxServer, {"Diretorio_Servidor_FOTOS=\\\\fotos\\f\\"}), "df",
                 "\\\\fotos\\f\\FOTOS\\"},
        PathCase{"emptyYear", with(kLinuxServer, {"Ano="}), "D",
                 "\\\\dbserver\\QORA_8\\dados\\ARQ\\"},
        // Any text in Servidor, a quoted space too, means client/server mode.
        PathCase{"spaceServer", {"Servidor=\" \""}, "XYZ", ""}));

// Runs with the fixture's "/" separator, as a native installation would.
class NativePathCodes : public PathsTest, public testing::WithParamInterface<PathCase> {};

TEST_P(NativePathCodes, BuildsThePath)
{
    writeIni(exeFolder(), GetParam().settings);
    EXPECT_EQ(RETORNA_CAMINHO(QString::fromLatin1(GetParam().code)), GetParam().expected);
}

const QStringList kNativeLocal{"Ano=2014", "Caminho_Base_Dados=/srv/qora_8/dados/"};
const QStringList kNativeServer{"Ano=2014", "Servidor=db", "SO_Servidor=LINUX",
                                "Caminho_Base_Dados=/opt/QORA_8/dados/",
                                "Diretorio_Servidor=/mnt/qora_8/dados/"};

// On the server, "D" and "TD" follow the mount given in Diretorio_Servidor, while "BA" still gives
// "db:" plus the server path.
INSTANTIATE_TEST_SUITE_P(
    Native, NativePathCodes,
    testing::Values(PathCase{"local", kNativeLocal, "D", "/srv/qora_8/dados/ARQ2014/"},
                    PathCase{"local", kNativeLocal, "DA", "/srv/qora_8/dados/ARQ2013/"},
                    PathCase{"local", kNativeLocal, "TD", "/srv/QORA_8/TABDEF/"},
                    PathCase{"local", kNativeLocal, "EXE", "/srv/QORA_8/"},
                    PathCase{"server", kNativeServer, "D", "/mnt/qora_8/dados/ARQ2014/"},
                    PathCase{"server", kNativeServer, "BA", "db:/opt/QORA_8/dados/ARQ2013/"},
                    PathCase{"server", kNativeServer, "TD", "/mnt/QORA_8/TABDEF/"}));

struct FailingCase {
    const char* name;
    QStringList settings;
    const char* code;
    QString message;
};

void PrintTo(const FailingCase& c, std::ostream* os)
{
    *os << c.name << " " << c.code;
}

class YearConversion : public PathsTest, public testing::WithParamInterface<FailingCase> {};

// Only an Error is caught; any other exception fails the test, and so does a call that returns
// normally.
TEST_P(YearConversion, RaisesForTextThatIsNoWholeNumber)
{
    writeIni(exeFolder(), GetParam().settings);
    try {
        RETORNA_CAMINHO(QString::fromLatin1(GetParam().code));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), GetParam().message);
    }
}

// Only codes that move the year convert it: an empty Ano gives plain "ARQ" for "D" but raises here
// for "DA", "B3A", "BKA" and "DS". The message quotes the text that was converted, with the offset
// upper-cased ("BSx" reports 'X'). "0" and "10000" are refused like text, and so are both ends of
// the int range.
INSTANTIATE_TEST_SUITE_P(
    Offsets, YearConversion,
    testing::Values(
        FailingCase{"emptyYear", {"Ano="}, "DA", "'' não é um valor inteiro válido"},
        FailingCase{"emptyYear", {"Ano="}, "B3A", "'' não é um valor inteiro válido"},
        FailingCase{"emptyYear", with(kLinuxServer, {"Ano="}), "BKA",
                    "'' não é um valor inteiro válido"},
        FailingCase{"emptyYear", with(kLinuxServer, {"Ano="}), "DS",
                    "'' não é um valor inteiro válido"},
        FailingCase{"letterInYear", {"Ano=20l4"}, "BA", "'20l4' não é um valor inteiro válido"},
        FailingCase{"letterInOffset", kLinuxServer, "BSx", "'X' não é um valor inteiro válido"},
        FailingCase{"yearZero", {"Ano=0"}, "DA", "'0' não é um valor inteiro válido"},
        FailingCase{"yearAfter9999", {"Ano=10000"}, "BA", "'10000' não é um valor inteiro válido"},
        FailingCase{"smallestInt", {"Ano=-2147483648"}, "B2A", "'-2147483648' não é um valor inteiro válido"},
        FailingCase{"pastInt", {"Ano=2147483648"}, "DA", "'2147483648' não é um valor inteiro válido"}));

// ---- Folder creation --------------------------------------------------------------------

struct FolderCase {
    const char* name;
    QStringList settings;
    const char* code;
    // created names the folder, relative to the temporary root, that must exist after the call.
    QString expected; // "{tmp}" stands for the temporary root
    const char* created;
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name << " " << c.code;
}

// "{tmp}" is replaced by writeIni, so the data folder lies inside the test's temporary root.
const QStringList kTempLocal{"Ano=2014", "Caminho_Base_Dados={tmp}/dados/"};
const QStringList kTempServer{"Ano=2014", "Servidor=db", "SO_Servidor=LINUX",
                              "Caminho_Base_Dados=/opt/QORA_8/dados/",
                              "Diretorio_Servidor={tmp}/dados/"};

class FolderCodes : public PathsTest, public testing::WithParamInterface<FolderCase> {};

// Only the year folder is made beforehand, so each code has to create its last component itself.
TEST_P(FolderCodes, CreatesTheFolderWhenMissing)
{
    QDir().mkpath(path(QStringLiteral("dados/ARQ2014")));
    writeIni(exeFolder(), GetParam().settings);
    const QString expected = QString(GetParam().expected).replace(QStringLiteral("{tmp}"),
                                                                  root_.path());
    const QString code = QString::fromLatin1(GetParam().code);
    EXPECT_EQ(RETORNA_CAMINHO(code), expected);
    EXPECT_TRUE(QFileInfo(path(QString::fromLatin1(GetParam().created))).isDir());
    // The second call finds the folder already there and must return the same path without
    // failing.
    EXPECT_EQ(RETORNA_CAMINHO(code), expected) << "an existing folder is kept";
}

// Local codes create BCK, TEMP, EXPORTA and IMPORTA inside the year folder, and RTM beside it,
// under the data path; on a server, "D" forms return the share path.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderCodes,
    testing::Values(
        FolderCase{"local", kTempLocal, "BKAD", "{tmp}/dados/ARQ2014/BCK/", "dados/ARQ2014/BCK"},
        FolderCase{"local", kTempLocal, "BKAB", "{tmp}/dados/ARQ2014/BCK/", "dados/ARQ2014/BCK"},
        FolderCase{"local", kTempLocal, "TPD", "{tmp}/dados/ARQ2014/TEMP/", "dados/ARQ2014/TEMP"},
        FolderCase{"local", kTempLocal, "TPB", "{tmp}/dados/ARQ2014/TEMP/", "dados/ARQ2014/TEMP"},
        FolderCase{"local", kTempLocal, "DE", "{tmp}/dados/ARQ2014/EXPORTA/",
                   "dados/ARQ2014/EXPORTA"},
        FolderCase{"local", kTempLocal, "DI", "{tmp}/dados/ARQ2014/IMPORTA/",
                   "dados/ARQ2014/IMPORTA"},
        FolderCase{"local", kTempLocal, "RTM", "{tmp}/dados/RTM/", "dados/RTM"},
        FolderCase{"server", kTempServer, "BKAD", "{tmp}/dados/ARQ2014/BCK/",
                   "dados/ARQ2014/BCK"},
        // BKAB and TPB make the share's folder and give the database server's path.
        FolderCase{"server", kTempServer, "BKAB", "/opt/QORA_8/dados/ARQ2014/BCK/",
                   "dados/ARQ2014/BCK"},
        FolderCase{"server", kTempServer, "TPB", "/opt/QORA_8/dados/ARQ2014/TEMP/",
                   "dados/ARQ2014/TEMP"},
        FolderCase{"server", kTempServer, "TPD", "{tmp}/dados/ARQ2014/TEMP/",
                   "dados/ARQ2014/TEMP"},
        FolderCase{"server", kTempServer, "DE", "{tmp}/dados/ARQ2014/EXPORTA/",
                   "dados/ARQ2014/EXPORTA"},
        FolderCase{"server", kTempServer, "DI", "{tmp}/dados/ARQ2014/IMPORTA/",
                   "dados/ARQ2014/IMPORTA"},
        FolderCase{"server", kTempServer, "RTM", "{tmp}/dados/RTM/", "dados/RTM"}));

// Only "dados" exists, so EXPORTA's parent ARQ2014 is missing; the code must not build the missing
// parents.
TEST_F(PathsTest, FolderCreationNeedsItsParentAndNamesTheFolder)
{
    QDir().mkpath(path(QStringLiteral("dados")));
    writeIni(exeFolder(), kTempLocal);
    try {
        RETORNA_CAMINHO(QStringLiteral("DE"));
        FAIL() << "no error";
    } catch (const Error& error) {
        // The message ends with the full path, trailing slash included.
        EXPECT_EQ(error.text(), QStringLiteral("Não é possível criar o diretório: ")
                                    + path(QStringLiteral("dados/ARQ2014/EXPORTA/")));
    }
    // Confirms that a failed attempt left no partial folders behind.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dados/ARQ2014"))));
}

// ---- Configuration folder ---------------------------------------------------------------

class TerminalServicesSwitch : public PathsTest,
                               public testing::WithParamInterface<std::pair<const char*, bool>> {
};

// The parameter is the whole configuration line. The key matches in any case, and the value is
// trimmed and unquoted, but only a capital "S" selects the per-user folder under XDG_CONFIG_HOME
// (APPDATA is unset here); every other value keeps the executable folder.
TEST_P(TerminalServicesSwitch, SelectsPerUserModeOnlyForUpperCaseS)
{
    writeIni(exeFolder(), {QString::fromLatin1(GetParam().first), "Ano=2014"});
    const QString perUser = path(QStringLiteral("xdg/Quelmaro/QORA_8/"));
    EXPECT_EQ(RETORNA_PASTA_INI(QStringLiteral("QORA.INI"), false),
              GetParam().second ? perUser : exeFolder());
}

// Indexes make the names, because the parameter strings contain characters that test names cannot
// hold.
INSTANTIATE_TEST_SUITE_P(Values, TerminalServicesSwitch,
                         testing::Values(std::pair{"TERMINAL_SERVICES=S", true},
                                         std::pair{"terminal_services= S ", true},
                                         std::pair{"TERMINAL_SERVICES=\" S \"", true},
                                         std::pair{"TERMINAL_SERVICES=s", false},
                                         std::pair{"TERMINAL_SERVICES=SIM", false},
                                         std::pair{"Outra=S", false}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A pipe left under the configuration file's name would make every reader wait forever.
TEST_F(PathsTest, PipeNamedLikeTheConfigurationFileRaisesInsteadOfWaiting)
{
    // The pipe uses the lower-case name, so the call reaches it only if the lookup ignores case;
    // both calls must raise instead of blocking on the open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(exeFolder() + QStringLiteral("qora.ini")).constData(), 0644), 0);
    EXPECT_THROW(RETORNA_PASTA_INI(QStringLiteral("QORA.INI"), false), Error);
    EXPECT_THROW(RETORNA_CAMINHO(QStringLiteral("D")), Error);
}

// A per-user file saying TERMINAL_SERVICES=S does not count; only the executable folder's file
// selects the mode.
TEST_F(PathsTest, NoSharedFileGivesTheExecutableFolder)
{
    const QString perUser = path(QStringLiteral("xdg/Quelmaro/QORA_8/"));
    QDir().mkpath(perUser);
    writeIni(perUser, {"TERMINAL_SERVICES=S"});
    EXPECT_EQ(RETORNA_PASTA_INI(QStringLiteral("QORA.INI"), false), exeFolder());
}

// A set APPDATA takes over from XDG_CONFIG_HOME as the base of the per-user folder.
TEST_F(PathsTest, PerUserCopyIsMadeOnceAndRefreshedOnlyByForce)
{
    const ScopedEnv appData("APPDATA", path(QStringLiteral("roaming")).toUtf8());
    const QString perUser = path(QStringLiteral("roaming/Quelmaro/QORA_8/"));
    writeIni(exeFolder(), {"TERMINAL_SERVICES=S", "Ano=2014"});

    EXPECT_EQ(RETORNA_PASTA_INI(QStringLiteral("QORA.INI"), false), perUser);
    EXPECT_EQ(readText(perUser + QStringLiteral("QORA.INI")), readText(exeFolder() + QStringLiteral("QORA.INI")));
    // No data path is configured, so the result is relative; it shows that RETORNA_CAMINHO reads
    // the per-user copy.
    EXPECT_EQ(RETORNA_CAMINHO(QStringLiteral("DA")), QStringLiteral("ARQ2013/"));

    // The shared file moves to 2015, while the user's copy keeps 2014 until a forced call.
    writeIni(exeFolder(), {"TERMINAL_SERVICES=S", "Ano=2015"});
    EXPECT_EQ(RETORNA_PASTA_INI(QStringLiteral("qora.ini"), false), perUser);
    EXPECT_EQ(RETORNA_CAMINHO(QStringLiteral("D")), QStringLiteral("ARQ2014/"))
        << "the user's copy is not refreshed";

    // With true, the copy is taken again, and "D" now gives ARQ2015.
    EXPECT_EQ(RETORNA_PASTA_INI(QStringLiteral("QORA.INI"), true), perUser);
    EXPECT_EQ(RETORNA_CAMINHO(QStringLiteral("D")), QStringLiteral("ARQ2015/"));
}

TEST_F(PathsTest, PerUserFolderFollowsTheSeparatorOfAppData)
{
    // Relative APPDATA values land in the temporary folder.
    const QString previous = QDir::currentPath();
    // On this platform these APPDATA values are relative paths, so the folders they cause to be
    // made land under the temporary root.
    QDir::setCurrent(root_.path());
    writeIni(exeFolder(), {"TERMINAL_SERVICES=S"});
    for (const char* appData : {"C:/Users/user1/AppData/Roaming", "C:\\Users\\user1"}) {
        const ScopedEnv env("APPDATA", QByteArray(appData));
        // A value containing "/" gets "/" between the added components; otherwise it gets
        // backslashes, and a value without a trailing separator still gets one before "Quelmaro".
        const QString sep = QString::fromLatin1(appData).contains(u'/') ? "/" : "\\";
        EXPECT_EQ(RETORNA_PASTA_INI(QStringLiteral("QORA.INI"), false),
                  QString::fromLatin1(appData) + sep + "Quelmaro" + sep + "QORA_8" + sep);
    }
    // Failures above use EXPECT, which does not return, so this restore always runs.
    QDir::setCurrent(previous);
}

TEST_F(PathsTest, PerUserFolderThatCannotBeMadeGivesTheExecutableFolder)
{
    // A regular file where a folder is needed makes creating the per-user folder fail.
    writeText(path(QStringLiteral("arquivo")), "not a folder");
    const ScopedEnv appData("APPDATA", path(QStringLiteral("arquivo/roaming")).toUtf8());
    writeIni(exeFolder(), {"TERMINAL_SERVICES=S"});
    // When the per-user folder cannot be made, the call falls back to the executable folder
    // instead of raising.
    EXPECT_EQ(RETORNA_PASTA_INI(QStringLiteral("QORA.INI"), false), exeFolder());
}

TEST_F(PathsTest, EnvironmentValueKeepsItsSpaces)
{
    const ScopedEnv set("SIOPS_TEST_VALUE", QByteArray("  a b  "));
    const ScopedEnv unset("SIOPS_TEST_UNSET", std::nullopt);
    // Leading and trailing spaces are returned as they are, not trimmed.
    EXPECT_EQ(LE_VARIAVEL_AMBIENTE(QStringLiteral("SIOPS_TEST_VALUE")), QStringLiteral("  a b  "));
    // An unset variable gives an empty QString rather than an error.
    EXPECT_EQ(LE_VARIAVEL_AMBIENTE(QStringLiteral("SIOPS_TEST_UNSET")), QString());
}

// A plain TEST with no fixture, so no folder was set and the call reports where the test binary
// really lies.
TEST(ExecutableFolder, IsTheRealFolderOfTheRunningBinary)
{
    const QString folder = executableFolder();
    EXPECT_TRUE(folder.endsWith(u'/'));
    // The file name "test_core" is the name of this test binary, so finding it proves the folder
    // is real.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("test_core")).isFile()) << folder.toStdString();
}

} // namespace
} // namespace siops
