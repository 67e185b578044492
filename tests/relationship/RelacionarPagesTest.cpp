/*
 * Checks the pages of the relationship editor and how they are saved. RelacionarPageDataSet reads
 * the revenue, deduction or expense page of one exercise. relacionarProvider and
 * saveRelacionarPage write back CONTA_SIOPS for the changed rows inside one transaction, and
 * TransactionScope rolls back unless committed. The reading tests run against both exercise
 * databases, built once per suite, while each save test builds a fresh pair and compares the
 * stored codes before and after. Captions, messages and command texts are checked as plain
 * strings.
 */
#include "relationship/logic/RelacionarPages.h"

#include "ScratchDatabase.h"
#include "builder/EmbeddedDatabase.h"
#include "builder/FixtureDatabase.h"
#include "core/base/Error.h"
#include "core/db/TransactionScope.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace siops {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The fixture databases of São José, both exercises, built once for the reading tests.
class PageReading : public ::testing::TestWithParam<int> {
protected:
    // Builds the 2014 and 2013 databases once in a shared temporary folder; each parameter value
    // picks one of them by file name.
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        for (const int year : {2014, 2013})
            fixture::createYearDatabase(folder_->path(), year);
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    // The page's rows as the editor lists them: every field as text.
    Rows rowsOf(RelacionarTipo tipo)
    {
        // Opens a fresh connection on the parameter's database file. Values are read as text, so a
        // null code shows as an empty string.
        Connection connection;
        connection.params() = {folder_->path() + QStringLiteral("/") + fixture::databaseFileName(GetParam()),
                               QStringLiteral("ZVKQORA8"), QStringLiteral("wdnu"), QString()};
        RelacionarPageDataSet page(connection, tipo);
        page.open();
        Rows rows;
        for (page.first(); !page.eof(); page.next()) {
            std::vector<std::string> row;
            for (int field = 0; field < page.fieldCount(); ++field)
                row.push_back(page.value(field).toString());
            rows.push_back(row);
        }
        return rows;
    }

    // Some expense categories exist only in even years and others only in odd ones, which changes
    // the expected list.
    bool evenYear() const { return GetParam() % 2 == 0; }

    static QTemporaryDir* folder_;
};

QTemporaryDir* PageReading::folder_ = nullptr;

TEST_P(PageReading, RevenueListsBudgetAccountsOutsideTheFundebAccountsByNature)
{
    // Accounts 11 (extra-budgetary), 12 (EXTRA unknown), 13 and 14 (9510...) stay out; 5 and 10
    // share their nature.
    const Rows rows = rowsOf(RelacionarTipo::Receita);
    // Eleven rows sorted by CODRE, with fields CONTA_SIOPS, FICHA and CODRE in that order.
    // Allocations 5 and 10 both appear under 1722010100.
    ASSERT_EQ(rows.size(), 11U);
    std::vector<std::string> codes, fichas;
    for (const auto& row : rows) {
        fichas.push_back(row[1]);
        codes.push_back(row[2]);
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"1112020000", "1112043100", "1113050100", "1325010000", "1721010200",
                                               "1721330000", "172133000001", "1722010100", "1722010100",
                                               "1761010000", "1922990000"}));
    // Only the first seven fichas are checked; they follow the CODRE order, not their own numbers.
    EXPECT_EQ(std::vector<std::string>(fichas.begin(), fichas.begin() + 7),
              (std::vector<std::string>{"1", "3", "2", "8", "4", "6", "7"}));
    EXPECT_EQ(rows[0][0], "41112020000");
    EXPECT_EQ(rows[1][0], ""); // account 3 has no code yet
}

TEST_P(PageReading, DeductionsListTheFundebDeductionsOfBudgetAccounts)
{
    const Rows rows = rowsOf(RelacionarTipo::Deducao);
    // Deduction rows carry CONTA_SIOPS, FICHA and CODRE_REF; the second one has no code yet.
    ASSERT_EQ(rows.size(), 2U); // the ISS restitution (911...) is no FUNDEB deduction
    EXPECT_EQ(rows[0][0], "49517210102");
    EXPECT_EQ(rows[0][1], "4");
    EXPECT_EQ(rows[0][2], "95101721010200");
    EXPECT_EQ(rows[1][0], "");
    EXPECT_EQ(rows[1][1], "5");
    EXPECT_EQ(rows[1][2], "95101722010100");
}

