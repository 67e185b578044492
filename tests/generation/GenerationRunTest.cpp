/*
 * Runs the annual and bimonthly generation against scratch installations holding fixture year
 * databases, then checks the bytes of the collector file, the intermediate revenue packet, the
 * calls the recording view received, the messages shown and the settings file. Each test gets a
 * fresh GenerationRunTest, whose members are built in declaration order, so that the run is built
 * last over the module, datasets and view it refers to. The helpers above the fixtures rebuild
 * expected bytes field by field so that the comparisons can be exact. Tests that run more than
 * once in one fixture clear the recorded messages and view calls between runs, because those
 * recorders are shared.
 */
#include "RunHarness.h"
#include "../core/TestFiles.h"

#include "ScratchDatabase.h"

#include "builder/CodeLists.h"
#include "builder/EmbeddedDatabase.h"
#include "core/ProfileFile.h"
#include "core/base/Ansi.h"
#include "core/base/Error.h"
#include "core/dataset/DataPacket.h"
#include "data/Udm.h"
#include "generation/logic/ArquivoImportacao.h"
#include "generation/logic/GenerationRun.h"
#include "generation/UHelp.h"

#include "core/base/AtomicFile.h"

#include <QDir>
#include <QScopeGuard>
#include <csignal>
#include <sys/resource.h>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace siops {
namespace {

using testing::fileBytes;
using testing::filesIn;
using testing::Gauge;
using testing::GenerationInstallation;
using testing::RecordingView;
using testing::writeBytes;

// The municipality code every fixture types by default; it also appears inside the expected
// collector file name, as in "EXP_03_M420540_1302000_Receita_Adm_Direta.IMPT".
const QString kIbge = QStringLiteral("420540");

// One line of an annual revenue file of 2014, amounts as the collector reads them.
std::string annualLine(const char* tipo, const char* dotted, const char* v0, const char* v1, const char* v2,
                       const char* chave, const char* tag)
{
    // The seven fields are spliced in one multi-argument arg call, then converted to ANSI bytes
    // and ended with CRLF. For example, tipo "01", code "4.1.1.12.02.00.00" and V0 "450.000,00"
    // give a line that starts "01;4.1.1.12.02.00.00;V0:[>450.000,00<]:-(Previsão Atualizada
    // 2013);". Every field, the tag included, is followed by ';'.
    return toAnsi(QString::fromUtf8("%1;%2;V0:[>%3<]:-(Previsão Atualizada 2013);V1:[>%4<]:-(Receitas Realizadas "
                                    "2013);V2:[>%5<]:-(Receita Orçada 2014);%6;%7;\r\n")
                      .arg(tipo, dotted, v0, v1, v2, chave, tag));
}

// Same layout as the annual line, but with only two amounts and captions for 2016 and its first
// bimester; tipo comes last with a default of "01", so deduction lines pass "02" explicitly.
std::string bimonthlyLine(const char* dotted, const char* v0, const char* v1, const char* chave, const char* tag,
                          const char* tipo = "01")
{
    return toAnsi(QString::fromUtf8("%1;%2;V0:[>%3<]:-(Previsão Atualizada 2016);V1:[>%4<]:-(Receitas Realizadas - "
                                    "Até 1º Bim 2016);%5;%6;\r\n")
                      .arg(tipo, dotted, v0, v1, chave, tag));
}

// A ROW of the revenue packet; NULL amounts are left out as the packet leaves them.
std::string row(int state, const char* tipo, const char* codigo, const char* v1, const char* v2, const char* v3,
                const char* chave, const char* tag)
{
    // Attributes are emitted in a fixed order because the packet is compared byte for byte. The
    // expectations use state 4 for rows written once, and pair state 5 on a first-pass row with
    // state 12 on the second-pass row for the same code.
    std::string text = "<ROW RowState=\"" + std::to_string(state) + "\" TIPO=\"" + tipo + "\" CODIGO=\"" + codigo + "\"";
    const char* names[] = {"VALOR1", "VALOR2", "VALOR3"};
    const char* values[] = {v1, v2, v3};
    // A null amount drops its attribute entirely rather than writing an empty one: row(4, "1",
    // code, nullptr, nullptr, "40000", ...) yields only VALOR3="40000".
    for (int i = 0; i < 3; ++i) {
        if (values[i] != nullptr)
            text += std::string(" ") + names[i] + "=\"" + values[i] + "\"";
    }
    // CHAVE and TAG are always present and always close the element, after whichever amounts were
    // given.
    return text + " CHAVE=\"" + chave + "\" TAG=\"" + tag + "\"/>";
}

std::string revenuePacket(const std::string& changeLog, const std::string& rows)
{
    // The header, including the two spaces after the XML declaration, must match what the run
    // saves exactly. An empty change log gives a bare <PARAMS/>; with no rows as well, this is the
    // empty packet a run leaves when it is aborted mid-pass.
    return R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)"
           R"(<FIELD attrname="TIPO" fieldtype="string" WIDTH="30"/><FIELD attrname="CODIGO" fieldtype="string" )"
           R"(WIDTH="30"/><FIELD attrname="VALOR1" fieldtype="r8"/><FIELD attrname="VALOR2" fieldtype="r8"/>)"
           R"(<FIELD attrname="VALOR3" fieldtype="r8"/><FIELD attrname="CHAVE" fieldtype="string" WIDTH="30"/>)"
           R"(<FIELD attrname="TAG" fieldtype="string" WIDTH="30"/></FIELDS>)"
           + (changeLog.empty() ? std::string("<PARAMS/>") : "<PARAMS CHANGE_LOG=\"" + changeLog + "\"/>")
           + "</METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// A code list file with the rows given, in the file order given.
void writeCodeList(const QString& path, const std::vector<fixture::CodeListRow>& rows)
{
    // The list gets the five string columns the run reads; rows are appended in the order given,
    // so a test controls the file order that the run walks.
    DataSet list;
    list.setFields({FieldDef::string("TIPO", 30), FieldDef::string("CODIGO", 30), FieldDef::string("DESCRICAO", 255),
                    FieldDef::string("CHAVE", 30), FieldDef::string("TAG", 30)});
    list.createDataSet();
    for (const fixture::CodeListRow& r : rows) {
        list.append();
        // Each row's five texts are set by field name before the post, so a row never carries a
        // field from the previous one.
        for (const auto& [field, text] : {std::pair{"TIPO", r.tipo}, std::pair{"CODIGO", r.codigo},
                                          std::pair{"DESCRICAO", r.descricao}, std::pair{"CHAVE", r.chave},
                                          std::pair{"TAG", r.tag}})
            list.setText(field, text);
        list.post();
    }
    // Saved as a packet at the path given, which tests point at the tabdef folder where the run
    // looks for its code lists.
    saveToFile(list, path);
}

// A branch that only notes the codes of the list in the order it walks them.
class ListWalk : public GenerationBranch {
public:
    // Keeps a reference to the caller's list, so that list must outlive the branch that the run
    // holds.
    explicit ListWalk(QStringList& walked) : walked_(walked) {}
    void runPass(PassContext& pass) override
    {
        // Walks the pass's list from first to end without touching the database, noting each code
        // and marking each row done; the walked order is all that the ordering test inspects.
        for (pass.list->first(); !pass.list->eof(); pass.list->next()) {
            walked_ << pass.list->asText("CODIGO");
            pass.rowDone();
        }
    }

private:
    QStringList& walked_;
};

class GenerationRunTest : public ::testing::Test {
protected:
    // The base initializer runs setup first, so the installation and databases exist before the
    // module is built. The run receives references to the module, the data and the view, all
    // declared above it; moving the run's declaration earlier would hand it unbuilt objects.
    GenerationRunTest(int year, std::initializer_list<int> databases, RunKind kind)
        : setup(year, databases), module(), run(kind, module, data, view)
    {
        // The output folder ends with its separator, which output() relies on when it appends a
        // bare file name.
        options.caminho = setup.outputFolder();
        options.ibge = kIbge;
        options.versao = QStringLiteral("2.1.0");
    }

