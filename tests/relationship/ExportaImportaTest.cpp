/*
 * Checks how relationships are exported to a file and imported back into a page. The page is built
 * in memory with the Pages helpers, or comes from fixture year databases in the last test. Every
 * Relationships test works inside its own temporary folder. It either writes a two-column file
 * with writeFile or produces one with exportRelationships, then calls import(), which runs
 * importRelationships with a callback that counts each wait the import asks for. The scoped
 * scripted messages record every message text, so a test can compare the whole sequence of dialogs
 * an export or import showed.
 */
#include "relationship/logic/ExportaImporta.h"

#include "Pages.h"
#include "builder/FixtureDatabase.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"
#include "core/db/ProductLogin.h"
#include "core/db/SqlDataSet.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace siops;
using namespace siops::testing;

namespace {

// One exportFileName case: the name the user chose and the name the export is expected to write.
struct NameCase {
    const char* chosen;
    const char* written;
};

// Printed as its names, not as the bytes of its pointers, which differ from run to run.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.chosen << " -> " << c.written;
}

class ExportFileName : public ::testing::TestWithParam<NameCase> {};

// Runs once for each NameCase given to INSTANTIATE_TEST_SUITE_P below.
TEST_P(ExportFileName, AppendsXmlWhenTheFilesOwnNameLacksIt)
{
    EXPECT_EQ(exportFileName(QString::fromUtf8(GetParam().chosen)), QString::fromUtf8(GetParam().written));
}

// Traced: "relacao" gains ".xml", while ".XML" and ".Xml" are kept, so case is not compared.
// "/dados/relacoes.xml/relacao" still gains it, so a folder's name does not count.
// "relacao.xml.antigo" is kept as it is, and "relacaoxml", with no dot, gains the extension.
INSTANTIATE_TEST_SUITE_P(Names, ExportFileName,
                         ::testing::Values(NameCase{"relacao", "relacao.xml"}, NameCase{"relacao.XML", "relacao.XML"},
                                           NameCase{"relacao.Xml", "relacao.Xml"},
                                           NameCase{"relacao.xml", "relacao.xml"},
                                           NameCase{"/dados/relacoes.xml/relacao", "/dados/relacoes.xml/relacao.xml"},
                                           NameCase{"/dados/relacao.xml.antigo", "/dados/relacao.xml.antigo"},
                                           NameCase{"/dados/relacaoxml", "/dados/relacaoxml.xml"}));

// Writes a file laid out as an export writes it: CONTA_SIOPS and CODIGO, each 30 wide, with one
// posted row per pair. A nullopt first value becomes no value rather than an empty string, so the
// tests can feed the import both kinds.
void writeFile(const QString& path, const std::vector<std::pair<std::optional<std::string>, std::string>>& rows)
{
    DataSet packet;
    packet.setFields({FieldDef::string("CONTA_SIOPS", 30), FieldDef::string("CODIGO", 30)});
    packet.createDataSet();
    for (const auto& [siops, codigo] : rows) {
        packet.append();
        packet.setValue("CONTA_SIOPS", siops ? Value(*siops) : Value());
        packet.setString("CODIGO", codigo);
        packet.post();
    }
    saveToFile(packet, path);
}

class Relationships : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // dir is declared before file, so its path exists when file is initialised.
    QString file = dir.path() + QStringLiteral("/relacao.xml");
    // cdsDADOS is passed to every export and import call and is never filled or read by the tests
    // themselves.
    DataSet page, cdsDADOS;
    ScopedScriptedMessages messages;
    // Counts the calls to the wait callback; an import that finds nothing must leave it at 0.
    int waits = 0;

    void import(RelacionarTipo tipo)
    {
        // Stands in for the wait the import shows: the callback counts the call and runs the work
        // at once, so the import has finished when import() returns.
        importRelationships(page, tipo, cdsDADOS, file, [this](const std::function<void()>& work) {
            ++waits;
            work();
        });
    }
};