TEST_P(PageReading, ExpenseListsTheCategoriesHealthAllocationsUse)
{
    std::vector<std::string> categories;
    for (const auto& row : rowsOf(RelacionarTipo::Despesa))
        categories.push_back(row[1]);
    // 3.3.90.14 serves administration only; 3.3.90.93 comes in through a health commitment;
    // the works (4.4.90.51) exist in even years, the free distribution (3.3.90.32) in odd ones.
    std::vector<std::string> expected{"3.1.90.11", "3.1.90.13", "3.3.50.43", "3.3.90.30", "3.3.90.36", "3.3.90.39",
                                      "3.3.90.93", "4.4.90.52"};
    expected.insert(evenYear() ? expected.end() - 1 : expected.begin() + 4, evenYear() ? "4.4.90.51" : "3.3.90.32");
    EXPECT_EQ(categories, expected);
}

INSTANTIATE_TEST_SUITE_P(BothExercises, PageReading, ::testing::Values(2014, 2013));

// The query texts are stored lines joined by CR LF. The revenue and deduction texts have ten
// breaks and the expense text twenty, including an empty line before FROM.
TEST(PageDesign, CommandTextsAreTheStoredLinesJoinedByCrLf)
{
    const QString revenue = relacionarCommandText(RelacionarTipo::Receita);
    EXPECT_TRUE(revenue.startsWith(QStringLiteral("SELECT\r\n  RECDIS.CONTA_SIOPS,\r\n")));
    EXPECT_TRUE(revenue.endsWith(QStringLiteral("<> '9510')\r\norder by RECDIS.CODRE")));
    EXPECT_EQ(revenue.count(QStringLiteral("\r\n")), 10);
    const QString expense = relacionarCommandText(RelacionarTipo::Despesa);
    EXPECT_EQ(expense.count(QStringLiteral("\r\n")), 20);
    EXPECT_TRUE(expense.contains(QStringLiteral("  UPPER(T.NOME) AS NOME\r\n\r\nFROM TABCATEC AS T\r\n")));
    const QString deduction = relacionarCommandText(RelacionarTipo::Deducao);
    EXPECT_EQ(deduction.count(QStringLiteral("\r\n")), 10);
    EXPECT_TRUE(deduction.endsWith(QStringLiteral("AND (SUBSTRING(D.CODRE_REF FROM 1 FOR 4) = '9510')")));
}

TEST(PageDesign, CaptionsAndMessagesOfThePeriodPages)
{
    EXPECT_EQ(relacionarPeriodCaption(RelacionarPeriodo::Atual, QStringLiteral("2014")),
              QStringLiteral("Bimestral/Anual - Exercicio Atual - 2014"));
    // The previous exercise's caption shows the year before the one given: 2013 for "2014".
    EXPECT_EQ(relacionarPeriodCaption(RelacionarPeriodo::Anterior, QStringLiteral("2014")),
              QStringLiteral("Anual - Exercicio Anterior - 2013"));
    EXPECT_EQ(registrosEncontrados(152), QStringLiteral("152 Registro Encontrados..."));
    // The refusal message says "conta" for one account and "contas" for three.
    EXPECT_EQ(contasRecusadasMessage(1), QStringLiteral("O banco de dados recusou 1 conta. Nenhuma alteração foi salva."));
    EXPECT_EQ(contasRecusadasMessage(3),
              QStringLiteral("O banco de dados recusou 3 contas. Nenhuma alteração foi salva."));
}

// A save on a fresh pair of exercises: the current one is written, the previous one must stay.
class PageSave : public ::testing::Test {
protected:
    // Each test gets its own fresh pair of databases, so a save in one test cannot reach another;
    // the page connection points at 2014 only.
    void SetUp() override
    {
        fixture::createYearDatabase(folder.path(), 2014);
        fixture::createYearDatabase(folder.path(), 2013);
        connection.params() = {path(2014), QStringLiteral("ZVKQORA8"), QStringLiteral("wdnu"), QString()};
    }

    QString path(int year) const { return folder.path() + QStringLiteral("/") + fixture::databaseFileName(year); }

    // CONTA_SIOPS of every revenue account, by FICHA, as the database holds it.
    QList<QStringList> storedRevenueCodes(int year) const
    {
        // Opens the file apart from the page's connection and orders by FICHA, so in these data
        // row 2 holds FICHA 3 and row 8 holds FICHA 9.
        return fixture::EmbeddedDatabase::open(path(year)).select(
            QStringLiteral("SELECT FICHA, CONTA_SIOPS FROM RECDIS ORDER BY FICHA"));
    }