    QString output(const char* name) const { return setup.outputFolder() + QLatin1String(name); }
    QString intermediate(const char* name) const { return setup.dataFolder() + QLatin1String(name); }
    QString settingsFile() const { return setup.dataFolder() + QStringLiteral("SIOPSQORA.INI"); }
    // Re-reads the INI on every call, so it reflects what the last run saved; it returns the SIOPS
    // section's value for the key, and the tests expect it to be empty when the key was never
    // written.
    QString setting(const char* key) const
    {
        return ProfileFile(settingsFile()).readString(QStringLiteral("SIOPS"), QLatin1String(key));
    }

    GenerationInstallation setup;
    Tdm module;
    GenerationDataSets data;
    RecordingView view;
    // The object under test; each test calls run(options) one or more times on this same instance.
    GenerationRun run;
    GenerationOptions options;
};

class AnnualRun : public GenerationRunTest {
protected:
    // Both the 2014 database and the previous exercise's 2013 database are present, as the annual
    // run reads the two; expenses are switched off so that only the revenue branch produces a
    // file.
    AnnualRun() : GenerationRunTest(2014, {2014, 2013}, RunKind::Anual) { options.despesas = false; }

    // The annual revenue file name, built from kIbge; the bimonthly run writes a different name
    // without the "_1302000_" part.
    const char* revenueFile = "EXP_03_M420540_1302000_Receita_Adm_Direta.IMPT";
};

TEST_F(AnnualRun, ConsolidatedRevenueFileStatusAndMessages)
{
    // A full annual run over the fixtures with the default options.
    run.run(options);

    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSucesso});
    EXPECT_EQ(setup.messages.shown().at(0).caption, QStringLiteral("Atenção"));
    EXPECT_EQ(setup.messages.shown().at(0).icon, MessageIcon::Information);
    EXPECT_EQ(run.ano(), QStringLiteral("2014"));
    const QString first = QStringLiteral("Receita da Administração Direta - Exercicio 2013");
    const QString second = QStringLiteral("Receita da Administração Direta - Exercicio 2014");
    // Two passes, first the 2013 exercise and then 2014, each opening with a status of kind 2 and
    // closing with one of kind 1 and a count of 9.
    EXPECT_EQ(view.statusCalls(), (QStringList{"2|" + first + "|0|0", "1|" + first + "|9|0", "2|" + second + "|0|0",
                                               "1|" + second + "|9|0"}));
    EXPECT_EQ(view.maximum[int(Gauge::Todos)], 6);
    EXPECT_EQ(view.maximum[int(Gauge::Parte)], 19);
    // The overall gauge ends at zero because the run resets the view last, which the final "reset"
    // call below confirms.
    EXPECT_EQ(view.progress[int(Gauge::Todos)], 0) << "the final reset";
    EXPECT_EQ(view.calls.front(), QStringLiteral("running"));
    EXPECT_EQ(view.calls.back(), QStringLiteral("reset"));
    EXPECT_FALSE(run.running());

    // Ten lines in code order: the revenue rows tagged R01 to R09, except for R02, then the
    // deductions, of tipo "02" and with negative amounts. R08 exists only in 2014, so its first
    // two amounts are 0,00, and R09 has no 2014 budget.
    const std::string expected =
        annualLine("01", "4.1.1.12.02.00.00", "450.000,00", "270.000,00", "500.000,00", "#", "R01")
        + annualLine("01", "4.1.1.13.05.01.00", "720.000,00", "270.000,00", "800.000,00", "#", "R03")
        + annualLine("01", "4.1.3.25.01.00.00", "18.000,00", "1.350,45", "20.000,00", "#", "R04")
        + annualLine("01", "4.1.7.21.01.02.00", "5.400.000,00", "1.800.000,00", "6.000.000,00", "#", "R05")
        + annualLine("01", "4.1.7.21.33.00.00", "1.620.000,00", "270.000,00", "1.800.000,00", "#", "R06")
        + annualLine("01", "4.1.7.22.01.01.00", "4.500.000,00", "760.500,00", "5.000.000,00", "#", "R07")
        + annualLine("01", "4.1.7.61.01.00.00", "0,00", "0,00", "40.000,00", "#", "R08")
        + annualLine("01", "4.1.9.22.99.00.00", "0,00", "3.150,00", "0,00", "N", "R09")
        + annualLine("02", "4.9.1.11.13.05.01", "-4.500,00", "0,00", "-5.000,00", "#", "D01")
        + annualLine("02", "4.9.5.17.21.01.02", "-1.080.000,00", "-360.000,00", "-1.200.000,00", "#", "D02");
    EXPECT_EQ(fileBytes(output(revenueFile)).toStdString(), expected);
    // Only the revenue file is written: with expenses off, nothing else may appear in the output
    // folder.
    EXPECT_EQ(filesIn(setup.outputFolder()), QStringList{QLatin1String(revenueFile)});
}

