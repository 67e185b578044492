/*
 * Checks the rules the generation code follows when it prepares collector files, using
 * table-driven cases. The cases cover version codes by year and bimester, the facts kept for each
 * branch kind, captions and bimester labels, and amount formatting under regional separators. They
 * also cover the lines and names of import files, the names and empty packets of intermediate
 * files, and the texts of the revenue summing queries. The helpers `separators` and `oneRow` build
 * the settings and one-row datasets the cases need. The `ImportLines` fixture keeps a temporary
 * folder, a dataset and Brazilian separators alive for each test, so every expected line uses
 * comma decimals.
 */
#include "generation/logic/ArquivoImportacao.h"
#include "generation/logic/GeracaoDados.h"
#include "generation/logic/GenerationRun.h"
#include "generation/logic/ReceitaBranch.h"

#include "../core/TestFiles.h"
#include "core/RegionalSettings.h"
#include "core/base/Ansi.h"
#include "core/base/AtomicFile.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"
#include "core/dataset/DataSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace siops {
namespace {

// One row of the version-code table: a run kind, a year, a bimester (-1 in every annual row), the
// digits handed to `fileVersionCode`, and the exact string expected back.
struct VersionCase {
    RunKind run;
    int year;
    int bimester;
    // Copied into the bimestral codes as given; for example "210" and "201" appear unchanged
    // before the closing underscore.
    const char* digits;
    // An empty expected string means no version code is produced for that run and year.
    const char* expected;
};

// Parameterized fixture, so each `VersionCase` below runs the single `TEST_P` once.
class FileVersionCode : public testing::TestWithParam<VersionCase> {};

TEST_P(FileVersionCode, FollowsTheCollectorsLayoutOfEachYear)
{
    const VersionCase& c = GetParam();
    // The digits go in as a Latin-1 `QString`, and the result is compared with the Latin-1 literal
    // character for character.
    EXPECT_EQ(fileVersionCode(c.run, c.year, c.bimester, QString::fromLatin1(c.digits)), QLatin1String(c.expected));
}

// In the annual rows, 2012 and 2013 share one code, 2014 has another, and 2015 and 2026 get none.
// Bimestral rows up to 2013 start with "_13", followed by two characters that change with the
// bimester, then the digits and "_"; 2015 and 2016 get none.
INSTANTIATE_TEST_SUITE_P(
    Table, FileVersionCode,
    testing::Values(VersionCase{RunKind::Anual, 2012, -1, "", "_1202130_"},
                    VersionCase{RunKind::Anual, 2013, -1, "", "_1202130_"},
                    VersionCase{RunKind::Anual, 2014, -1, "", "_1302000_"},
                    VersionCase{RunKind::Anual, 2015, -1, "", ""}, VersionCase{RunKind::Anual, 2026, -1, "", ""},
                    VersionCase{RunKind::Bimestral, 2013, 0, "210", "_1312210_"},
                    VersionCase{RunKind::Bimestral, 2013, 1, "210", "_1314210_"},
                    VersionCase{RunKind::Bimestral, 2013, 2, "201", "_1301201_"},
                    VersionCase{RunKind::Bimestral, 2012, 3, "3", "_13183_"},
                    VersionCase{RunKind::Bimestral, 2013, 4, "210", "_1320210_"},
                    VersionCase{RunKind::Bimestral, 2015, 0, "210", ""},
                    VersionCase{RunKind::Bimestral, 2016, 5, "210", ""}));

// Every branch kind is checked against one row of facts: code list file, intermediate file base,
// import prefix and suffix, and whether codes are written with dots.
TEST(BranchKinds, OneTableOfTheFactsOfEachKind)
{
    const struct {
        BranchKind kind;
        const char* codeList;
        const char* intermediate;
        const char* prefix;
        const char* suffix;
        bool dotted;
    } cases[] = {
        {BranchKind::Receita, "SIOPS_RECEITA.XML", "IMPORTAR_RECEITA_SIOPS", "EXP_03_M", "Receita_Adm_Direta.IMPT", true},
        {BranchKind::Despesa, "SIOPS_DESPESA.XML", "IMPORTAR_DESPESA_SIOPS", "EXP_01_M", "Despesa_Adm_Direta.IMPT", true},
        {BranchKind::SubFuncao, "SIOPS_DESPESA_SUB.XML", "IMPORTAR_DESPESA_SUB_SIOPS", "EXP_05_M",
         "SubFuncao_Adm_Direta.IMPT", false},
    };
    // Comparing counts first makes a kind added to `branchKinds()` without a row here stop the
    // test, instead of passing unchecked.
    ASSERT_EQ(branchKinds().size(), std::size(cases));
    for (const auto& c : cases) {
        const BranchFacts& facts = branchFacts(c.kind);
        EXPECT_EQ(facts.kind, c.kind);
        EXPECT_EQ(facts.codeListFile, QLatin1String(c.codeList));
        EXPECT_EQ(facts.intermediateFile, QLatin1String(c.intermediate));
        EXPECT_EQ(facts.importPrefix, QLatin1String(c.prefix));
        EXPECT_EQ(facts.importSuffix, QLatin1String(c.suffix));
        // Streams the prefix so a failing row can be identified. Only `SubFuncao` is undotted,
        // which is why its import lines below keep the code as raw digits.
        EXPECT_EQ(facts.dottedCodes, c.dotted) << c.prefix;
    }
}

// The branch text comes first, then "Por SubFunção" for `SubFuncao`, then "Bimestral" for
// bimestral runs, and the year last.
TEST(PassCaption, NamesTheBranchTheRunAndTheYear)
{
    const struct {
        BranchKind branch;
        RunKind run;
        const char* expected;
    } cases[] = {
        {BranchKind::Receita, RunKind::Anual, "Receita da Administração Direta - Exercicio 2013"},
        {BranchKind::Despesa, RunKind::Anual, "Despeas da Administração Direta - Exercicio 2013"},
        {BranchKind::SubFuncao, RunKind::Anual, "Despeas da Administração Direta - Por SubFunção - Exercicio 2013"},
        {BranchKind::Receita, RunKind::Bimestral, "Receita da Administração Direta - Bimestral - Exercicio 2013"},
        {BranchKind::Despesa, RunKind::Bimestral, "Despeas da Administração Direta - Bimestral - Exercicio 2013"},
        {BranchKind::SubFuncao, RunKind::Bimestral,
         "Despeas da Administração Direta - Por SubFunção - Bimestral - Exercicio 2013"},
    };
    // The year is passed as text. The expected captions hold non-ASCII letters, so they are read
    // as UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(passCaption(c.branch, c.run, QStringLiteral("2013")), QString::fromUtf8(c.expected));
}

// The labels are compared exactly, spacing included, since generation uses them as shown.
TEST(BimesterItems, SixItemsWithTheFirstLabelOfSixCharacters)
{
    const QStringList items = bimesterItems();
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items.at(0), QStringLiteral("1º Bimestre (Janeiro -  Fevereiro)"));
    EXPECT_EQ(items.at(2), QStringLiteral("3º Bimestre (Maio - Junho)"));
    EXPECT_EQ(items.at(5), QStringLiteral("6º Bimestre (Novembro - Dezembro)"));
    // The six-character start of a label is the short form; the `ImportLines` fixture passes "3º
    // Bim", the same cut of the third label.
    EXPECT_EQ(items.at(0).left(6), QStringLiteral("1º Bim"));
}