    // What F2 or an import does: the code of the account found by its keys changed in the page.
    static void setCode(DataSet& page, std::string_view keyFields, const std::vector<Value>& keys, const Value& code)
    {
        // The row must be found or the test fails here. The edit is posted at once, so each call
        // leaves one pending change.
        ASSERT_TRUE(page.locate(keyFields, keys));
        page.edit();
        page.setValue("CONTA_SIOPS", code);
        page.post();
    }
    static void setCode(DataSet& page, int ficha, const Value& code) { setCode(page, "FICHA", {Value(ficha)}, code); }

    QTemporaryDir folder;
    Connection connection;
};

TEST_F(PageSave, WritesOnlyTheCodesOfTheChangedRowsAndCommits)
{
    const auto before = storedRevenueCodes(2014);
    const auto previousBefore = storedRevenueCodes(2013);
    RelacionarPageDataSet page(connection, RelacionarTipo::Receita);
    Provider provider = relacionarProvider(connection, RelacionarTipo::Receita);
    page.open();
    setCode(page, 3, Value("41112043100"));
    setCode(page, 9, Value());
    // setCode for FICHA 9 left the cursor there, so this open edit changes that same row again.
    page.edit(); // an edit still open is posted by the save
    page.setString("CONTA_SIOPS", "41721330000");

    const SaveResult result = saveRelacionarPage(page, provider);

    // A commit clears the pending changes, puts the cursor back on the first record and leaves no
    // transaction open; the 2013 file is untouched.
    EXPECT_TRUE(result.committed());
    EXPECT_EQ(page.changeCount(), 0);
    EXPECT_EQ(page.recNo(), 1);
    EXPECT_FALSE(connection.inTransaction());
    auto expected = before;
    expected[2][1] = QStringLiteral("41112043100");
    // The edit left open was on account 9, just cleared: it gets a code after all.
    expected[8][1] = QStringLiteral("41721330000");
    EXPECT_EQ(storedRevenueCodes(2014), expected);
    EXPECT_EQ(storedRevenueCodes(2013), previousBefore);
}

TEST_F(PageSave, DeductionAndExpenseRowsAreFoundByTheirKeys)
{
    RelacionarPageDataSet deductions(connection, RelacionarTipo::Deducao);
    Provider deductionWriter = relacionarProvider(connection, RelacionarTipo::Deducao);
    deductions.open();
    // Deduction rows are found by the pair FICHA and CODRE_REF, categories by CATEC. Each save is
    // then checked in its table through the new code.
    setCode(deductions, "FICHA;CODRE_REF", {Value(5), Value("95101722010100")}, Value("49517220101"));
    EXPECT_TRUE(saveRelacionarPage(deductions, deductionWriter).committed());

    RelacionarPageDataSet categories(connection, RelacionarTipo::Despesa);
    Provider categoryWriter = relacionarProvider(connection, RelacionarTipo::Despesa);
    categories.open();
    setCode(categories, "CATEC", {Value("3.3.90.36")}, Value("333903600"));
    EXPECT_TRUE(saveRelacionarPage(categories, categoryWriter).committed());

    fixture::EmbeddedDatabase database = fixture::EmbeddedDatabase::open(path(2014));
    EXPECT_EQ(database.select(QStringLiteral("SELECT FICHA, CODRE_REF, CONTA_SIOPS FROM RECORC_DEDUCOES "
                                             "WHERE CONTA_SIOPS = '49517220101'")),
              (QList<QStringList>{{"5", "95101722010100", "49517220101"}}));
    EXPECT_EQ(database.select(QStringLiteral("SELECT CATEC FROM TABCATEC WHERE CONTA_SIOPS = '333903600'")),
              (QList<QStringList>{{"3.3.90.36"}}));
}