TEST_F(AnnualRun, SecondSaveHoldsTheSupersededVersionsAndTheChangeLog)
{
    run.run(options);

    // First pass: the previous exercise's rows in list order; second pass: the new versions of
    // the rows it changed and the row of the code only this year has.
    const std::string rows =
        row(5, "1", "41112020000", "450000", "270000", nullptr, "#", "R01")
        + row(5, "1", "41113050100", "720000", "270000", nullptr, "#", "R03")
        + row(5, "1", "41325010000", "18000", "1350.45", nullptr, "#", "R04")
        + row(5, "1", "41721010200", "5400000", "1800000", nullptr, "#", "R05")
        + row(5, "1", "41721330000", "1620000", "270000", nullptr, "#", "R06")
        + row(5, "1", "41722010100", "4500000", "760500", nullptr, "#", "R07")
        + row(4, "1", "41922990000", "0", "3150", nullptr, "N", "R09")
        + row(5, "2", "49111130501", "-4500", "0", nullptr, "#", "D01")
        + row(5, "2", "49517210102", "-1080000", "-360000", nullptr, "#", "D02")
        + row(12, "1", "41112020000", "450000", "270000", "500000", "#", "R01")
        + row(12, "1", "41113050100", "720000", "270000", "800000", "#", "R03")
        + row(12, "1", "41325010000", "18000", "1350.45", "20000", "#", "R04")
        + row(12, "1", "41721010200", "5400000", "1800000", "6000000", "#", "R05")
        + row(12, "1", "41721330000", "1620000", "270000", "1800000", "#", "R06")
        + row(12, "1", "41722010100", "4500000", "760500", "5000000", "#", "R07")
        + row(4, "1", "41761010000", nullptr, nullptr, "40000", "#", "R08")
        + row(12, "2", "49111130501", "-4500", "0", "-5000", "#", "D01")
        + row(12, "2", "49517210102", "-1080000", "-360000", "-1200000", "#", "D02");
    // One triple for each of the eighteen rows, numbered 1 to 18 in row order, compared verbatim
    // with the CHANGE_LOG attribute.
    const std::string log = "1 0 4 2 0 4 3 0 4 4 0 4 5 0 4 6 0 4 7 0 4 8 0 4 9 0 4 "
                            "10 1 8 11 2 8 12 3 8 13 4 8 14 5 8 15 6 8 16 0 4 17 8 8 18 9 8";
    // The intermediate packet is compared byte for byte with the rebuilt expectation.
    EXPECT_EQ(fileBytes(intermediate("IMPORTAR_RECEITA_SIOPS.XML")).toStdString(), revenuePacket(log, rows));
}

TEST_F(AnnualRun, ASecondRunInTheSameWindowStartsFromAnEmptyDataset)
{
    run.run(options);
    const QByteArray first = fileBytes(intermediate("IMPORTAR_RECEITA_SIOPS.XML"));
    // A second run on the same objects must give the same intermediate bytes.
    run.run(options);
    EXPECT_EQ(fileBytes(intermediate("IMPORTAR_RECEITA_SIOPS.XML")), first);
    // Ten records: the nine rows of the first pass plus the one code only 2014 has, which shows
    // that the earlier run's records were not carried into the second.
    EXPECT_EQ(data.cdsGERAR_REC.recordCount(), 10);
}

TEST_F(AnnualRun, AnEmptyCodeListRunsNoPassAndKeepsTheEarlierIntermediateFile)
{
    // The earlier intermediate file is seeded with known text so that any overwrite shows.
    writeBytes(intermediate("IMPORTAR_RECEITA_SIOPS.XML"), "earlier run");
    DataSet empty;
    // An empty list with only two columns: no rows means that no pass starts, so the view gets no
    // status call and no file is written.
    empty.setFields({FieldDef::string("TIPO", 30), FieldDef::string("CODIGO", 30)});
    empty.createDataSet();
    saveToFile(empty, setup.tabdefFolder() + QStringLiteral("SIOPS_RECEITA.XML"));
    run.run(options);

    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSucesso});
    EXPECT_TRUE(view.statusCalls().isEmpty());
    EXPECT_EQ(view.progress[int(Gauge::Todos)], 0);
    EXPECT_EQ(fileBytes(intermediate("IMPORTAR_RECEITA_SIOPS.XML")), QByteArray("earlier run"));
    EXPECT_TRUE(filesIn(setup.outputFolder()).isEmpty());
}

TEST_F(AnnualRun, OneEntityKeepsItsOwnAccountsAndSavesTheSettingsAsTyped)
{
    // Entity, name and municipality code carry stray spaces; the entity filter still matches
    // entity 2, while the settings and the file name keep the text as typed.
    options.empresa = QStringLiteral(" 2 ");
    options.nome = QStringLiteral("FUNDO MUNICIPAL DE SAÚDE");
    options.ibge = QStringLiteral(" 420540 ");
    run.run(options);

    const std::string expected =
        annualLine("01", "4.1.3.25.01.00.00", "18.000,00", "1.350,45", "20.000,00", "#", "R04")
        + annualLine("01", "4.1.7.21.33.00.00", "1.620.000,00", "270.000,00", "1.800.000,00", "#", "R06")
        + annualLine("01", "4.1.7.61.01.00.00", "0,00", "0,00", "40.000,00", "#", "R08");
    // The municipality code goes into the file name with its spaces, as typed.
    EXPECT_EQ(fileBytes(output("EXP_03_M 420540 _1302000_Receita_Adm_Direta.IMPT")).toStdString(), expected);
    // Entity 2 has 2 matching rows in 2013 and 3 in 2014, the three lines expected above.
    EXPECT_EQ(view.statusCalls().at(1), QStringLiteral("1|Receita da Administração Direta - Exercicio 2013|2|0"));
    EXPECT_EQ(view.statusCalls().at(3), QStringLiteral("1|Receita da Administração Direta - Exercicio 2014|3|0"));
    const QByteArray ini = fileBytes(settingsFile());
    EXPECT_TRUE(ini.contains("EMPRESA= 2 ")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("IBGE= 420540 ")) << ini.toStdString();
    EXPECT_TRUE(ini.contains(toAnsi(QStringLiteral("NOME=FUNDO MUNICIPAL DE SAÚDE")).c_str()));
    EXPECT_EQ(setting("CAMINHO"), setup.outputFolder());
    // The annual run does not save the version; only the bimonthly run writes it, as
    // FirstBimesterOf2016 checks.
    EXPECT_FALSE(ini.contains("VERSAO"));
}