TEST_F(Relationships, ExportWritesEveryRelatedAccountAsAnInsertedRow)
{
    // Two of the four rows have a SIOPS code, both under 1112. The 1113 row (no value) and the
    // 1325 row (empty string) are expected to be left out of the file.
    fillRevenuePage(
        page, {{"1112", "41112020000", 1}, {"1113", std::nullopt, 2}, {"1112", "41112043100", 3}, {"1325", "", 4}});
    // The current row is moved away from the first so the test can check that the export ends back
    // on record 1.
    page.setRecNo(3);
    exportRelationships(page, RelacionarTipo::Receita, cdsDADOS, file);

    DataSet written;
    loadFromFile(written, file);
    ASSERT_EQ(written.fieldCount(), 2);
    EXPECT_EQ(written.fields()[0].name, "CONTA_SIOPS");
    EXPECT_EQ(written.fields()[0].width, 30);
    EXPECT_EQ(written.fields()[1].name, "CODIGO");
    EXPECT_EQ(written.fields()[1].width, 30);
    ASSERT_EQ(written.recordCount(), 2);
    // A changeCount of 2 together with the Inserted state checked below means the rows are stored
    // as pending inserts, not as loaded data.
    EXPECT_EQ(written.changeCount(), 2);
    for (int record = 1; record <= written.storedCount(); ++record)
        EXPECT_EQ(written.storedRow(record).state, row_state::Inserted);
    // The loaded file sits on its first row, and that row's CODIGO holds the page's account code
    // 1112, so the account code travels in CODIGO and the related code in CONTA_SIOPS.
    EXPECT_EQ(written.asString("CODIGO"), "1112");
    EXPECT_EQ(page.recNo(), 1);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Exportado Com Sucesso!")});
}

TEST_F(Relationships, APageWithoutRelatedAccountsExportsAFileThatImportsNothing)
{
    // The only category has no SIOPS code, so the export writes a file with no rows.
    fillExpensePage(page, {{"3.3.90.30", std::nullopt}});
    QFile::remove(file);
    writeFile(file, {{"999", "OLD"}}); // replaced without a question
    exportRelationships(page, RelacionarTipo::Despesa, cdsDADOS, file);
    import(RelacionarTipo::Despesa);
    // Only these two texts appear: no question is asked before the old file is replaced, and an
    // empty file ends the import before any wait or change.
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Exportado Com Sucesso!"),
                           QStringLiteral("Nenhuma Conta Encontrada para Relacionamento no Arquivo!")}));
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(page.changeCount(), 0);
}

TEST_F(Relationships, RevenueImportOverwritesTheFirstAccountWithExactlyTheCode)
{
    fillRevenuePage(page, {{"1112", "41000000000", 1},
                           {"1112", std::nullopt, 2},
                           {"11120400", std::nullopt, 3},
                           {"1113", std::nullopt, 4},
                           {"11'3", std::nullopt, 5}});
    // Traced: 1112 is written only to the row with FICHA 1, replacing 41000000000, and the row
    // with FICHA 2 stays null. 11120400 is untouched, so codes match exactly and not by prefix.
    // Both 1113 rows carry no value or an empty one and are skipped. 11'3 matches itself despite
    // the quote, and 9999 has no row on the page.
    writeFile(file, {{"41112020000", "1112"},
                     {"4999", "1112"},
                     {std::nullopt, "1113"},
                     {"", "1113"},
                     {"41113050100", "11'3"},
                     {"4", "9999"}});
    import(RelacionarTipo::Receita);
    EXPECT_EQ(siopsOf(page, "CODRE", "1112", 1), "4999"); // the later row for the same code wins
    EXPECT_EQ(siopsOf(page, "CODRE", "1112", 2), "<null>");
    EXPECT_EQ(siopsOf(page, "CODRE", "11120400"), "<null>");
    EXPECT_EQ(siopsOf(page, "CODRE", "1113"), "<null>");
    EXPECT_EQ(siopsOf(page, "CODRE", "11'3"), "41113050100");
    EXPECT_EQ(page.recNo(), 1);
    // One wait covers the whole import, however many rows it changes.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Arquivo Importado Com Sucesso!")});
}