TEST_F(PageSave, ARefusedRowUndoesTheWholeSaveAndKeepsEveryChangePending)
{
    {
        fixture::EmbeddedDatabase database = fixture::EmbeddedDatabase::open(path(2014));
        // The constraint rejects any code holding an X, so the database refuses the code given to
        // FICHA 7.
        database.execute(QStringLiteral("ALTER TABLE RECDIS ADD CONSTRAINT SIOPS_CODE_DIGITS "
                                        "CHECK (CONTA_SIOPS IS NULL OR CONTA_SIOPS NOT LIKE '%X%')"));
        database.commit();
    }
    const auto before = storedRevenueCodes(2014);
    RelacionarPageDataSet page(connection, RelacionarTipo::Receita);
    Provider provider = relacionarProvider(connection, RelacionarTipo::Receita);
    page.open();
    setCode(page, 3, Value("41112043100"));
    setCode(page, 7, Value("4172133X"));
    setCode(page, 1, Value());

    const SaveResult result = saveRelacionarPage(page, provider);

    // One refused row means nothing is committed: all three changes stay pending and the stored
    // codes equal those before the save.
    EXPECT_EQ(result.refused, 1);
    EXPECT_FALSE(result.committed());
    EXPECT_EQ(page.changeCount(), 3);
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(storedRevenueCodes(2014), before);

    // Once the refused row is mended the same changes go through.
    setCode(page, 7, Value("41721330000"));
    EXPECT_TRUE(saveRelacionarPage(page, provider).committed());
    EXPECT_EQ(storedRevenueCodes(2014)[6][1], QStringLiteral("41721330000"));
    EXPECT_EQ(storedRevenueCodes(2014)[0][1], QString());
}

TEST_F(PageSave, AnErrorRollsTheSaveBackBeforeItIsReported)
{
    const auto storedCategories = [this] {
        return fixture::EmbeddedDatabase::open(path(2014)).select(
            QStringLiteral("SELECT CATEC, CONTA_SIOPS FROM TABCATEC ORDER BY CATEC"));
    };
    const auto before = storedCategories();
    RelacionarPageDataSet page(connection, RelacionarTipo::Despesa);
    Provider provider = relacionarProvider(connection, RelacionarTipo::Despesa);
    page.open();
    setCode(page, "CATEC", {Value("3.3.90.36")}, Value("333903600"));
    // A new row is nothing the editor writes: the save fails after the first row was sent.
    page.append();
    page.setString("CATEC", "9.9.99.99");
    page.setString("NOME", "NOVA");
    page.post();

    // The Error arrives only after the rollback. No transaction is left open, both changes stay
    // pending and the stored categories are unchanged.
    EXPECT_THROW(saveRelacionarPage(page, provider), Error);

    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(page.changeCount(), 2);
    EXPECT_EQ(storedCategories(), before);
}

TEST_F(PageSave, NothingPendingCommitsAnEmptyTransaction)
{
    RelacionarPageDataSet page(connection, RelacionarTipo::Despesa);
    Provider provider = relacionarProvider(connection, RelacionarTipo::Despesa);
    page.open();
    // Moving to the last row shows that even an empty save brings the cursor back to the first
    // record.
    page.last();
    EXPECT_TRUE(saveRelacionarPage(page, provider).committed());
    EXPECT_EQ(page.recNo(), 1);
    EXPECT_FALSE(connection.inTransaction());
}

TEST(Transaction, RollsBackUnlessCommittedAndCarriesOnAnOpenOne)
{
    testing::ScratchDatabase database({QStringLiteral("CREATE TABLE T (N INTEGER)")});
    Connection connection;
    connection.params() = database.params();
    {
        // Without a commit the scope rolls back on leaving, so the row holding 1 is not kept.
        TransactionScope scope(connection);
        connection.execute(QStringLiteral("INSERT INTO T VALUES (1)"));
    }
    EXPECT_FALSE(connection.inTransaction());
    connection.startTransaction();
    connection.execute(QStringLiteral("INSERT INTO T VALUES (2)"));
    {
        TransactionScope scope(connection); // goes on in the transaction already open
        connection.execute(QStringLiteral("INSERT INTO T VALUES (3)"));
        // Committing the inner scope also commits the transaction it joined, so rows 2 and 3 are
        // kept: COUNT gives 2 and SUM gives 2 + 3 = 5.
        scope.commit();
    }
    EXPECT_FALSE(connection.inTransaction());
    const std::vector<Value> kept = connection.select(QStringLiteral("SELECT COUNT(*), SUM(N) FROM T")).rows.at(0);
    EXPECT_EQ(kept.at(0).toInteger(), 2);
    EXPECT_EQ(kept.at(1).toInteger(), 5);
}

} // namespace
} // namespace siops