TEST_F(AnnualRun, AnEntityWithoutRevenueEndsEmptyAndLeavesAnOldFileAlone)
{
    // A file from an earlier run is seeded; an entity with no rows must not truncate or replace
    // it.
    writeBytes(output(revenueFile), "old file");
    options.empresa = QStringLiteral("3");
    run.run(options);

    const QString first = QStringLiteral("Receita da Administração Direta - Exercicio 2013");
    const QString second = QStringLiteral("Receita da Administração Direta - Exercicio 2014");
    // Each pass opens with kind 2 and ends with kind 3 and a zero count, instead of the kind 1 a
    // pass with rows ends on.
    EXPECT_EQ(view.statusCalls(), (QStringList{"2|" + first + "|0|0", "3|" + first + "|0|0", "2|" + second + "|0|0",
                                               "3|" + second + "|0|0"}));
    EXPECT_EQ(fileBytes(output(revenueFile)), QByteArray("old file"));
    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSucesso});
}

TEST_F(AnnualRun, AnEntityNumberBeyondAnyEntityMatchesNone)
{
    // Values past the 32-bit range, past the 64-bit range and negative ones must behave as an
    // entity with no rows, not as a failure; each is still saved to the settings as typed.
    for (const char* empresa : {"99999999999", "-99999999999", "99999999999999999999999"}) {
        // The fixture is shared across iterations, so the recorders are cleared each time.
        setup.messages.clear();
        view.calls.clear();
        options.empresa = QString::fromLatin1(empresa);
        run.run(options);

        const QString first = QStringLiteral("Receita da Administração Direta - Exercicio 2013");
        const QString second = QStringLiteral("Receita da Administração Direta - Exercicio 2014");
        EXPECT_EQ(view.statusCalls(), (QStringList{"2|" + first + "|0|0", "3|" + first + "|0|0",
                                                   "2|" + second + "|0|0", "3|" + second + "|0|0"}))
            << empresa;
        EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSucesso}) << empresa;
        EXPECT_EQ(setting("EMPRESA"), options.empresa);
    }
}

TEST_F(AnnualRun, ACodeStandingTwiceInTheSumsCountsWithAllItsRows)
{
    // The ISS restitution related to the ISS revenue code itself: the current exercise's sums
    // then hold 41113050100 twice, once for the revenue account and once for the deduction.
    {
        // The database is opened and committed inside its own block so that it is closed again
        // before the run opens the same file.
        auto database = fixture::EmbeddedDatabase::open(setup.databasePath(2014));
        // The deduction at FICHA 2 is moved onto the ISS revenue code; with D01's 2014 amount of
        // -5.000,00 added, R03's budget becomes 800.000,00 - 5.000,00 = 795.000,00.
        database.execute(QStringLiteral("UPDATE RECORC_DEDUCOES SET CONTA_SIOPS = '41113050100' WHERE FICHA = 2"));
        database.commit();
    }
    run.run(options);

    const std::string file = fileBytes(output(revenueFile)).toStdString();
    // find is used rather than a whole-file compare, since only R03's line is expected to change.
    EXPECT_NE(file.find(annualLine("01", "4.1.1.13.05.01.00", "720.000,00", "270.000,00", "795.000,00", "#", "R03")),
              std::string::npos)
        << file;
    EXPECT_EQ(view.statusCalls().at(3), QStringLiteral("1|Receita da Administração Direta - Exercicio 2014|8|0"));
}

TEST_F(AnnualRun, ACodeTheListHoldsTwiceGetsTheBudgetOnItsFirstRowOnly)
{
    std::vector<fixture::CodeListRow> rows = fixture::codeListRows(QStringLiteral("SIOPS_RECEITA"));
    // A second list row with the IPTU code already under R01 but with tag R11, appended after the
    // fixture's rows.
    rows.push_back({"1", "41112020000", "IPTU outra vez", "#", "R11"});
    writeCodeList(setup.tabdefFolder() + QStringLiteral("SIOPS_RECEITA.XML"), rows);
    run.run(options);

    // Both list rows get a row in the first pass; the second pass finds the first of them for
    // each of the two list rows and counts both times.
    const std::string file = fileBytes(output(revenueFile)).toStdString();
    // R11 gets the 2013 amounts in its own first-pass row, but its budget is 0,00, since the
    // second pass adds both budget lookups onto R01's row.
    const std::string iptu = annualLine("01", "4.1.1.12.02.00.00", "450.000,00", "270.000,00", "500.000,00", "#", "R01")
                             + annualLine("01", "4.1.1.12.02.00.00", "450.000,00", "270.000,00", "0,00", "#", "R11")
                             + annualLine("01", "4.1.1.13.05.01.00", "720.000,00", "270.000,00", "800.000,00", "#", "R03");
    // rfind with position 0 succeeds only if the file starts with the three lines.
    EXPECT_EQ(file.rfind(iptu, 0), 0u) << file;
    // Both passes count 10 rows: the fixture's 9 plus the duplicate.
    EXPECT_EQ(view.statusCalls().at(1), QStringLiteral("1|Receita da Administração Direta - Exercicio 2013|10|0"));
    EXPECT_EQ(view.statusCalls().at(3), QStringLiteral("1|Receita da Administração Direta - Exercicio 2014|10|0"));
}

TEST_F(AnnualRun, ListsAreWalkedInFileOrderUntilTheRevenueBranchOrdersThemByCode)
{
    options.despesas = true;
    QStringList walked;
    // The expense branch is replaced by the walker and the sub-function branch removed, so only
    // the list order is observed, without any database work for expenses.
    run.setBranch(BranchKind::Despesa, std::make_unique<ListWalk>(walked));
    run.setBranch(BranchKind::SubFuncao, nullptr);
    // The expense list is written out of code order on purpose: 333903000 before 331901100.
    writeCodeList(setup.tabdefFolder() + QStringLiteral("SIOPS_DESPESA.XML"),
                  {{"1", "333903000", "Material de Consumo", "#", "E04"},
                   {"1", "331901100", "Vencimentos e Vantagens Fixas - Pessoal Civil", "#", "E01"}});
    // Each run walks the list twice, once per pass, hence four entries.
    const QStringList fileOrder{"333903000", "331901100", "333903000", "331901100"};
    const QStringList codeOrder{"331901100", "333903000", "331901100", "333903000"};

    // The window's code list keeps the order the revenue branch gives it from run to run.
    const struct {
        bool receitas;
        QStringList expected;
    } runs[] = {{false, fileOrder}, {true, codeOrder}, {false, codeOrder}};
    for (const auto& r : runs) {
        walked.clear();
        options.receitas = r.receitas;
        run.run(options);
        EXPECT_EQ(walked, r.expected) << r.receitas;
    }
}