// Returns default regional settings with only the decimal and thousands separators replaced, so
// one amount can be checked under two locales.
RegionalSettings separators(const char* decimal, const char* thousands)
{
    RegionalSettings settings;
    settings.decimalSeparator = QLatin1String(decimal);
    settings.thousandSeparator = QLatin1String(thousands);
    return settings;
}

// Each value is formatted twice, once with Brazilian separators and once with English ones, to
// show that grouping and rounding do not depend on the separators chosen.
TEST(AmountFormat, GroupsThousandsAndRoundsHalfAwayFromZeroWithTheRegionalSeparators)
{
    const struct {
        double value;
        // For example -1234.5 becomes "-1.234,50": the thousands group gets a dot, and two
        // decimals follow the comma.
        const char* brazil;
        const char* english;
    } cases[] = {
        {0, "0,00", "0.00"},
        {-1234.5, "-1.234,50", "-1,234.50"},
        {123456.789, "123.456,79", "123,456.79"},
        {0.125, "0,13", "0.13"},
        {-0.125, "-0,13", "-0.13"},
        {-0.001, "0,00", "0.00"},
        {999.995, "1.000,00", "1,000.00"},
        {1234567890.5, "1.234.567.890,50", "1,234,567,890.50"},
        {100, "100,00", "100.00"},
    };
    for (const auto& c : cases) {
        {
            // The inner block ends the Brazilian scope before the English one is made, so the two
            // scoped settings never overlap.
            const ScopedRegionalSettings brazil(separators(",", "."));
            EXPECT_EQ(formatAmount(c.value), QLatin1String(c.brazil)) << c.value;
        }
        const ScopedRegionalSettings english(separators(".", ","));
        EXPECT_EQ(formatAmount(c.value), QLatin1String(c.english)) << c.value;
    }
}

