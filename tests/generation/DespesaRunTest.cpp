// The expense and sub-function branches of whole generation runs on fixture databases of the
// small municipality (fixtures/SMALL_MUNICIPALITY.md), asserting the collector import files and
// the intermediate dataset files byte for byte.

#include "generation/logic/GenerationRun.h"

#include "RunHarness.h"
#include "builder/EmbeddedDatabase.h"
#include "core/base/Ansi.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"
#include "data/Udm.h"
#include "dialogs/QtMessageService.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace siops {
namespace {

using testing::Gauge;

// Passed as the run's ibge option. Every expected collector file name below carries it after the
// M, so changing it means renaming those constants too.
const QString kIbge = QStringLiteral("3552205");
// The first of the two messages that the run without the 2013 database must leave. The
// application's general error report then adds "Operation aborted.".
const QString kMissingPrevious = QStringLiteral(
    "Não foi encontrada a Base de Dados do ano Anterior ! Alguns relatórios ficarão incompletos sem essas informações!");
// The only message a completed run should leave, including the runs that write no collector file
// at all.
const QString kSuccess = QStringLiteral("Arquivos Gerados Com Sucesso!");

// One line of a collector file: TIPO, CODIGO as the file writes it, the amounts already in the
// Brazilian mask, CHAVE and TAG.
struct Line {
    // Written as the file shows it, with two digits, so a list TIPO of "1" is expected here as
    // "01".
    const char* tipo;
    // The dotted form of the code, not the packet's plain digits: 331901100 in the packet is
    // "3.3.1.90.11.00." here.
    const char* codigo;
    // One amount per label, read by index with at(). A vector shorter than the labels throws
    // std::out_of_range instead of building a wrong file. Extra entries are ignored.
    std::vector<const char*> amounts;
    // Copied from the list's CHAVE column: "#" for most codes, "N" for 3.3.3.50.43.00.
    const char* chave;
    const char* tag;
};

// The labels of the amounts: the annual files set the previous exercise's execution beside the
// current exercise's budget, the bimonthly files the execution up to the bimester.
QStringList annualLabels(int year)
{
    // For 2014 this gives four labels ending in 2013 and a fifth, "Despesa Orçada 2014", which is
    // the column for VALOR5 in the packets.
    const QString last = QString::number(year - 1);
    return {QStringLiteral("Dotação Atualizada ") + last, QStringLiteral("Despesa Empenhada ") + last,
            QStringLiteral("Despesa Liquidada ") + last, QStringLiteral("Despesa Paga ") + last,
            QStringLiteral("Despesa Orçada %1").arg(year)};
}

// Four labels only, so bimonthly lines carry four amounts and never a budget column.
QStringList bimonthlyLabels(int year, const QString& bimester)
{
    // With "2º Bim" and 2016 this is " - Até 2º Bim 2016". It is appended straight after "Despesa
    // Empenhada", so the leading space is what separates the words. The updated appropriation
    // takes the plain year instead.
    const QString upTo = QStringLiteral(" - Até %1 %2").arg(bimester).arg(year);
    return {QStringLiteral("Dotação Atualizada %1").arg(year), QStringLiteral("Despesa Empenhada") + upTo,
            QStringLiteral("Despesa Liquidada") + upTo, QStringLiteral("Despesa Paga") + upTo};
}

// Builds the exact bytes expected of a collector file from its lines and labels. Each line reads
// TIPO;CODIGO; then one field per label in the form V<i>:[>amount<]:-(label);, and ends with
// CHAVE;TAG; and CRLF. The result goes through toAnsi, the same conversion the first-line check
// applies to its literal.
std::string fileOf(const std::vector<Line>& lines, const QStringList& labels)
{
    QString text;
    for (const Line& line : lines) {
        text += QLatin1String(line.tipo) + u';' + QLatin1String(line.codigo) + u';';
        // Iterates over the labels, not the amounts, so the label list alone decides how many V
        // fields each line gets: five annual, four bimonthly.
        for (int i = 0; i < labels.size(); ++i)
            text += QStringLiteral("V%1:[>%2<]:-(%3);").arg(i).arg(QLatin1String(line.amounts.at(std::size_t(i))), labels[i]);
        // Every line, the last included, ends in CR LF, so the expected text always ends with a
        // line break.
        text += QLatin1String(line.chave) + u';' + QLatin1String(line.tag) + QStringLiteral(";\r\n");
    }
    return toAnsi(text);
}

// One stored row of an intermediate file: its state and its attributes as written.
struct PacketRow {
    // Written verbatim as the row's RowState attribute and compared as text.
    int state;
    // Inserted as is after RowState. A field left out here, as VALOR5 in first-pass rows, must
    // also be absent from the saved packet.
    const char* attributes;
};

// Builds the exact bytes of a saved intermediate packet. The metadata declares TIPO and CODIGO,
// then CATEC only when withCatec is set (expense packets, not sub-function ones), then VALOR1 to
// VALOR5 as r8, then CHAVE and TAG. After that come the PARAMS element, carrying CHANGE_LOG when
// one is given, and one ROW element per row.
std::string packetOf(bool withCatec, const char* changeLog, const std::vector<PacketRow>& rows)
{
    // The two spaces after the XML declaration belong to the expected bytes. Dropping them makes
    // every packet comparison fail.
    std::string packet = R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                         R"(<FIELD attrname="TIPO" fieldtype="string" WIDTH="30"/>)"
                         R"(<FIELD attrname="CODIGO" fieldtype="string" WIDTH="30"/>)";
    if (withCatec)
        packet += R"(<FIELD attrname="CATEC" fieldtype="string" WIDTH="30"/>)";
    // All five amount fields are declared even for bimonthly packets, whose rows fill only VALOR1
    // to VALOR4.
    for (const char* amount : {"VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR5"})
        packet += std::string(R"(<FIELD attrname=")") + amount + R"(" fieldtype="r8"/>)";
    packet += R"(<FIELD attrname="CHAVE" fieldtype="string" WIDTH="30"/>)"
              R"(<FIELD attrname="TAG" fieldtype="string" WIDTH="30"/></FIELDS>)";
    // An empty change log gives a bare PARAMS element. That is what the packets saved with no rows
    // are expected to hold.
    packet += *changeLog ? std::string(R"(<PARAMS CHANGE_LOG=")") + changeLog + R"("/>)" : std::string("<PARAMS/>");
    packet += "</METADATA><ROWDATA>";
    for (const PacketRow& row : rows)
        packet += "<ROW RowState=\"" + std::to_string(row.state) + "\" " + row.attributes + "/>";
    return packet + "</ROWDATA></DATAPACKET>";
}

// An installation of the small municipality with the sample code lists, a data module and a
// generation window's run with only "Exportar Despesas" ticked.
class ExpenseRun : public ::testing::Test {
protected:
    // The fixture's exercise defaults to 2014; the bimonthly fixture passes 2016. It fixes the
    // year of the installation that build() creates.
    explicit ExpenseRun(int year = 2014) : year_(year) {}

    // Must come first in every test: execute, writeList, tabdef and the folder accessors all
    // dereference the installation it creates.
    void build(std::initializer_list<int> databases)
    {
        // Creates one database per listed year. Leaving 2013 out is how the last annual test
        // removes the previous exercise.
        installation = std::make_unique<testing::GenerationInstallation>(year_, databases);
        // The run's last pass leaves GTodos where the run ended before the final reset.
        view.onMessages = [this] { passesDone = view.progress[int(Gauge::Todos)]; };
    }

    // Runs a statement on the database of a year, before the data module attaches to it.
    void execute(int year, const QString& sql)
    {
        // Each call opens its own connection and commits before it goes out of scope, so
        // consecutive calls do not share a transaction.
        fixture::EmbeddedDatabase database = fixture::EmbeddedDatabase::open(installation->databasePath(year));
        database.execute(sql);
        database.commit();
    }

    // Replaces a sample code list by rows of the test's own (TIPO, CODIGO, CHAVE, TAG).
    void writeList(const char* file, const std::vector<std::array<const char*, 4>>& rows)
    {
        // The list carries a DESCRICAO column that the tests never vary. Each row's four entries
        // go to TIPO, CODIGO, CHAVE and TAG in that order.
        DataSet list;
        list.setFields({FieldDef::string("TIPO", 30), FieldDef::string("CODIGO", 30), FieldDef::string("DESCRICAO", 255),
                        FieldDef::string("CHAVE", 30), FieldDef::string("TAG", 30)});
        list.createDataSet();
        list.beginLoad();
        for (const auto& row : rows)
            list.appendLoaded({Value(row[0]), Value(row[1]), Value("Descrição"), Value(row[2]), Value(row[3])});
        list.endLoad();
        // Overwrites the sample file of the same name in the tabdef folder. With no rows it leaves
        // an empty list, which two tests use.
        saveToFile(list, tabdef() + QLatin1String(file));
    }

    // Four health allocations of one category and one sub-function of their own, marked 'N',
    // 'S', 'X' and not at all, with appropriations 1, 10, 100 and 1000, and lists of just their
    // codes: each collector figure then tells which of them its source kept.
    void addMarkedAllocations(int year)
    {
        // A category of its own, so no fixture allocation can add to the figures the marked
        // allocations produce.
        execute(year, QStringLiteral("INSERT INTO TABCATEC (CATEC, NOME, CONTA_SIOPS) VALUES ('3.9.99.99', 'Marcas', '39999999999')"));
        // SQL literals: the quoted marks go in as text, and the last leaves EXTRA null.
        const char* const marks[] = {"'N'", "'S'", "'X'", "NULL"};
        // Fichas 901 to 904 of entity 2 under sub-function 399. Appropriations are 10^i: 'N' gets
        // 1, 'S' 10, 'X' 100, unmarked 1000. A collector figure of 101 therefore means 'N' and 'X'
        // were kept, and 1 means 'N' alone.
        for (int i = 0; i < 4; ++i)
            execute(year, QStringLiteral("INSERT INTO DESDIS (FICHA, EMPRESA, FUNCAO, SUBFUNCAO, CATEC, EXTRA, DOTACAO) "
                                         "VALUES (%1, 2, '10.399', '399', '3.9.99.99', %2, %3)")
                              .arg(901 + i)
                              .arg(QLatin1String(marks[i]))
                              .arg(std::pow(10, i)));
        // Replaces the lists with just the new codes, so each collector file holds a single line,
        // TIPO 3 written as "03".
        writeList("SIOPS_DESPESA.XML", {{"3", "39999999999", "#", "M01"}});
        writeList("SIOPS_DESPESA_SUB.XML", {{"3", "399", "#", "M02"}});
    }

    QString tabdef() const { return installation->tabdefFolder(); }
    QString output() const { return installation->outputFolder(); }
    QString dataFolder() const { return installation->dataFolder(); }
    // The file's raw bytes as a std::string, so comparisons with fileOf and packetOf are byte for
    // byte.
    std::string outputFile(const QString& name) const { return testing::fileBytes(output() + name).toStdString(); }
    std::string dataFile(const QString& name) const { return testing::fileBytes(dataFolder() + name).toStdString(); }
    // The status calls the view recorded, in order, across every run made so far in the test.
    QStringList status() const { return view.statusCalls(); }
    // The texts of the messages the installation recorded. Tests that run twice clear it in
    // between.
    QStringList messageTexts() const { return installation->messages.texts(); }

    // Only the expense branch is ticked, with revenues off. An empty empresa means the
    // consolidated run. bimestre keeps -1 for annual runs; the bimonthly tests pass 1, whose files
    // carry the "2º Bim" labels.
    void run(RunKind kind, const QString& empresa = {}, int bimestre = -1)
    {
        // The data module and the run are created once per fixture, so a second call reuses both.
        // That reuse is what the repeated run at the end of the first test depends on.
        if (!module)
            module = std::make_unique<Tdm>();
        if (!generation)
            generation = std::make_unique<GenerationRun>(kind, *module, data, view);
        GenerationOptions options;
        options.caminho = output();
        options.empresa = empresa;
        options.ibge = kIbge;
        options.versao = QStringLiteral("2.1.0");
        options.receitas = false;
        options.despesas = true;
        options.bimestre = bimestre;
        generation->run(options);
    }

    int year_;
    std::unique_ptr<testing::GenerationInstallation> installation;
    std::unique_ptr<Tdm> module;
    GenerationDataSets data;
    testing::RecordingView view;
    int passesDone = 0;
    // Declared after the module, datasets and view that its constructor takes, so it is destroyed
    // before any of them.
    std::unique_ptr<GenerationRun> generation;
};

// The annual names carry "_1302000_" between the municipality code and the kind; the bimonthly
// names further down do not.
const QString kAnnualExpenseFile = QStringLiteral("EXP_01_M3552205_1302000_Despesa_Adm_Direta.IMPT");
const QString kAnnualSubFunctionFile = QStringLiteral("EXP_05_M3552205_1302000_SubFuncao_Adm_Direta.IMPT");

TEST_F(ExpenseRun, AnnualConsolidatedRunSumsTheEntitiesOfEveryCode)
{
    // Both exercises are needed: the annual run reads the previous exercise's execution from 2013
    // and the budget from 2014.
    build({2014, 2013});
    run(RunKind::Anual);

    EXPECT_EQ(messageTexts(), QStringList{kSuccess});
    // Each pass opens with a call whose first field is 2 and closes with one whose first field is
    // 1. In these closing calls the third number equals the rows that pass puts into the packets
    // below: seven and seven for the expense exercises, six and five for the sub-functions.
    EXPECT_EQ(status(),
              (QStringList{QStringLiteral("2|Despeas da Administração Direta - Exercicio 2013|0|0"),
                           QStringLiteral("1|Despeas da Administração Direta - Exercicio 2013|7|0"),
                           QStringLiteral("2|Despeas da Administração Direta - Exercicio 2014|0|0"),
                           QStringLiteral("1|Despeas da Administração Direta - Exercicio 2014|7|0"),
                           QStringLiteral("2|Despeas da Administração Direta - Por SubFunção - Exercicio 2013|0|0"),
                           QStringLiteral("1|Despeas da Administração Direta - Por SubFunção - Exercicio 2013|6|0"),
                           QStringLiteral("2|Despeas da Administração Direta - Por SubFunção - Exercicio 2014|0|0"),
                           QStringLiteral("1|Despeas da Administração Direta - Por SubFunção - Exercicio 2014|5|0")}));
    EXPECT_EQ(passesDone, 4); // of 6: the revenue passes did not run
    EXPECT_EQ(view.maximum[int(Gauge::Todos)], 6);

    // 333903000 adds both entities; 333903900 keeps the allocation marked 'X' in the budget
    // only; 333903200 has figures in 2013 only, 344905100 in 2014 only; the allocations marked
    // 'S' or without a mark count nowhere, and the unrelated category goes to no line.
    const std::string expense = outputFile(kAnnualExpenseFile);
    // Checked on its own before the whole file, so a layout mismatch shows on a single readable
    // line. The mask turns 2070000 into "2.070.000,00"; 256500.45 further on becomes "256.500,45".
    EXPECT_EQ(expense.substr(0, expense.find('\n') + 1),
              toAnsi(QStringLiteral("01;3.3.1.90.11.00.;V0:[>2.070.000,00<]:-(Dotação Atualizada 2013);"
                                    "V1:[>2.070.000,00<]:-(Despesa Empenhada 2013);V2:[>2.025.000,00<]:-(Despesa Liquidada 2013);"
                                    "V3:[>2.025.000,00<]:-(Despesa Paga 2013);V4:[>2.400.000,00<]:-(Despesa Orçada 2014);#;E01;\r\n")));
    // Lines follow the list's order. A code with figures in only one exercise still gets a line,
    // with the other exercise written as 0,00.
    EXPECT_EQ(expense,
              fileOf({{"01", "3.3.1.90.11.00.", {"2.070.000,00", "2.070.000,00", "2.025.000,00", "2.025.000,00", "2.400.000,00"}, "#", "E01"},
                      {"01", "3.3.1.90.13.00.", {"432.000,00", "414.000,00", "405.000,00", "387.000,00", "480.000,00"}, "#", "E02"},
                      {"01", "3.3.3.50.43.00.", {"90.000,00", "90.000,00", "90.000,00", "90.000,00", "100.000,00"}, "N", "E03"},
                      {"01", "3.3.3.90.30.00.", {"477.000,00", "315.000,00", "279.000,00", "256.500,45", "500.000,00"}, "#", "E04"},
                      {"01", "3.3.3.90.32.00.", {"120.000,00", "90.000,00", "90.000,00", "81.000,00", "0,00"}, "#", "E05"},
                      {"01", "3.3.3.90.39.00.", {"999.000,00", "613.800,00", "568.800,00", "523.800,00", "1.050.000,00"}, "#", "E07"},
                      {"02", "3.4.4.90.51.00.", {"0,00", "0,00", "0,00", "0,00", "500.000,00"}, "#", "E09"},
                      {"02", "3.4.4.90.52.00.", {"180.000,00", "135.000,00", "135.000,00", "0,00", "200.000,00"}, "#", "E10"}},
                     annualLabels(2014)));

    // The second save holds the first pass's rows, those the budget completed superseded, then
    // the completed versions and the code of the budget only, with the change log.
    EXPECT_EQ(dataFile(QStringLiteral("IMPORTAR_DESPESA_SIOPS.XML")),
              packetOf(true, "1 0 4 2 0 4 3 0 4 4 0 4 5 0 4 6 0 4 7 0 4 8 1 8 9 2 8 10 3 8 11 4 8 12 6 8 13 0 4 14 7 8",
                       {{5, R"(TIPO="1" CODIGO="331901100" CATEC="331901100" VALOR1="2070000" VALOR2="2070000" VALOR3="2025000" VALOR4="2025000" CHAVE="#" TAG="E01")"},
                        {5, R"(TIPO="1" CODIGO="331901300" CATEC="331901300" VALOR1="432000" VALOR2="414000" VALOR3="405000" VALOR4="387000" CHAVE="#" TAG="E02")"},
                        {5, R"(TIPO="1" CODIGO="333504300" CATEC="333504300" VALOR1="90000" VALOR2="90000" VALOR3="90000" VALOR4="90000" CHAVE="N" TAG="E03")"},
                        {5, R"(TIPO="1" CODIGO="333903000" CATEC="333903000" VALOR1="477000" VALOR2="315000" VALOR3="279000" VALOR4="256500.45" CHAVE="#" TAG="E04")"},
                        {4, R"(TIPO="1" CODIGO="333903200" CATEC="333903200" VALOR1="120000" VALOR2="90000" VALOR3="90000" VALOR4="81000" CHAVE="#" TAG="E05")"},
                        {5, R"(TIPO="1" CODIGO="333903900" CATEC="333903900" VALOR1="999000" VALOR2="613800" VALOR3="568800" VALOR4="523800" CHAVE="#" TAG="E07")"},
                        {5, R"(TIPO="2" CODIGO="344905200" CATEC="344905200" VALOR1="180000" VALOR2="135000" VALOR3="135000" VALOR4="0" CHAVE="#" TAG="E10")"},
                        {12, R"(TIPO="1" CODIGO="331901100" CATEC="331901100" VALOR1="2070000" VALOR2="2070000" VALOR3="2025000" VALOR4="2025000" VALOR5="2400000" CHAVE="#" TAG="E01")"},
                        {12, R"(TIPO="1" CODIGO="331901300" CATEC="331901300" VALOR1="432000" VALOR2="414000" VALOR3="405000" VALOR4="387000" VALOR5="480000" CHAVE="#" TAG="E02")"},
                        {12, R"(TIPO="1" CODIGO="333504300" CATEC="333504300" VALOR1="90000" VALOR2="90000" VALOR3="90000" VALOR4="90000" VALOR5="100000" CHAVE="N" TAG="E03")"},
                        {12, R"(TIPO="1" CODIGO="333903000" CATEC="333903000" VALOR1="477000" VALOR2="315000" VALOR3="279000" VALOR4="256500.45" VALOR5="500000" CHAVE="#" TAG="E04")"},
                        {12, R"(TIPO="1" CODIGO="333903900" CATEC="333903900" VALOR1="999000" VALOR2="613800" VALOR3="568800" VALOR4="523800" VALOR5="1050000" CHAVE="#" TAG="E07")"},
                        {4, R"(TIPO="2" CODIGO="344905100" CATEC="344905100" VALOR5="500000" CHAVE="#" TAG="E09")"},
                        {12, R"(TIPO="2" CODIGO="344905200" CATEC="344905200" VALOR1="180000" VALOR2="135000" VALOR3="135000" VALOR4="0" VALOR5="200000" CHAVE="#" TAG="E10")"}}));

    // Sub-functions: every health allocation counts, related or not (302 holds the unrelated
    // category 3.3.90.36); the allocation marked 'X' counts in both exercises (304); 122 is not
    // in the list; 306 exists in 2013 only.
    EXPECT_EQ(outputFile(kAnnualSubFunctionFile),
              fileOf({{"01", "301", {"3.024.000,00", "2.853.000,00", "2.763.000,00", "2.592.000,00", "3.430.000,00"}, "#", "S01"},
                      {"01", "302", {"981.000,00", "577.800,00", "532.800,00", "487.800,00", "990.000,00"}, "#", "S02"},
                      {"01", "303", {"135.000,00", "81.000,00", "81.000,00", "76.500,45", "150.000,00"}, "#", "S03"},
                      {"01", "304", {"40.500,00", "18.000,00", "18.000,00", "18.000,00", "40.000,00"}, "#", "S04"},
                      {"01", "305", {"90.000,00", "90.000,00", "90.000,00", "90.000,00", "600.000,00"}, "#", "S05"},
                      {"01", "306", {"120.000,00", "90.000,00", "90.000,00", "81.000,00", "0,00"}, "#", "S06"}},
                     annualLabels(2014)));
    // The sub-function packet has no CATEC column, hence packetOf(false, …). Its 2013 rows are
    // saved before the completed ones, like the expense packet.
    EXPECT_EQ(dataFile(QStringLiteral("IMPORTAR_DESPESA_SUB_SIOPS.XML")),
              packetOf(false, "1 0 4 2 0 4 3 0 4 4 0 4 5 0 4 6 0 4 7 1 8 8 2 8 9 3 8 10 4 8 11 5 8",
                       {{5, R"(TIPO="1" CODIGO="301" VALOR1="3024000" VALOR2="2853000" VALOR3="2763000" VALOR4="2592000" CHAVE="#" TAG="S01")"},
                        {5, R"(TIPO="1" CODIGO="302" VALOR1="981000" VALOR2="577800" VALOR3="532800" VALOR4="487800" CHAVE="#" TAG="S02")"},
                        {5, R"(TIPO="1" CODIGO="303" VALOR1="135000" VALOR2="81000" VALOR3="81000" VALOR4="76500.45" CHAVE="#" TAG="S03")"},
                        {5, R"(TIPO="1" CODIGO="304" VALOR1="40500" VALOR2="18000" VALOR3="18000" VALOR4="18000" CHAVE="#" TAG="S04")"},
                        {5, R"(TIPO="1" CODIGO="305" VALOR1="90000" VALOR2="90000" VALOR3="90000" VALOR4="90000" CHAVE="#" TAG="S05")"},
                        {4, R"(TIPO="1" CODIGO="306" VALOR1="120000" VALOR2="90000" VALOR3="90000" VALOR4="81000" CHAVE="#" TAG="S06")"},
                        {12, R"(TIPO="1" CODIGO="301" VALOR1="3024000" VALOR2="2853000" VALOR3="2763000" VALOR4="2592000" VALOR5="3430000" CHAVE="#" TAG="S01")"},
                        {12, R"(TIPO="1" CODIGO="302" VALOR1="981000" VALOR2="577800" VALOR3="532800" VALOR4="487800" VALOR5="990000" CHAVE="#" TAG="S02")"},
                        {12, R"(TIPO="1" CODIGO="303" VALOR1="135000" VALOR2="81000" VALOR3="81000" VALOR4="76500.45" VALOR5="150000" CHAVE="#" TAG="S03")"},
                        {12, R"(TIPO="1" CODIGO="304" VALOR1="40500" VALOR2="18000" VALOR3="18000" VALOR4="18000" VALOR5="40000" CHAVE="#" TAG="S04")"},
                        {12, R"(TIPO="1" CODIGO="305" VALOR1="90000" VALOR2="90000" VALOR3="90000" VALOR4="90000" VALOR5="600000" CHAVE="#" TAG="S05")"}}));
    // Only "Exportar Despesas" was ticked: no revenue file.
    EXPECT_FALSE(QFile::exists(output() + QStringLiteral("EXP_03_M3552205_1302000_Receita_Adm_Direta.IMPT")));

    // A second run in the same window, whose datasets kept the first run's rows and order,
    // writes the same bytes again.
    const std::string packet = dataFile(QStringLiteral("IMPORTAR_DESPESA_SIOPS.XML"));
    // Read before the second run so the comparison after it shows whether reusing the run and its
    // datasets changes anything.
    const std::string subFunctions = outputFile(kAnnualSubFunctionFile);
    run(RunKind::Anual);
    EXPECT_EQ(outputFile(kAnnualExpenseFile), expense);
    EXPECT_EQ(dataFile(QStringLiteral("IMPORTAR_DESPESA_SIOPS.XML")), packet);
    EXPECT_EQ(outputFile(kAnnualSubFunctionFile), subFunctions);
}

TEST_F(ExpenseRun, AnnualRunForOneEntityKeepsThatEntitysFigures)
{
    build({2014, 2013});
    // The entity number is padded with spaces, yet the expected figures are entity 1's alone:
    // 45.000,00 for 3.3.3.90.30.00. against 477.000,00 consolidated.
    run(RunKind::Anual, QStringLiteral(" 1 "));

    EXPECT_EQ(outputFile(kAnnualExpenseFile),
              fileOf({{"01", "3.3.3.90.30.00.", {"45.000,00", "36.000,00", "36.000,00", "36.000,00", "50.000,00"}, "#", "E04"},
                      {"02", "3.4.4.90.52.00.", {"180.000,00", "135.000,00", "135.000,00", "0,00", "200.000,00"}, "#", "E10"}},
                     annualLabels(2014)));
    EXPECT_EQ(outputFile(kAnnualSubFunctionFile),
              fileOf({{"01", "301", {"225.000,00", "171.000,00", "171.000,00", "36.000,00", "250.000,00"}, "#", "S01"}},
                     annualLabels(2014)));
}

TEST_F(ExpenseRun, AnEntityWithoutHealthExpenseWritesNoFileAndLeavesAnEarlierOneAlone)
{
    build({2014, 2013});
    // A file left by an earlier run, which the expectations below require to survive untouched.
    QFile old(output() + kAnnualExpenseFile);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier run");
    old.close();

    // Entity 3 has no health allocations in the fixtures, so every pass finds nothing.
    run(RunKind::Anual, QStringLiteral("3"));

    // All four passes close with a status whose first field is 3 and whose last two numbers are
    // both 0.
    EXPECT_EQ(status().filter(QRegularExpression(QStringLiteral("^3\\|.*\\|0\\|0$"))).size(), 4);
    EXPECT_EQ(outputFile(kAnnualExpenseFile), "earlier run");
    EXPECT_FALSE(QFile::exists(output() + kAnnualSubFunctionFile));
    // The packet is still saved, with no rows and no change log, even though no collector file is
    // written.
    EXPECT_EQ(dataFile(QStringLiteral("IMPORTAR_DESPESA_SIOPS.XML")), packetOf(true, "", {}));
    EXPECT_EQ(messageTexts(), QStringList{kSuccess});
}

// A list code that stands twice gives one expense line but two sub-function lines; a code of
// ten characters keeps both exercises on one line, found again by its whole code.
TEST_F(ExpenseRun, RepeatedAndLongCodesOfTheLists)
{
    build({2014, 2013});
    // A ten-character SIOPS account, applied to both exercises so the two sets of figures meet on
    // one code.
    for (const int year : {2013, 2014})
        execute(year, QStringLiteral("UPDATE TABCATEC SET CONTA_SIOPS = '3339039001' WHERE CATEC = '3.3.90.39'"));
    // Each code is listed twice with different tags. In the expected file only the first tag of
    // each code appears.
    writeList("SIOPS_DESPESA.XML", {{"1", "333903000", "#", "E04"},
                                    {"1", "333903000", "#", "E04B"},
                                    {"1", "3339039001", "#", "E11"},
                                    {"1", "3339039001", "#", "E11B"}});
    writeList("SIOPS_DESPESA_SUB.XML", {{"1", "301", "#", "S01"}, {"1", "301", "#", "S01B"}, {"1", "306", "#", "S06"}});
    run(RunKind::Anual);

    // The ten-character code is written "3.3.3.90.39.00.1", and its figures are the same as
    // "3.3.3.90.39.00." had with the sample list.
    EXPECT_EQ(outputFile(kAnnualExpenseFile),
              fileOf({{"01", "3.3.3.90.30.00.", {"477.000,00", "315.000,00", "279.000,00", "256.500,45", "500.000,00"}, "#", "E04"},
                      {"01", "3.3.3.90.39.00.1", {"999.000,00", "613.800,00", "568.800,00", "523.800,00", "1.050.000,00"}, "#", "E11"}},
                     annualLabels(2014)));
    // The packet keeps the long code as CODIGO and the nine-digit form as CATEC. Each code's
    // completed row is saved twice, once with state 13 and once with 12.
    EXPECT_EQ(dataFile(QStringLiteral("IMPORTAR_DESPESA_SIOPS.XML")),
              packetOf(true, "1 0 4 2 0 4 3 1 8 4 3 8 5 2 8 6 5 8",
                       {{5, R"(TIPO="1" CODIGO="333903000" CATEC="333903000" VALOR1="477000" VALOR2="315000" VALOR3="279000" VALOR4="256500.45" CHAVE="#" TAG="E04")"},
                        {5, R"(TIPO="1" CODIGO="3339039001" CATEC="333903900" VALOR1="999000" VALOR2="613800" VALOR3="568800" VALOR4="523800" CHAVE="#" TAG="E11")"},
                        {13, R"(TIPO="1" CODIGO="333903000" CATEC="333903000" VALOR1="477000" VALOR2="315000" VALOR3="279000" VALOR4="256500.45" VALOR5="500000" CHAVE="#" TAG="E04")"},
                        {12, R"(TIPO="1" CODIGO="333903000" CATEC="333903000" VALOR1="477000" VALOR2="315000" VALOR3="279000" VALOR4="256500.45" VALOR5="500000" CHAVE="#" TAG="E04")"},
                        {13, R"(TIPO="1" CODIGO="3339039001" CATEC="333903900" VALOR1="999000" VALOR2="613800" VALOR3="568800" VALOR4="523800" VALOR5="1050000" CHAVE="#" TAG="E11")"},
                        {12, R"(TIPO="1" CODIGO="3339039001" CATEC="333903900" VALOR1="999000" VALOR2="613800" VALOR3="568800" VALOR4="523800" VALOR5="1050000" CHAVE="#" TAG="E11")"}}));
    // The 2014 expense pass closes with 4, the count of its completed rows in the packet.
    EXPECT_EQ(status().at(3), QStringLiteral("1|Despeas da Administração Direta - Exercicio 2014|4|0"));

    // Both entries of 301 get the previous exercise's figures, but only the first gets the budget;
    // S01B has 0,00 there.
    EXPECT_EQ(outputFile(kAnnualSubFunctionFile),
              fileOf({{"01", "301", {"3.024.000,00", "2.853.000,00", "2.763.000,00", "2.592.000,00", "3.430.000,00"}, "#", "S01"},
                      {"01", "301", {"3.024.000,00", "2.853.000,00", "2.763.000,00", "2.592.000,00", "0,00"}, "#", "S01B"},
                      {"01", "306", {"120.000,00", "90.000,00", "90.000,00", "81.000,00", "0,00"}, "#", "S06"}},
                     annualLabels(2014)));
    // The 2014 sub-function pass reports 2, although three lines are written.
    EXPECT_EQ(status().at(7), QStringLiteral("1|Despeas da Administração Direta - Por SubFunção - Exercicio 2014|2|0"));
}

// The previous exercise's expense source keeps only 'N'; the current exercise's and both annual
// sub-function sources keep everything but 'S'; no source keeps an allocation without a mark.
TEST_F(ExpenseRun, EachAnnualSourceKeepsTheAllocationMarksItIsMeantTo)
{
    // The marked allocations go into both exercises, so previous-exercise and current-exercise
    // figures can be read apart.
    build({2014, 2013});
    for (const int year : {2013, 2014})
        addMarkedAllocations(year);
    run(RunKind::Anual);

    // Previous execution 1,00 means only 'N' was kept. A budget of 101,00 means 'N' and 'X' were
    // kept.
    EXPECT_EQ(outputFile(kAnnualExpenseFile),
              fileOf({{"03", "3.9.9.99.99.99.99", {"1,00", "0,00", "0,00", "0,00", "101,00"}, "#", "M01"}}, annualLabels(2014)));
    // Both sub-function figures are 101,00: 'N' plus 'X' in both exercises.
    EXPECT_EQ(outputFile(kAnnualSubFunctionFile),
              fileOf({{"03", "399", {"101,00", "0,00", "0,00", "0,00", "101,00"}, "#", "M02"}}, annualLabels(2014)));
}

TEST_F(ExpenseRun, AnEmptySubFunctionListEndsTheRunWithSuccessAndAMissingOneWithoutIt)
{
    build({2014, 2013});
    // An empty but present list: the sub-function passes are skipped and the run still reports
    // success.
    writeList("SIOPS_DESPESA_SUB.XML", {});
    run(RunKind::Anual);
    // Four status calls are two expense passes with an opening and a closing call each.
    EXPECT_EQ(status().size(), 4); // the expense passes only
    EXPECT_TRUE(QFile::exists(output() + kAnnualExpenseFile));
    EXPECT_FALSE(QFile::exists(output() + kAnnualSubFunctionFile));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("IMPORTAR_DESPESA_SUB_SIOPS.XML")));
    EXPECT_EQ(messageTexts(), QStringList{kSuccess});

    // Clears what the first run recorded, so the checks after the second run see only its own
    // calls and messages.
    installation->messages.clear();
    view.calls.clear();
    // With the file gone, the second run reports the missing parameter file instead of success,
    // after the same four expense calls.
    QFile::remove(tabdef() + QStringLiteral("SIOPS_DESPESA_SUB.XML"));
    run(RunKind::Anual);
    EXPECT_EQ(status().size(), 4);
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("Arquivo de Parametro Não Encontrado!\r\n"
                                                           "Faça uma Atualização do Módulo \"Arquivos Auxiliares (Tabdef)\"")});
}

TEST_F(ExpenseRun, AnEmptyExpenseListStillLeadsToTheSubFunctions)
{
    build({2014, 2013});
    // With an empty expense list the run still goes on to the sub-function passes.
    writeList("SIOPS_DESPESA.XML", {});
    run(RunKind::Anual);
    EXPECT_EQ(status().size(), 4); // the sub-function passes only
    EXPECT_FALSE(QFile::exists(output() + kAnnualExpenseFile));
    EXPECT_TRUE(QFile::exists(output() + kAnnualSubFunctionFile));
    EXPECT_EQ(messageTexts(), QStringList{kSuccess});
}

TEST_F(ExpenseRun, WithoutThePreviousExercisesDatabaseTheRunEndsAtTheFirstExpensePass)
{
    // Only the current exercise's database exists.
    build({2014});
    // The run is expected to throw. Reaching the FAIL line means it carried on without 2013.
    try {
        run(RunKind::Anual);
        FAIL() << "the run went on without the previous exercise";
    } catch (const Error& error) {
        // An ordinary error, not the silent abort that the application would swallow.
        EXPECT_EQ(dynamic_cast<const Abort*>(&error), nullptr);
        // What the application's general error report does with an error no one caught.
        reportUnhandledError(error.text(), QStringLiteral("Gerador de Arquivos - SIOPS"));
    }
    // The missing-database warning comes first, then the text of the general error report.
    EXPECT_EQ(messageTexts(), (QStringList{kMissingPrevious, QStringLiteral("Operation aborted.")}));
    EXPECT_EQ(installation->messages.shown().back().caption, QStringLiteral("Gerador de Arquivos - SIOPS"));
    // Only the opening call of the 2013 expense pass was made before the run stopped.
    EXPECT_EQ(status(), QStringList{QStringLiteral("2|Despeas da Administração Direta - Exercicio 2013|0|0")});
    // The expense packet is still saved, empty, and no collector file is written.
    EXPECT_EQ(dataFile(QStringLiteral("IMPORTAR_DESPESA_SIOPS.XML")), packetOf(true, "", {}));
    EXPECT_FALSE(QFile::exists(output() + kAnnualExpenseFile));
    EXPECT_FALSE(QFile::exists(output() + kAnnualSubFunctionFile));
    // The run no longer counts as running once the error has left it.
    EXPECT_FALSE(generation->running());
}

// The bimonthly run of 2016 (the even year's figures) up to the end of April.
class BimonthlyExpenseRun : public ExpenseRun {
protected:
    // Uses the 2016 databases, whose figures the bimonthly expectations are built from.
    BimonthlyExpenseRun() : ExpenseRun(2016) {}
};

// The bimonthly names join the municipality code directly to the kind.
const QString kBimonthlyExpenseFile = QStringLiteral("EXP_01_M3552205Despesa_Adm_Direta.IMPT");
const QString kBimonthlySubFunctionFile = QStringLiteral("EXP_05_M3552205SubFuncao_Adm_Direta.IMPT");

TEST_F(BimonthlyExpenseRun, ConsolidatedFiguresComeSummedByTheServer)
{
    build({2016});
    // Consolidated, for bimester 1, whose labels read "2º Bim".
    run(RunKind::Bimestral, QString(), 1);

    EXPECT_EQ(messageTexts(), QStringList{kSuccess});
    EXPECT_EQ(status(),
              (QStringList{QStringLiteral("2|Despeas da Administração Direta - Bimestral - Exercicio 2016|0|0"),
                           QStringLiteral("1|Despeas da Administração Direta - Bimestral - Exercicio 2016|7|0"),
                           QStringLiteral("2|Despeas da Administração Direta - Por SubFunção - Bimestral - Exercicio 2016|0|0"),
                           QStringLiteral("1|Despeas da Administração Direta - Por SubFunção - Bimestral - Exercicio 2016|4|0")}));
    // Shared by both collector files of this run.
    const QStringList labels = bimonthlyLabels(2016, QStringLiteral("2º Bim"));
    // Only allocations marked 'N' count: 333903900 leaves out the one marked 'X'.
    EXPECT_EQ(outputFile(kBimonthlyExpenseFile),
              fileOf({{"01", "3.3.1.90.11.00.", {"2.400.000,00", "2.300.000,00", "1.150.000,00", "1.150.000,00"}, "#", "E01"},
                      {"01", "3.3.1.90.13.00.", {"480.000,00", "460.000,00", "230.000,00", "230.000,00"}, "#", "E02"},
                      {"01", "3.3.3.50.43.00.", {"100.000,00", "0,00", "0,00", "0,00"}, "N", "E03"},
                      {"01", "3.3.3.90.30.00.", {"550.000,00", "250.000,00", "160.000,00", "160.000,00"}, "#", "E04"},
                      {"01", "3.3.3.90.39.00.", {"1.010.000,00", "600.000,00", "300.000,00", "300.000,00"}, "#", "E07"},
                      {"02", "3.4.4.90.51.00.", {"500.000,00", "0,00", "0,00", "0,00"}, "#", "E09"},
                      {"02", "3.4.4.90.52.00.", {"200.000,00", "0,00", "0,00", "0,00"}, "#", "E10"}},
                     labels));
    // A single pass writes the bimonthly packet, so it holds one set of rows and has no second,
    // completed set as in the annual packets.
    EXPECT_EQ(dataFile(QStringLiteral("IMPORTAR_DESPESA_SIOPS_BIM.XML")),
              packetOf(true, "1 0 4 2 0 4 3 0 4 4 0 4 5 0 4 6 0 4 7 0 4",
                       {{4, R"(TIPO="1" CODIGO="331901100" CATEC="331901100" VALOR1="2400000" VALOR2="2300000" VALOR3="1150000" VALOR4="1150000" CHAVE="#" TAG="E01")"},
                        {4, R"(TIPO="1" CODIGO="331901300" CATEC="331901300" VALOR1="480000" VALOR2="460000" VALOR3="230000" VALOR4="230000" CHAVE="#" TAG="E02")"},
                        {4, R"(TIPO="1" CODIGO="333504300" CATEC="333504300" VALOR1="100000" VALOR2="0" VALOR3="0" VALOR4="0" CHAVE="N" TAG="E03")"},
                        {4, R"(TIPO="1" CODIGO="333903000" CATEC="333903000" VALOR1="550000" VALOR2="250000" VALOR3="160000" VALOR4="160000" CHAVE="#" TAG="E04")"},
                        {4, R"(TIPO="1" CODIGO="333903900" CATEC="333903900" VALOR1="1010000" VALOR2="600000" VALOR3="300000" VALOR4="300000" CHAVE="#" TAG="E07")"},
                        {4, R"(TIPO="2" CODIGO="344905100" CATEC="344905100" VALOR1="500000" VALOR2="0" VALOR3="0" VALOR4="0" CHAVE="#" TAG="E09")"},
                        {4, R"(TIPO="2" CODIGO="344905200" CATEC="344905200" VALOR1="200000" VALOR2="0" VALOR3="0" VALOR4="0" CHAVE="#" TAG="E10")"}}));
    // 304 has only the allocation marked 'X', which the bimonthly figures leave out.
    EXPECT_EQ(outputFile(kBimonthlySubFunctionFile),
              fileOf({{"01", "301", {"3.480.000,00", "2.920.000,00", "1.540.000,00", "1.540.000,00"}, "#", "S01"},
                      {"01", "302", {"990.000,00", "600.000,00", "300.000,00", "300.000,00"}, "#", "S02"},
                      {"01", "303", {"150.000,00", "90.000,00", "0,00", "0,00"}, "#", "S03"},
                      {"01", "305", {"600.000,00", "0,00", "0,00", "0,00"}, "#", "S05"}},
                     labels));
    // Four sub-function rows, matching the closing status count of 4 above.
    EXPECT_EQ(dataFile(QStringLiteral("IMPORTAR_DESPESA_SUB_SIOPS_BIM.XML")),
              packetOf(false, "1 0 4 2 0 4 3 0 4 4 0 4",
                       {{4, R"(TIPO="1" CODIGO="301" VALOR1="3480000" VALOR2="2920000" VALOR3="1540000" VALOR4="1540000" CHAVE="#" TAG="S01")"},
                        {4, R"(TIPO="1" CODIGO="302" VALOR1="990000" VALOR2="600000" VALOR3="300000" VALOR4="300000" CHAVE="#" TAG="S02")"},
                        {4, R"(TIPO="1" CODIGO="303" VALOR1="150000" VALOR2="90000" VALOR3="0" VALOR4="0" CHAVE="#" TAG="S03")"},
                        {4, R"(TIPO="1" CODIGO="305" VALOR1="600000" VALOR2="0" VALOR3="0" VALOR4="0" CHAVE="#" TAG="S05")"}}));
}

TEST_F(BimonthlyExpenseRun, OneEntitysFiguresThroughThePerEntityText)
{
    build({2016});
    // Entity "1" unpadded, unlike the annual one-entity test.
    run(RunKind::Bimestral, QStringLiteral("1"), 1);

    const QStringList labels = bimonthlyLabels(2016, QStringLiteral("2º Bim"));
    EXPECT_EQ(outputFile(kBimonthlyExpenseFile),
              fileOf({{"01", "3.3.3.90.30.00.", {"50.000,00", "40.000,00", "40.000,00", "40.000,00"}, "#", "E04"},
                      {"02", "3.4.4.90.52.00.", {"200.000,00", "0,00", "0,00", "0,00"}, "#", "E10"}},
                     labels));
    EXPECT_EQ(outputFile(kBimonthlySubFunctionFile),
              fileOf({{"01", "301", {"250.000,00", "40.000,00", "40.000,00", "40.000,00"}, "#", "S01"}}, labels));
    // The per-entity text groups by entity and SIOPS account. It keeps only allocations marked 'N'
    // under functions starting with 10, within the dates the query binds.
    EXPECT_EQ(module->cdsDESPESA_BIM.commandText(), QStringLiteral(
        "SELECT   D.EMPRESA,   C.CONTA_SIOPS AS CATEC,   SUM((A.DOTAC)+(A.ALTDO)) AS PREV_ATUAL,   SUM(A.EMPATUAL) AS EMPENHADO,   "
        "SUM(A.LIQATUAL) AS LIQUIDADO,   SUM(A.PAGOATUAL) AS PAGO from DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A INNER JOIN DESDIS AS D "
        "ON D.FICHA=A.FICHA INNER JOIN TABCATEC AS C ON C.CATEC = A.CATEC WHERE     (D.EXTRA = 'N') AND (D.FUNCAO LIKE '10%') GROUP BY 1,2"));
}

// The bimonthly texts keep only allocations marked 'N', by SIOPS code and by sub-function.
TEST_F(BimonthlyExpenseRun, TheBimonthlySourcesKeepOnlyAllocationsMarkedN)
{
    build({2016});
    // Only the 2016 database exists here, so a single exercise receives the marked allocations.
    addMarkedAllocations(2016);
    run(RunKind::Bimestral, QString(), 1);

    const QStringList labels = bimonthlyLabels(2016, QStringLiteral("2º Bim"));
    // 1,00 is the appropriation of the 'N' allocation alone. 'S', 'X' and unmarked add nothing
    // here.
    EXPECT_EQ(outputFile(kBimonthlyExpenseFile),
              fileOf({{"03", "3.9.9.99.99.99.99", {"1,00", "0,00", "0,00", "0,00"}, "#", "M01"}}, labels));
    // By sub-function too, only the 'N' allocation's 1,00 is kept.
    EXPECT_EQ(outputFile(kBimonthlySubFunctionFile), fileOf({{"03", "399", {"1,00", "0,00", "0,00", "0,00"}, "#", "M02"}}, labels));
}

} // namespace
} // namespace siops