TEST_F(AnnualRun, AFolderTypedWithoutItsSeparatorReceivesTheFile)
{
    // The output folder without its trailing separator, as a user might type it.
    options.caminho = setup.outputFolder().chopped(1);
    run.run(options);

    EXPECT_FALSE(fileBytes(output(revenueFile)).isEmpty());
    EXPECT_EQ(setting("CAMINHO"), setup.outputFolder().chopped(1));
    // No file may appear next to the folder under the name formed by joining the typed path and
    // the file name without a separator.
    EXPECT_FALSE(QFile::exists(setup.installation.root() + QStringLiteral("SIOPSEXP_03_M420540_1302000_Receita_Adm_Direta.IMPT")));
}

TEST_F(AnnualRun, AWriteFailureKeepsTheOldFileAndEndsWithTheWarning)
{
    writeBytes(output(revenueFile), "old file");
    // A writer that always throws, standing in for a disk that refuses the file.
    run.setFileWriter([](const QString&, std::string_view) { throw Error(QStringLiteral("disco cheio")); });
    run.run(options);

    EXPECT_EQ(setup.messages.texts(), QStringList{kFalhaArquivoImportacao});
    // The write failure ends on a warning dialog instead of an exception, and the old file stays
    // untouched.
    EXPECT_EQ(setup.messages.shown().at(0).style, MessageStyle::Dialog);
    EXPECT_EQ(setup.messages.shown().at(0).icon, MessageIcon::Warning);
    EXPECT_EQ(fileBytes(output(revenueFile)), QByteArray("old file"));
    // Both passes of the branch get the red flag: their file was not written.
    EXPECT_EQ(view.calls.filter(QStringLiteral("flag")), QStringList{QStringLiteral("flag 2")});
    EXPECT_EQ(view.calls.back(), QStringLiteral("reset"));
}

TEST_F(AnnualRun, AFileSystemThatFillsUpMidFileLeavesTheOldFileWhole)
{
    writeBytes(output(revenueFile), "old file");
    // The file-size limit makes the write fail part of the way through, as a full disk does.
    run.setFileWriter([](const QString& path, std::string_view bytes) {
        // The previous limit is read first so that the guard can restore it exactly.
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 1000;
        // SIGXFSZ is ignored before the limit is lowered, so writing past 1000 bytes makes the
        // write fail instead of ending the test process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        // The guard restores the limit and then the handler even when the ASSERT below returns
        // early, so later tests write with no size limit.
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &previous);
            std::signal(SIGXFSZ, oldHandler);
        });
        // The revenue file must be larger than the 1000-byte limit, or the write would succeed and
        // the test would show nothing.
        ASSERT_GT(bytes.size(), 1000u);
        writeFileAtomically(path, bytes);
    });
    run.run(options);

    EXPECT_EQ(setup.messages.texts(), QStringList{kFalhaArquivoImportacao});
    EXPECT_EQ(fileBytes(output(revenueFile)), QByteArray("old file"));
    // Only the old file remains: the partly written temporary file must be gone.
    EXPECT_EQ(filesIn(setup.outputFolder()), QStringList{QLatin1String(revenueFile)});
}

TEST_F(AnnualRun, AnOldFileThatCannotBeReplacedStaysAndNoTemporaryFileIsLeft)
{
    // A folder under the file's name cannot be replaced by a file, as a file held open by the
    // collector cannot on the collector's own system.
    QDir().mkpath(output(revenueFile));
    // A file inside the folder proves that the folder was neither removed nor emptied.
    writeBytes(output(revenueFile) + QStringLiteral("/inside"), "kept");
    run.run(options);

    EXPECT_EQ(setup.messages.texts(), QStringList{kFalhaArquivoImportacao});
    EXPECT_EQ(filesIn(setup.outputFolder()), QStringList{QLatin1String(revenueFile)});
    EXPECT_EQ(fileBytes(output(revenueFile) + QStringLiteral("/inside")), QByteArray("kept"));
}

TEST_F(AnnualRun, AMissingOutputFolderIsAnUnexpectedError)
{
    // A folder that does not exist: the run throws instead of showing the warning reserved for a
    // file it could not replace.
    options.caminho = setup.outputFolder() + QStringLiteral("nao-existe/");
    try {
        run.run(options);
        FAIL() << "the run went on";
    } catch (const CannotCreateFile& error) {
        // The text carries the full path, beginning with the typed folder, and ends with the
        // system's reason.
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("Não foi possível criar o arquivo ") + options.caminho))
            << error.text().toStdString();
        EXPECT_TRUE(error.text().endsWith(QStringLiteral(": O arquivo ou a pasta não existe.")))
            << error.text().toStdString();
    }
    // The error goes up to the caller; the run itself shows no message.
    EXPECT_TRUE(setup.messages.texts().isEmpty());
    EXPECT_EQ(view.calls.filter(QStringLiteral("flag")), QStringList{QStringLiteral("flag 2")});
    EXPECT_EQ(view.calls.back(), QStringLiteral("reset"));
}

// Combines the annual fixture with a parameter describing how to make the special target and how
// to check it afterwards.
class AnnualRunOverASpecialFile : public AnnualRun, public ::testing::WithParamInterface<SpecialTarget> {};

// A pipe or a device under the collector file's name, or at the end of a link of that name, or a
// loop of links that leads to no file: the run ends on the writer's reason, as an unexpected
// error that the user reads as it is, and not with the warning to close the collector, which
// would not help. The special file, or the loop, stays.
TEST_P(AnnualRunOverASpecialFile, EndsWithItsReasonAndLeavesItAlone)
{
    const SpecialTarget& target = GetParam();
    const QString file = output(revenueFile);
    // Making the target may fail where the process lacks rights; the test then skips instead of
    // failing.
    if (!target.make(file))
        GTEST_SKIP() << "this special file cannot be made here (a device needs the administrator's rights)";
    // The folder's names are taken before the run so that afterwards no leftover temporary file
    // and no removed target go unnoticed.
    const QStringList before = namesIn(setup.outputFolder());
    try {
        run.run(options);
        ADD_FAILURE() << "the run went on";
    } catch (const CannotCreateFile& error) {
        // The whole text must equal the target's own refusal for this path.
        EXPECT_EQ(error.text(), target.refusal(file));
    }
    EXPECT_TRUE(setup.messages.texts().isEmpty());
    EXPECT_EQ(view.calls.filter(QStringLiteral("flag")), QStringList{QStringLiteral("flag 2")});
    EXPECT_EQ(view.calls.back(), QStringLiteral("reset"));
    EXPECT_TRUE(target.kept(file));
    EXPECT_EQ(namesIn(setup.outputFolder()), before);
}