TEST_F(Relationships, ExpenseImportFillsOnlyUnrelatedCategoriesUnderTheCode)
{
    fillExpensePage(page, {{"3.3.90.39", std::nullopt},
                           {"3.3.90.30", "333903000"},
                           {"3.3.91.30", std::nullopt},
                           {"3.3.9_.30", std::nullopt},
                           {"3.1.90.11", std::nullopt},
                           {"3.3'90", std::nullopt}});
    writeFile(file, {{"333900000", "3.3.90"}, {"333903900", "3.3.90.39"}, {"4", "3.3.9_"}, {"5", "3.3'9"}});
    import(RelacionarTipo::Despesa);
    EXPECT_EQ(siopsCodes(page), (std::vector<std::string>{"333900000", "333903000", "<null>", "4", "<null>", "5"}));
    // The expense page has no index before the import and is expected to have none after it, so
    // its rows stay in the order they were loaded.
    EXPECT_EQ(page.indexFieldNames(), "");
}

TEST_F(Relationships, AFileWhoseRowsHaveNoCodeChangesNothingAndStillSucceeds)
{
    fillExpensePage(page, {{"3.3.90.39", std::nullopt}});
    // Unlike the empty file above, this file has rows. Because they exist, the import reports
    // success even though both first values are empty or null and nothing changes.
    writeFile(file, {{"", "3.3.90"}, {std::nullopt, "3"}});
    import(RelacionarTipo::Despesa);
    EXPECT_EQ(page.changeCount(), 0);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Arquivo Importado Com Sucesso!")});
}

TEST_F(Relationships, AFileWithoutTheTwoFieldsEndsTheImportWithTheError)
{
    fillExpensePage(page, {{"3.3.90.39", std::nullopt}});
    DataSet other;
    other.setFields({FieldDef::string("CODIGO", 30)});
    other.createDataSet();
    other.append();
    other.setString("CODIGO", "3");
    other.post();
    saveToFile(other, file);
    // A file without CONTA_SIOPS makes the import throw, and it throws before any row of the page
    // is touched.
    EXPECT_THROW(import(RelacionarTipo::Despesa), Error);
    EXPECT_EQ(page.changeCount(), 0);
}

// A revenue page of a fixture database as the editor lists it.
std::unique_ptr<SqlDataSet> revenuePage(Connection& connection)
{
    // The filter and the order by CODRE are the same in both year databases, so the two pages are
    // compared row by row.
    auto page = std::make_unique<SqlDataSet>(
        connection, QStringLiteral("SELECT CONTA_SIOPS, FICHA, CODRE FROM RECDIS WHERE EXTRA = 'N' "
                                   "AND SUBSTRING(CODRE FROM 1 FOR 4) <> '9510' ORDER BY CODRE"));
    // Uses the same index as fillRevenuePage, so import matching runs on a page ordered as the
    // editor orders it.
    page->setIndexFieldNames("CODRE");
    page->open();
    return page;
}

TEST_F(Relationships, ExportFromOneExerciseImportsIntoTheOther)
{
    const QString current = fixture::createYearDatabase(dir.path(), 2014);
    const QString previous = fixture::createYearDatabase(dir.path(), 2013);
    Connection from, to;
    from.params() = productLogin(current);
    to.params() = productLogin(previous);
    std::unique_ptr<SqlDataSet> source = revenuePage(from);
    std::unique_ptr<SqlDataSet> target = revenuePage(to);
    // Both first rows are cleared before the source's is set. Only that code then differs between
    // the years, and the comparison at the end shows that the import brought it over.
    for (DataSet* each : {static_cast<DataSet*>(source.get()), static_cast<DataSet*>(target.get())}) {
        each->first();
        each->edit();
        each->setNull("CONTA_SIOPS"); // so that the import has something to bring back
        each->post();
    }
    source->first();
    source->edit();
    source->setString("CONTA_SIOPS", "41112020000");
    source->post();
    exportRelationships(*source, RelacionarTipo::Receita, cdsDADOS, file);
    page.close();
    // This callback only runs the work, because no wait count is checked here.
    importRelationships(*target, RelacionarTipo::Receita, cdsDADOS, file,
                        [](const std::function<void()>& work) { work(); });
    EXPECT_EQ(siopsCodes(*target), siopsCodes(*source));
}

} // namespace