// A generation dataset of a kind with one row; values of fields the kind lacks are left out.
void oneRow(DataSet& rows, BranchKind kind, const std::vector<std::pair<const char*, Value>>& values,
            const QString& path)
{
    // Builds the empty dataset with the fields of the given kind, bound to `path`.
    createGenerationDataSet(kind, rows, path);
    rows.append();
    for (const auto& [field, value] : values) {
        // A negative `findField` means the kind lacks that field. Skipping it lets one value list
        // serve every kind; `Receita` has no `VALOR4` or `VALOR5`, for example.
        if (rows.findField(field) >= 0)
            rows.setValue(field, value);
    }
    // Commits the appended row so the line builders and `recordCount` see it.
    rows.post();
}

// Fixture for import lines. Its members live for one test, so the Brazilian separators apply to
// every line built in it.
class ImportLines : public testing::Test {
protected:
    // Fills the fixture dataset with one row of `kind` and builds its line for year 2015, bimester
    // "3º Bim". Branch, run, year and bimester are the only request fields set here.
    std::string line(BranchKind kind, RunKind run, const std::vector<std::pair<const char*, Value>>& values)
    {
        oneRow(rows, kind, values, folder.filePath(QStringLiteral("packet.xml")));
        ImportFileRequest request;
        request.branch = kind;
        request.run = run;
        request.year = QStringLiteral("2015");
        request.bimester = QStringLiteral("3º Bim");
        return importFileLine(rows, request);
    }

    // `importFileLine` returns ANSI bytes, so expected texts with accented letters go through the
    // same conversion before comparing.
    static std::string ansi(const char* utf8) { return toAnsi(QString::fromUtf8(utf8)); }

    QTemporaryDir folder;
    DataSet rows;
    ScopedRegionalSettings brazil{separators(",", ".")};
};

// Branch and run are left at the request defaults, which yield the revenue annual layout with
// three amounts.
TEST_F(ImportLines, RevenueAnnualLineOfTheExample)
{
    oneRow(rows, BranchKind::Receita,
           {{"TIPO", "1"}, {"CODIGO", "41112000000"}, {"VALOR1", 1234.5}, {"VALOR3", 10000.0}, {"CHAVE", "#"},
            {"TAG", "A1"}},
           folder.filePath(QStringLiteral("packet.xml")));
    ImportFileRequest request;
    request.year = QStringLiteral("2014");
    // `TIPO` "1" is padded to "01", and the 11-digit code is split 1,1,1,2,2,2,2 with dots. Unset
    // `VALOR2` prints as 0,00. With year 2014 the first two labels name 2013 and the budget label
    // names 2014. Each line ends with ";\r\n".
    EXPECT_EQ(importFileLine(rows, request),
              ansi("01;4.1.1.12.00.00.00;V0:[>1.234,50<]:-(Previsão Atualizada 2013);V1:[>0,00<]:-(Receitas "
                   "Realizadas 2013);V2:[>10.000,00<]:-(Receita Orçada 2014);#;A1;\r\n"));
}

TEST_F(ImportLines, EveryLayoutNamesItsAmountsAndPeriods)
{
    // One value list for every layout: amounts the layout does not write, and fields the kind
    // lacks, are dropped.
    const std::vector<std::pair<const char*, Value>> values{
        {"TIPO", "7"},       {"CODIGO", "33190110000"}, {"VALOR1", 1.0},  {"VALOR2", 2.0},  {"VALOR3", 3.0},
        {"VALOR4", 4.0},     {"VALOR5", 5.0},           {"CHAVE", "#"},   {"TAG", "E1"}};
    // With year 2015 the annual expense labels name 2014 for the four executed amounts and 2015
    // for the budget, giving five amounts in all.
    EXPECT_EQ(line(BranchKind::Despesa, RunKind::Anual, values),
              ansi("07;3.3.1.90.11.00.00;V0:[>1,00<]:-(Dotação Atualizada 2014);V1:[>2,00<]:-(Despesa Empenhada "
                   "2014);V2:[>3,00<]:-(Despesa Liquidada 2014);V3:[>4,00<]:-(Despesa Paga 2014);V4:[>5,00<]:-("
                   "Despesa Orçada 2015);#;E1;\r\n"));
    EXPECT_EQ(line(BranchKind::SubFuncao, RunKind::Anual, values),
              ansi("07;33190110000;V0:[>1,00<]:-(Dotação Atualizada 2014);V1:[>2,00<]:-(Despesa Empenhada "
                   "2014);V2:[>3,00<]:-(Despesa Liquidada 2014);V3:[>4,00<]:-(Despesa Paga 2014);V4:[>5,00<]:-("
                   "Despesa Orçada 2015);#;E1;\r\n"));
    // Bimestral expense lines have four amounts. Everything after the first amount reads "Até 3º
    // Bim 2015", built from the request's bimester and year.
    EXPECT_EQ(line(BranchKind::Despesa, RunKind::Bimestral, values),
              ansi("07;3.3.1.90.11.00.00;V0:[>1,00<]:-(Dotação Atualizada 2015);V1:[>2,00<]:-(Despesa Empenhada - "
                   "Até 3º Bim 2015);V2:[>3,00<]:-(Despesa Liquidada - Até 3º Bim 2015);V3:[>4,00<]:-(Despesa Paga - "
                   "Até 3º Bim 2015);#;E1;\r\n"));
    EXPECT_EQ(line(BranchKind::SubFuncao, RunKind::Bimestral, values),
              ansi("07;33190110000;V0:[>1,00<]:-(Dotação Atualizada 2015);V1:[>2,00<]:-(Despesa Empenhada - Até 3º "
                   "Bim 2015);V2:[>3,00<]:-(Despesa Liquidada - Até 3º Bim 2015);V3:[>4,00<]:-(Despesa Paga - Até 3º "
                   "Bim 2015);#;E1;\r\n"));
    // A bimestral revenue line writes only `VALOR1` and `VALOR2`, even though the dataset also
    // holds `VALOR3`.
    EXPECT_EQ(line(BranchKind::Receita, RunKind::Bimestral, values),
              ansi("07;3.3.1.90.11.00.00;V0:[>1,00<]:-(Previsão Atualizada 2015);V1:[>2,00<]:-(Receitas "
                   "Realizadas - Até 3º Bim 2015);#;E1;\r\n"));
}