// Named after each target, so a failure shows which kind of special file caused it.
INSTANTIATE_TEST_SUITE_P(Targets, AnnualRunOverASpecialFile, ::testing::ValuesIn(kSpecialTargets),
                         [](const auto& info) { return std::string(info.param.name); });
// The link loops run through the same test under their own suite name.
INSTANTIATE_TEST_SUITE_P(Loops, AnnualRunOverASpecialFile, ::testing::ValuesIn(kLinkLoops),
                         [](const auto& info) { return std::string(info.param.name); });

// The collector cannot be what holds a file whose name the file system refuses: the run ends
// on the unexpected error of creating the file, with its reason, and not with the warning that
// asks the user to close the collector.
TEST_F(AnnualRun, AFileNameTooLongForTheFileSystemIsAnUnexpectedError)
{
    // A 300-character municipality code makes the file name exceed the 255-byte name limit common
    // to file systems.
    options.ibge = QString(300, u'4');
    try {
        run.run(options);
        FAIL() << "the run went on";
    } catch (const CannotCreateFile& error) {
        EXPECT_TRUE(error.text().endsWith(QStringLiteral(": O nome do arquivo é longo demais.")))
            << error.text().toStdString();
    }
    EXPECT_TRUE(setup.messages.texts().isEmpty());
    EXPECT_EQ(view.calls.filter(QStringLiteral("flag")), QStringList{QStringLiteral("flag 2")});
    // Nothing is left behind, not even a temporary file.
    EXPECT_TRUE(filesIn(setup.outputFolder()).isEmpty());
}

TEST_F(AnnualRun, RefusedInputEndsBeforeAnythingIsSaved)
{
    const struct {
        const char* ibge;
        const char* empresa;
        QString message;
        const char* focus;
    } cases[] = {
        {"   ", "", run_messages::kIbgeVazio, "focus edIBGE"},
        {"42/0540", "", run_messages::kIbgeInvalido, "focus edIBGE"},
        {"..\\420540", "", run_messages::kIbgeInvalido, "focus edIBGE"},
        {"420540\t", "", run_messages::kIbgeInvalido, "focus edIBGE"},
        {"420540", "2 OR 1=1", run_messages::kEmpresaInvalida, "focus edEmpresa"},
        {"420540", "2'", run_messages::kEmpresaInvalida, "focus edEmpresa"},
    };
    for (const auto& c : cases) {
        // The recorders are shared across the cases, so they are cleared each time.
        setup.messages.clear();
        view.calls.clear();
        options.ibge = QString::fromLatin1(c.ibge);
        options.empresa = QString::fromLatin1(c.empresa);
        run.run(options);
        EXPECT_EQ(setup.messages.texts(), QStringList{c.message}) << c.ibge << c.empresa;
        EXPECT_EQ(setup.messages.shown().at(0).caption, QStringLiteral("Atenção"));
        EXPECT_TRUE(view.calls.contains(QLatin1String(c.focus))) << c.ibge << c.empresa;
        // Refused input ends before the settings are saved, so the INI never appears.
        EXPECT_FALSE(QFile::exists(settingsFile()));
        // Without the "wait" call no count query was started, which shows the check comes before
        // any database work.
        EXPECT_FALSE(view.calls.contains(QStringLiteral("wait"))) << "no count query";
    }
}

TEST_F(AnnualRun, AYearThatIsNoWholeNumberEndsBeforeAnyQuery)
{
    // The configured year has a letter O in place of the zero.
    setup.setConfiguredYear(QStringLiteral("2O14"));
    const struct {
        bool receitas, despesas;
    } boxes[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const auto& b : boxes) {
        options.receitas = b.receitas;
        options.despesas = b.despesas;
        view.calls.clear();
        try {
            run.run(options);
            ADD_FAILURE() << "the run went on";
        } catch (const Error& error) {
            // The conversion error is thrown out of the run, with the configured text quoted.
            EXPECT_EQ(error.text(), QStringLiteral("'2O14' não é um valor inteiro válido"));
        }
        EXPECT_FALSE(view.calls.contains(QStringLiteral("wait"))) << b.receitas << b.despesas;
        // An empty command text shows that no query was even prepared.
        EXPECT_TRUE(module.qrAux_Atual.commandText().isEmpty()) << b.receitas << b.despesas;
        EXPECT_FALSE(QFile::exists(settingsFile())) << b.receitas << b.despesas;
        // The view is still reset after the exception.
        EXPECT_EQ(view.calls.back(), QStringLiteral("reset"));
    }
    EXPECT_TRUE(setup.messages.texts().isEmpty());
}

TEST_F(AnnualRun, NoRelatedRevenueEndsTheRunWithItsMessage)
{
    {
        auto database = fixture::EmbeddedDatabase::open(setup.databasePath(2014));
        // No revenue account is linked to a SIOPS code, so the run finds nothing to send.
        database.execute(QStringLiteral("UPDATE RECDIS SET CONTA_SIOPS = NULL"));
        database.commit();
    }
    run.run(options);
    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSemReceita});
    // This check comes before the settings are saved.
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_F(AnnualRun, AMissingCodeListEndsTheRunAfterTheSettings)
{
    // Removing the revenue list leads to the missing-list message.
    QFile::remove(setup.tabdefFolder() + QStringLiteral("SIOPS_RECEITA.XML"));
    run.run(options);
    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kListaAusente});
    // The message is shown with no owner window.
    EXPECT_EQ(setup.messages.shown().at(0).owner, noWindow());
    // Unlike a refused input, a missing list is found only after the settings were saved.
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_TRUE(view.statusCalls().isEmpty());
}

// A code list cut short (the auxiliary-tables module's copy still running, or its share gone
// while it was read): the run ends as an unexpected error naming the list, before any pass, and
// the final reset follows.
TEST_F(AnnualRun, ACodeListCutShortEndsTheRunAsAnUnexpectedError)
{
    const QString list = setup.tabdefFolder() + QStringLiteral("SIOPS_RECEITA.XML");
    // The siops versions are named in full because testing::writeBytes is brought in by name
    // above; this one returns a success flag that is asserted.
    const QByteArray whole = siops::readBytes(list);
    // Keeps only the first half of the bytes, so that the packet breaks partway through.
    ASSERT_TRUE(siops::writeBytes(list, whole.left(whole.size() / 2)));
    try {
        run.run(options);
        FAIL() << "the run went on";
    } catch (const Error& error) {
        // The error names the list's path, so the user can tell which file is broken.
        EXPECT_TRUE(error.text().contains(list)) << error.text().toStdString();
    }
    EXPECT_TRUE(setup.messages.texts().isEmpty());
    EXPECT_TRUE(view.statusCalls().isEmpty());
    EXPECT_EQ(view.calls.back(), QStringLiteral("reset"));
    EXPECT_TRUE(filesIn(setup.outputFolder()).isEmpty());
}

TEST_F(AnnualRun, BothBoxesClearedSavesTheSettingsAndSaysSuccess)
{
    // Revenue off here and expenses off from the fixture: no branch runs.
    options.receitas = false;
    run.run(options);
    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSucesso});
    // No count query runs, yet the settings are saved and success is reported.
    EXPECT_FALSE(view.calls.contains(QStringLiteral("wait")));
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_TRUE(filesIn(setup.outputFolder()).isEmpty());
}

TEST_F(AnnualRun, NoSecondRunStartsWhileOneIsInProgress)
{
    int nested = 0;
    // Called while the run shows its messages; on the first call it starts a second run from
    // inside the first.
    view.onMessages = [&] {
        EXPECT_TRUE(GenerationRun::anyInProgress());
        EXPECT_TRUE(view.running);
        if (nested++ == 0)
            run.run(options);
    };
    run.run(options);
    // Only one success message and the four status calls of a single run: the nested call did
    // nothing and reported nothing.
    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSucesso});
    EXPECT_EQ(view.statusCalls().size(), 4);
    // The in-progress flag is cleared once the outer run ends.
    EXPECT_FALSE(GenerationRun::anyInProgress());
}

// The current exercise's attachment is cut while the run is between two passes: the pass that
// uses it next ends the run, and the message says that the run was interrupted and which
// collector files it wrote before, with nothing said about undoing (a run has nothing to undo).
// Both connections connect afresh, so the next press works.
TEST_F(AnnualRun, ARunThatLosesItsConnectionSaysItWasInterruptedAndNamesTheFilesItWrote)
{
    // Expenses on, so that a full run writes three collector files and a cut can land between
    // them.
    options.despesas = true;
    const struct {
        int cutAtPass;
        QString files;
    } cases[] = {
        {1, QStringLiteral("Nenhum arquivo do coletor foi gravado nesta geração.")},
        {3, QStringLiteral("Arquivos do coletor gravados nesta geração antes da interrupção (o conjunto está "
                           "incompleto; os demais arquivos da pasta são de gerações anteriores):\n")
                + output(revenueFile)},
    };
    for (const auto& c : cases) {
        // The output folder is emptied each case so that the file counts start from zero.
        QDir(setup.outputFolder()).removeRecursively();
        QDir().mkpath(setup.outputFolder());
        setup.messages.clear();
        int passes = 0;
        view.onMessages = [&] {
            // The attachment is cut when the given pass starts showing its messages.
            if (++passes == c.cutAtPass)
                testing::cutAttachment(module.Conexao);
        };
        try {
            run.run(options);
            FAIL() << "the run went on";
        } catch (const Error& error) {
            EXPECT_TRUE(error.text().startsWith(QStringLiteral("A geração dos arquivos foi interrompida.\n"
                                                               "A conexão com a base de dados foi perdida")))
                << error.text().toStdString();
            EXPECT_TRUE(error.text().endsWith(QStringLiteral("\n\n") + c.files)) << error.text().toStdString();
            EXPECT_FALSE(error.text().contains(QStringLiteral("desfeita"))) << error.text().toStdString();
        }
        EXPECT_TRUE(setup.messages.texts().isEmpty());
        EXPECT_EQ(view.calls.back(), QStringLiteral("reset"));
        // Both connections end disconnected, the current one and the previous exercise's.
        EXPECT_FALSE(module.Conexao.connected());
        EXPECT_FALSE(module.ConexaoAnt.connected());
        EXPECT_EQ(filesIn(setup.outputFolder()).size(), c.cutAtPass == 1 ? 0 : 1);

        view.onMessages = nullptr;
        // With the hook removed, the same run object must reconnect and finish normally.
        run.run(options);
        EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSucesso});
        EXPECT_EQ(filesIn(setup.outputFolder()).size(), 3);
    }
}

class AnnualRunWithoutPreviousExercise : public GenerationRunTest {
protected:
    // Only the 2014 database exists, so the previous exercise's pass cannot find its data.
    AnnualRunWithoutPreviousExercise() : GenerationRunTest(2014, {2014}, RunKind::Anual) { options.despesas = false; }
};

TEST_F(AnnualRunWithoutPreviousExercise, EndsWithTheAbortAndLeavesThePassBeingFilled)
{
    try {
        run.run(options);
        FAIL() << "the run went on";
    } catch (const Error& error) {
        // The run shows its message and then throws the abort, whose text is not translated.
        EXPECT_EQ(error.text(), QStringLiteral("Operation aborted"));
    }
    ASSERT_EQ(setup.messages.texts().size(), 1);
    EXPECT_TRUE(setup.messages.texts().at(0).startsWith(QStringLiteral("Não foi encontrada a Base de Dados do ano Anterior")));
    // Only the first pass started, with its opening status.
    EXPECT_EQ(view.statusCalls(), QStringList{"2|Receita da Administração Direta - Exercicio 2013|0|0"});
    // The intermediate file is still written, as an empty packet with no change log and no rows.
    EXPECT_EQ(fileBytes(intermediate("IMPORTAR_RECEITA_SIOPS.XML")).toStdString(), revenuePacket("", ""));
    EXPECT_TRUE(filesIn(setup.outputFolder()).isEmpty());
}

class BimonthlyRun : public GenerationRunTest {
protected:
    BimonthlyRun() : GenerationRunTest(2016, {2016}, RunKind::Bimestral)
    {
        options.despesas = false;
        // The bimester is zero-based: 0 means the first bimester.
        options.bimestre = 0;
    }
};