TEST_F(ImportLines, NullsPaddingAndCodeLengths)
{
    // With no values, `TIPO` becomes "00", the dotted code keeps only its six dots, the amounts
    // become 0,00, and `CHAVE` and `TAG` stay empty between their semicolons.
    EXPECT_EQ(line(BranchKind::Receita, RunKind::Bimestral, {}),
              ansi("00;......;V0:[>0,00<]:-(Previsão Atualizada 2015);V1:[>0,00<]:-(Receitas Realizadas - Até 3º "
                   "Bim 2015);;;\r\n"));
    // A three-character `TIPO` is kept whole, since padding only fills up to two characters. A
    // short code fills the first groups and leaves the rest empty.
    EXPECT_EQ(line(BranchKind::Receita, RunKind::Bimestral, {{"TIPO", "123"}, {"CODIGO", "4111"}}).substr(0, 14),
              "123;4.1.1.1...");
    // The dotted form takes only the first 11 digits of a 12-digit code.
    EXPECT_EQ(line(BranchKind::Receita, RunKind::Bimestral, {{"CODIGO", "411120000001"}}).substr(0, 21),
              "00;4.1.1.12.00.00.00;");
    // The undotted `SubFuncao` form keeps all 12 digits.
    EXPECT_EQ(line(BranchKind::SubFuncao, RunKind::Bimestral, {{"CODIGO", "411120000001"}}).substr(0, 16),
              "00;411120000001;");
}

// The name is the folder, prefix, IBGE code, version code and suffix, joined with nothing between
// them. The IBGE code's surrounding spaces are kept, and an empty version code adds nothing. The
// default branch gives the `Receita` prefix and suffix.
TEST(ImportFileName, JoinsFolderPrefixCodeVersionAndSuffix)
{
    ImportFileRequest request;
    request.folder = QStringLiteral("/dados/SIOPS/");
    request.ibge = QStringLiteral(" 420540 ");
    request.versionCode = QStringLiteral("_1302000_");
    EXPECT_EQ(importFileName(request), QStringLiteral("/dados/SIOPS/EXP_03_M 420540 _1302000_Receita_Adm_Direta.IMPT"));
    request.branch = BranchKind::Despesa;
    request.versionCode.clear();
    request.ibge = QStringLiteral("420540");
    EXPECT_EQ(importFileName(request), QStringLiteral("/dados/SIOPS/EXP_01_M420540Despesa_Adm_Direta.IMPT"));
    request.branch = BranchKind::SubFuncao;
    EXPECT_EQ(importFileName(request), QStringLiteral("/dados/SIOPS/EXP_05_M420540SubFuncao_Adm_Direta.IMPT"));
}

// A separator is added only when the folder does not already end with one; a trailing backslash
// counts as one.
TEST(ImportFileName, AFolderTypedWithoutItsSeparatorStillHoldsTheFile)
{
    ImportFileRequest request;
    request.ibge = QStringLiteral("420540");
    request.folder = QStringLiteral("/dados/SIOPS");
    EXPECT_EQ(importFileName(request), QStringLiteral("/dados/SIOPS/EXP_03_M420540Receita_Adm_Direta.IMPT"));
    request.folder = QStringLiteral("C:\\SIOPS\\");
    EXPECT_EQ(importFileName(request), QStringLiteral("C:\\SIOPS\\EXP_03_M420540Receita_Adm_Direta.IMPT"));
}