TEST_F(BimonthlyRun, FirstBimesterOf2016EndsOnTheTwentyNinthOfFebruary)
{
    run.run(options);

    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSucesso});
    // 2016 is a leap year, so the first bimester runs from 1 January to 29 February.
    EXPECT_EQ(module.cdsRECEITAS_BIM.params().value(QStringLiteral("DATAFIM")), Value(QDate(2016, 2, 29)));
    EXPECT_EQ(module.cdsRECEITAS_BIM.params().value(QStringLiteral("DATAINI")), Value(QDate(2016, 1, 1)));
    // The entity's settings query is closed again after the header is read.
    EXPECT_FALSE(module.qrCliente.isActive());
    EXPECT_EQ(view.maximum[int(Gauge::Todos)], 3);
    const QString caption = QStringLiteral("Receita da Administração Direta - Bimestral - Exercicio 2016");
    EXPECT_EQ(view.statusCalls(), (QStringList{"2|" + caption + "|0|0", "1|" + caption + "|9|0"}));

    const std::string expected = bimonthlyLine("4.1.1.12.02.00.00", "500.000,00", "150.000,00", "#", "R01")
                                 + bimonthlyLine("4.1.1.13.05.01.00", "800.000,00", "60.000,00", "#", "R03")
                                 + bimonthlyLine("4.1.3.25.01.00.00", "20.000,00", "0,00", "#", "R04")
                                 + bimonthlyLine("4.1.7.21.01.02.00", "6.000.000,00", "1.000.000,00", "#", "R05")
                                 + bimonthlyLine("4.1.7.21.33.00.00", "1.800.000,00", "150.000,00", "#", "R06")
                                 + bimonthlyLine("4.1.7.22.01.01.00", "5.000.000,00", "0,00", "#", "R07")
                                 + bimonthlyLine("4.1.7.61.01.00.00", "40.000,00", "0,00", "#", "R08")
                                 + bimonthlyLine("4.9.1.11.13.05.01", "-5.000,00", "0,00", "#", "D01", "02")
                                 + bimonthlyLine("4.9.5.17.21.01.02", "-1.200.000,00", "-200.000,00", "#", "D02", "02");
    // The bimonthly file name lacks the "_1302000_" part of the annual one.
    EXPECT_EQ(fileBytes(output("EXP_03_M420540Receita_Adm_Direta.IMPT")).toStdString(), expected);

    // Every row is written once with state 4, and no VALOR3, since the bimonthly packet carries
    // two amounts.
    const std::string rows = row(4, "1", "41112020000", "500000", "150000", nullptr, "#", "R01")
                             + row(4, "1", "41113050100", "800000", "60000", nullptr, "#", "R03")
                             + row(4, "1", "41325010000", "20000", "0", nullptr, "#", "R04")
                             + row(4, "1", "41721010200", "6000000", "1000000", nullptr, "#", "R05")
                             + row(4, "1", "41721330000", "1800000", "150000", nullptr, "#", "R06")
                             + row(4, "1", "41722010100", "5000000", "0", nullptr, "#", "R07")
                             + row(4, "1", "41761010000", "40000", "0", nullptr, "#", "R08")
                             + row(4, "2", "49111130501", "-5000", "0", nullptr, "#", "D01")
                             + row(4, "2", "49517210102", "-1200000", "-200000", nullptr, "#", "D02");
    EXPECT_EQ(fileBytes(intermediate("IMPORTAR_RECEITA_SIOPS_BIM.XML")).toStdString(),
              revenuePacket("1 0 4 2 0 4 3 0 4 4 0 4 5 0 4 6 0 4 7 0 4 8 0 4 9 0 4", rows));
    // The bimonthly run writes its own intermediate file and never the annual one.
    EXPECT_FALSE(QFile::exists(intermediate("IMPORTAR_RECEITA_SIOPS.XML")));
    // The bimonthly run saves the version typed, unlike the annual run.
    EXPECT_EQ(setting("VERSAO"), QStringLiteral("2.1.0"));
}

TEST_F(BimonthlyRun, ChecksInTheirOrder)
{
    // No bimester chosen: refused before the status list is cleared.
    options.bimestre = -1;
    run.run(options);
    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSemBimestre});
    EXPECT_TRUE(view.calls.contains(QStringLiteral("focus cboReferencia")));
    EXPECT_FALSE(view.calls.contains(QStringLiteral("clear"))) << "the last run's status list stays";

    setup.messages.clear();
    view.calls.clear();
    options.bimestre = 1;
    // A version with letters is refused only after the status list was cleared, which shows the
    // order of the two checks.
    options.versao = QStringLiteral("versão");
    run.run(options);
    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSemVersao});
    EXPECT_TRUE(view.calls.contains(QStringLiteral("focus edVersao")));
    EXPECT_TRUE(view.calls.contains(QStringLiteral("clear")));
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

// The exercise and the bimester number that the help picture's title bar shows.
std::pair<int, int> helpPictureBimester()
{
    // A missing match captures an empty text, which toInt turns into 0.
    const QString title = collectorTitleText();
    const QRegularExpressionMatch exercise = QRegularExpression(QStringLiteral("Exercício: (\\d{4})")).match(title);
    // Only a single-digit bimester number is captured.
    const QRegularExpressionMatch bimester = QRegularExpression(QStringLiteral("(\\d)º Bimestre")).match(title);
    return {exercise.captured(1).toInt(), bimester.captured(1).toInt()};
}

// The help picture shows the user where to read the collector's version for the bimester at
// hand: it must show an exercise and a bimester that the run accepts.
class HelpPictureRun : public GenerationRunTest {
protected:
    // The title is parsed once for each use; its exercise sets both the run's year and its only
    // database.
    HelpPictureRun() : GenerationRunTest(helpPictureBimester().first, {helpPictureBimester().first}, RunKind::Bimestral)
    {
        options.despesas = false;
        // The title shows the bimester from 1, while the option counts from 0.
        options.bimestre = helpPictureBimester().second - 1;
    }
};

TEST_F(HelpPictureRun, ShowsABimesterTheBimonthlyRunAccepts)
{
    run.run(options);
    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kSucesso}) << collectorTitleText().toStdString();
}

class BimonthlyRun2014 : public GenerationRunTest {
protected:
    // The 2014 year has no bimester that the run accepts, whatever number is chosen.
    BimonthlyRun2014() : GenerationRunTest(2014, {2014}, RunKind::Bimestral) { options.bimestre = 1; }
};

TEST_F(BimonthlyRun2014, NoBimesterIsReleasedAndNothingIsSaved)
{
    run.run(options);
    EXPECT_EQ(setup.messages.texts(), QStringList{run_messages::kBimestre2014});
    // These three calls and nothing else: no status list clearing, no wait and no status.
    EXPECT_EQ(view.calls, (QStringList{"running", "focus cboReferencia", "reset"}));
    EXPECT_FALSE(QFile::exists(settingsFile()));
    EXPECT_TRUE(filesIn(setup.outputFolder()).isEmpty());
    EXPECT_FALSE(module.qrCliente.isActive());
}

} // namespace
} // namespace siops