// A collector file that cannot even be created is no passing trouble with the collector: the
// error goes on to the run with its own text, and no warning is shown.
TEST_F(ImportLines, AFolderWithoutRightToCreateFilesIsNoCollectorWarning)
{
    oneRow(rows, BranchKind::Receita, {{"TIPO", "1"}, {"CODIGO", "41112000000"}},
           folder.filePath(QStringLiteral("packet.xml")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("fechada")));
    // The temporary folder keeps owner write rights, so it can still be cleaned up.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // "fechada" loses owner write rights, so no file can be created inside it.
    QFile::setPermissions(folder.filePath(QStringLiteral("fechada")), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                                         | QFileDevice::ReadOther | QFileDevice::ExeOther);
    ImportFileRequest request;
    request.year = QStringLiteral("2014");
    request.ibge = QStringLiteral("420540");

    // One folder that does not exist, and one without write rights. Only the second needs an
    // unprivileged account, because permission bits do not stop a privileged one.
    const struct {
        QString folder;
        bool unprivileged;
    } cases[] = {{folder.filePath(QStringLiteral("nao-existe/")), false},
                 {folder.filePath(QStringLiteral("fechada/")), true}};
    for (const auto& c : cases) {
        request.folder = c.folder;
        // Succeeds only when `CannotCreateFile` is thrown, no message was scripted, and the error
        // text names the target file. A write that goes through returns false.
        const auto check = [&] {
            ScopedScriptedMessages messages;
            try {
                writeImportFile(rows, request, writeFileAtomically);
                return false;
            } catch (const CannotCreateFile& error) {
                return messages.texts().isEmpty() && error.text().contains(importFileName(request));
            }
        };
        EXPECT_TRUE(c.unprivileged ? holdsForUnprivilegedUser(check) : check()) << c.folder.toStdString();
        // No file, hidden ones included, may be left behind by the failed write. For the missing
        // folder the listing is empty as well.
        EXPECT_TRUE(QDir(c.folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// Each name is the branch's intermediate base, with "_BIM" added for bimestral runs, then ".XML".
TEST(IntermediateFiles, NamesPerBranchAndWindow)
{
    EXPECT_EQ(intermediateFileName(BranchKind::Receita, RunKind::Anual), "IMPORTAR_RECEITA_SIOPS.XML");
    EXPECT_EQ(intermediateFileName(BranchKind::Despesa, RunKind::Anual), "IMPORTAR_DESPESA_SIOPS.XML");
    EXPECT_EQ(intermediateFileName(BranchKind::SubFuncao, RunKind::Anual), "IMPORTAR_DESPESA_SUB_SIOPS.XML");
    EXPECT_EQ(intermediateFileName(BranchKind::Receita, RunKind::Bimestral), "IMPORTAR_RECEITA_SIOPS_BIM.XML");
    EXPECT_EQ(intermediateFileName(BranchKind::Despesa, RunKind::Bimestral), "IMPORTAR_DESPESA_SIOPS_BIM.XML");
    EXPECT_EQ(intermediateFileName(BranchKind::SubFuncao, RunKind::Bimestral), "IMPORTAR_DESPESA_SUB_SIOPS_BIM.XML");
}

// Returns an empty array when the file cannot be opened, so a missing file fails the comparison
// instead of throwing.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The two spaces before `DATAPACKET` are part of the expected bytes.
const char* const kHead = R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)";
// An empty packet: no parameters and no rows.
const char* const kTail = R"(</FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>)";

TEST(Creators, WriteTheEmptyPacketOfEachKindOverAnEarlierFileAndDropTheRows)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("IMPORTAR_RECEITA_SIOPS.XML"));
    DataSet rows;
    // A one-row file is saved first, so each creator has to replace an earlier file at the same
    // path.
    oneRow(rows, BranchKind::Receita, {{"CODIGO", "4111"}}, path);
    saveToFile(rows, path);

    CRIA_XML_RECEITA(rows, path);
    // The creator also empties the dataset, leaving no rows and no pending changes.
    EXPECT_EQ(rows.recordCount(), 0);
    EXPECT_EQ(rows.changeCount(), 0);
    // Revenue fields: string fields of width 30 and three r8 amounts.
    const std::string text = std::string(kHead)
                             + R"(<FIELD attrname="TIPO" fieldtype="string" WIDTH="30"/><FIELD attrname="CODIGO" )"
                               R"(fieldtype="string" WIDTH="30"/><FIELD attrname="VALOR1" fieldtype="r8"/><FIELD )"
                               R"(attrname="VALOR2" fieldtype="r8"/><FIELD attrname="VALOR3" fieldtype="r8"/><FIELD )"
                               R"(attrname="CHAVE" fieldtype="string" WIDTH="30"/><FIELD attrname="TAG" )"
                               R"(fieldtype="string" WIDTH="30"/>)"
                             + kTail;
    EXPECT_EQ(fileBytes(path).toStdString(), text);

    const std::string amounts = R"(<FIELD attrname="VALOR1" fieldtype="r8"/><FIELD attrname="VALOR2" fieldtype="r8"/>)"
                                R"(<FIELD attrname="VALOR3" fieldtype="r8"/><FIELD attrname="VALOR4" fieldtype="r8"/>)"
                                R"(<FIELD attrname="VALOR5" fieldtype="r8"/>)";
    const std::string texts = R"(<FIELD attrname="CHAVE" fieldtype="string" WIDTH="30"/><FIELD attrname="TAG" )"
                              R"(fieldtype="string" WIDTH="30"/>)";
    const std::string codes = R"(<FIELD attrname="TIPO" fieldtype="string" WIDTH="30"/><FIELD attrname="CODIGO" )"
                              R"(fieldtype="string" WIDTH="30"/>)";
    // The same dataset and path are reused, so each creator overwrites the previous packet.
    // `Despesa` adds `CATEC` after the codes and has five amounts.
    CRIA_XML_DESPESA(rows, path);
    EXPECT_EQ(fileBytes(path).toStdString(), kHead + codes + R"(<FIELD attrname="CATEC" fieldtype="string" WIDTH="30"/>)"
                                                 + amounts + texts + kTail);
    CRIA_XML_DESPESA_SUB(rows, path);
    // `SubFuncao` has the five amounts but no `CATEC`.
    EXPECT_EQ(fileBytes(path).toStdString(), kHead + codes + amounts + texts + kTail);
}

// Runs once for each special target in `kSpecialTargets`.
class CreatorOverASpecialFile : public ::testing::TestWithParam<SpecialTarget> {};

// A device, a pipe or a socket under the intermediate file's name, or at the end of a link of
// that name, is no earlier file to remove: it stays, and the save says why it cannot be written.
TEST_P(CreatorOverASpecialFile, LeavesItAndFailsWithTheSavesReason)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("IMPORTAR_RECEITA_SIOPS.XML"));
    // The test is skipped where the target cannot be made, instead of failing.
    if (!GetParam().make(path))
        GTEST_SKIP() << "this special file cannot be made here (a device needs the administrator's rights)";
    // Listing the folder before and after shows that the failed save left no temporary or
    // replacement file.
    const QStringList before = namesIn(folder.path());
    DataSet rows;
    try {
        CRIA_XML_RECEITA(rows, path);
        // Reaching this point means the creator returned without an error.
        ADD_FAILURE() << "written";
    } catch (const Error& error) {
        // The error text must be exactly the reason the target gives for refusing a save at
        // `path`.
        EXPECT_EQ(error.text(), GetParam().refusal(path));
    }
    EXPECT_TRUE(GetParam().kept(path));
    EXPECT_EQ(namesIn(folder.path()), before);
}

// Each test instance is named after its target.
INSTANTIATE_TEST_SUITE_P(Targets, CreatorOverASpecialFile, ::testing::ValuesIn(kSpecialTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// `TAG` has width 30 in the packet, so a 40-character value is stored as its first 30 characters.
TEST(Creators, CutACodeListValueToThirtyCharacters)
{
    QTemporaryDir folder;
    DataSet rows;
    oneRow(rows, BranchKind::Receita, {{"TAG", std::string(40, 'x')}}, folder.filePath(QStringLiteral("r.xml")));
    EXPECT_EQ(rows.asString("TAG"), std::string(30, 'x'));
}

// The six summing texts, each a single line: its lines joined by one space, each line's
// leading spaces kept. Consolidated texts drop the entity column, the grouping by entity and the
// three lines that name a deduction's entity.
TEST(RevenueQueries, SingleLinesOfTheirTablesWithTheConsolidatedChanges)
{
    // Each case holds the sums wanted, whether the query is per entity, the number of source
    // lines, and the expected joined text.
    const struct {
        RevenueSums sums;
        bool perEntity;
        std::size_t lines;
        const char* text;
    } cases[] = {
    {RevenueSums::AnualAnterior, true, 25, "SELECT    R.EMPRESA,    R.CONTA_SIOPS AS CODRE,    SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL_ANTERIOR,    SUM(A.MES) AS REALIZADO_ANTERIOR  FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A  INNER JOIN RECDIS R ON R.FICHA = A.FICHA  WHERE      (R.EXTRA = 'N')  AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510') GROUP BY R.EMPRESA, R.CONTA_SIOPS HAVING (SUM(A.ORCADA_INICIAL) <> 0 or (SUM(A.MES) <> 0)) UNION SELECT    (SELECT FIRST 1 X.EMPRESA FROM RECORC_DEDUCOES Z                              INNER JOIN RECDIS X ON X.FICHA = Z.FICHA                              WHERE Z.CONTA_SIOPS = A.CONTA_SIOPS) AS EMPRESANOME,    A.CONTA_SIOPS,    (SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ANTERIOR,    ((SELECT COALESCE(SUM(Z.VAREC),0) FROM RECEIT Z                                     INNER JOIN RECORC_DEDUCOES W ON W.FICHA= Z.FICHADEDUZ                                     WHERE W.CONTA_SIOPS = A.CONTA_SIOPS                                       AND Z.DTLAN >=:DATAINI AND Z.DTLAN<=:DATAFIM)*-1) AS REALIZADO FROM RECORC_DEDUCOES A GROUP BY A.CONTA_SIOPS"},
    {RevenueSums::AnualAnterior, false, 23, "SELECT    CAST('0' AS INTEGER) AS EMPRESA,    R.CONTA_SIOPS AS CODRE,    SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL_ANTERIOR,    SUM(A.MES) AS REALIZADO_ANTERIOR  FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A  INNER JOIN RECDIS R ON R.FICHA = A.FICHA  WHERE      (R.EXTRA = 'N')  AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510') GROUP BY R.CONTA_SIOPS HAVING (SUM(A.ORCADA_INICIAL) <> 0 or (SUM(A.MES) <> 0)) UNION SELECT    CAST('0' AS INTEGER) AS EMPRESA,    A.CONTA_SIOPS,    (SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ANTERIOR,    ((SELECT COALESCE(SUM(Z.VAREC),0) FROM RECEIT Z                                     INNER JOIN RECORC_DEDUCOES W ON W.FICHA= Z.FICHADEDUZ                                     WHERE W.CONTA_SIOPS = A.CONTA_SIOPS                                       AND Z.DTLAN >=:DATAINI AND Z.DTLAN<=:DATAFIM)*-1) AS REALIZADO FROM RECORC_DEDUCOES A GROUP BY A.CONTA_SIOPS"},
    {RevenueSums::AnualAtual, true, 20, "SELECT    R.EMPRESA,    R.CONTA_SIOPS AS CODRE,    SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL_ATUAL  FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A  INNER JOIN RECDIS R ON R.FICHA = A.FICHA  WHERE      (R.EXTRA = 'N')  AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510') GROUP BY R.EMPRESA, R.CONTA_SIOPS HAVING (SUM(A.ORCADA_INICIAL) <> 0) UNION SELECT    (SELECT FIRST 1 X.EMPRESA FROM RECORC_DEDUCOES Z                              INNER JOIN RECDIS X ON X.FICHA = Z.FICHA                              WHERE Z.CONTA_SIOPS = A.CONTA_SIOPS) AS EMPRESANOME,    A.CONTA_SIOPS,    (SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ATUAL FROM RECORC_DEDUCOES A GROUP BY A.CONTA_SIOPS"},
    {RevenueSums::AnualAtual, false, 18, "SELECT    CAST('0' AS INTEGER) AS EMPRESA,    R.CONTA_SIOPS AS CODRE,    SUM(A.ORCADA_INICIAL) AS ORCADA_INICIAL_ATUAL  FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A  INNER JOIN RECDIS R ON R.FICHA = A.FICHA  WHERE      (R.EXTRA = 'N')  AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510') GROUP BY R.CONTA_SIOPS HAVING (SUM(A.ORCADA_INICIAL) <> 0) UNION SELECT    CAST('0' AS INTEGER) AS EMPRESA,    A.CONTA_SIOPS,    (SUM(A.VALOR)*-1) AS ORCADA_INICIAL_ATUAL FROM RECORC_DEDUCOES A GROUP BY A.CONTA_SIOPS"},
    {RevenueSums::Bimestral, true, 29, "SELECT    R.EMPRESA,    R.CONTA_SIOPS AS CODRE,    SUM(A.ORCADA_ATUAL) AS ORCADA_ATUAL,    SUM(A.ATUAL) AS REALIZADO  FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A  INNER JOIN RECDIS R ON R.FICHA = A.FICHA  WHERE      (R.EXTRA = 'N') AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510') GROUP BY R.EMPRESA, R.CONTA_SIOPS HAVING (SUM(A.ORCADA_INICIAL) <> 0 or (SUM(A.MES) <> 0)) UNION SELECT    (SELECT FIRST 1 X.EMPRESA FROM RECORC_DEDUCOES Z                              INNER JOIN RECDIS X ON X.FICHA = Z.FICHA                              WHERE Z.CONTA_SIOPS = A.CONTA_SIOPS) AS EMPRESA,    A.CONTA_SIOPS,    ((SUM(A.VALOR) + (SELECT COALESCE(SUM(Y.VALOR),0) FROM RECALP Y                                                     INNER JOIN RECORC_DEDUCOES W ON W.FICHA = Y.FICHA_DEDUZ                                                     WHERE W.CONTA_SIOPS = A.CONTA_SIOPS                                                       AND Y.DTLAN <= :DATAFIM))*-1) AS ORCADA_ATUAL,    ((SELECT COALESCE(SUM(Z.VAREC),0) FROM RECEIT Z                                     INNER JOIN RECORC_DEDUCOES W ON W.FICHA= Z.FICHADEDUZ                                     WHERE W.CONTA_SIOPS = A.CONTA_SIOPS                                       AND Z.DTLAN<=:DATAFIM)*-1) AS REALIZADO FROM RECORC_DEDUCOES A GROUP BY A.CONTA_SIOPS ORDER BY 2"},
    {RevenueSums::Bimestral, false, 27, "SELECT    CAST('0' AS INTEGER) AS EMPRESA,    R.CONTA_SIOPS AS CODRE,    SUM(A.ORCADA_ATUAL) AS ORCADA_ATUAL,    SUM(A.ATUAL) AS REALIZADO  FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A  INNER JOIN RECDIS R ON R.FICHA = A.FICHA  WHERE      (R.EXTRA = 'N') AND (SUBSTRING(R.CODRE FROM 1 FOR 4) <> '9510') GROUP BY R.CONTA_SIOPS HAVING (SUM(A.ORCADA_INICIAL) <> 0 or (SUM(A.MES) <> 0)) UNION SELECT    CAST('0' AS INTEGER) AS EMPRESA,    A.CONTA_SIOPS,    ((SUM(A.VALOR) + (SELECT COALESCE(SUM(Y.VALOR),0) FROM RECALP Y                                                     INNER JOIN RECORC_DEDUCOES W ON W.FICHA = Y.FICHA_DEDUZ                                                     WHERE W.CONTA_SIOPS = A.CONTA_SIOPS                                                       AND Y.DTLAN <= :DATAFIM))*-1) AS ORCADA_ATUAL,    ((SELECT COALESCE(SUM(Z.VAREC),0) FROM RECEIT Z                                     INNER JOIN RECORC_DEDUCOES W ON W.FICHA= Z.FICHADEDUZ                                     WHERE W.CONTA_SIOPS = A.CONTA_SIOPS                                       AND Z.DTLAN<=:DATAFIM)*-1) AS REALIZADO FROM RECORC_DEDUCOES A GROUP BY A.CONTA_SIOPS ORDER BY 2"},
    };
    for (const auto& c : cases) {
        // The line count is checked apart from the text; each consolidated variant has two lines
        // fewer than its per-entity form.
        EXPECT_EQ(revenueQueryLines(c.sums, c.perEntity).size(), c.lines) << c.text;
        EXPECT_EQ(revenueQueryText(c.sums, c.perEntity), QLatin1String(c.text));
    }
}

// Checks separate facts of the bimonthly consolidated query that the full-text comparison would
// report only as one long mismatch.
TEST(RevenueQueries, BimonthlyConsolidatedTextKeepsItsDeductionBudgetLinesAndOrder)
{
    const QString text = revenueQueryText(RevenueSums::Bimestral, false);
    EXPECT_FALSE(text.contains(QStringLiteral("R.EMPRESA")));
    EXPECT_FALSE(text.contains(QStringLiteral("FIRST 1")));
    // Once for each branch of the `UNION`.
    EXPECT_EQ(text.count(QStringLiteral("CAST('0' AS INTEGER) AS EMPRESA,")), 2);
    // One in the `RECEITA_NIVEL` call, one in the `RECALP` condition and one in the `RECEIT`
    // condition.
    EXPECT_EQ(text.count(QStringLiteral(":DATAFIM")), 3);
    EXPECT_TRUE(text.endsWith(QStringLiteral(" FROM RECORC_DEDUCOES A GROUP BY A.CONTA_SIOPS ORDER BY 2")));
    // The 53 spaces are the single joining space plus the next line's own indentation, which must
    // survive the join.
    EXPECT_TRUE(text.contains(QStringLiteral("RECALP Y") + QString(53, u' ')
                              + QStringLiteral("INNER JOIN RECORC_DEDUCOES W ON W.FICHA = Y.FICHA_DEDUZ")));
    // The joined text must be one line with no line breaks.
    EXPECT_FALSE(text.contains(u'\n'));
}

} // namespace
} // namespace siops
