/*
 * Checks the automatic relationship. derivationYear turns the exercise text into a whole year, and
 * the derivation queries put that year in their dates. relateFromDerivedCodes writes the codes of
 * a derived result into the page when the code list vouches for them. runAutomaticRelationship
 * joins these over real databases: it refuses a missing list or a year that is not a whole number
 * before any query runs, runs its work through a caller-supplied wrapper, and relates the page it
 * is given. The database tests build a current and a previous exercise once per suite and open
 * SqlDataSets on them.
 */
#include "relationship/logic/RelacionamentoAutomatico.h"

#include "Pages.h"
#include "ScratchDatabase.h"
#include "builder/FixtureDatabase.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/db/ProductLogin.h"
#include "core/db/SqlDataSet.h"
#include "relationship/logic/RelacionarPages.h"

#include <gtest/gtest.h>

using namespace siops;
using namespace siops::testing;

namespace {

// A code list, and whether account 111204 ends up related through the derived code 4111204.
struct ValidityCase {
    std::vector<CodeRow> list;
    bool related;
};

class DerivedCodeValidity : public ::testing::TestWithParam<ValidityCase> {};

// A derived code counts only when the list holds exactly it with a CHAVE beginning with "#".
TEST_P(DerivedCodeValidity, DecidesWhetherTheAccountIsRelated)
{
    DataSet page, derived, list;
    fillRevenuePage(page, {{"111204", std::nullopt}});
    fillCodeList(list, GetParam().list);
    derived.setFields({FieldDef::string("CODIGO", 25), FieldDef::string("SIOPS", 25)});
    derived.open();
    derived.appendLoaded({Value("111204"), Value("4111204")});
    relateFromDerivedCodes(page, RelacionarTipo::Receita, derived, list);
    EXPECT_EQ(siopsCodes(page)[0], GetParam().related ? "4111204" : "<null>");
}

// Only an exact list entry whose CHAVE starts with "#" counts. "#" and "#X" pass, while "N", empty
// and null do not. The neighbouring codes 411120 and 41112040 do not stand in for 4111204, and an
// empty list relates nothing.
INSTANTIATE_TEST_SUITE_P(
    CodeList, DerivedCodeValidity,
    ::testing::Values(ValidityCase{{{"4111204", "#"}}, true}, ValidityCase{{{"4111204", "#X"}}, true},
                      ValidityCase{{{"4111204", "N"}}, false}, ValidityCase{{{"4111204", ""}}, false},
                      ValidityCase{{{"4111204", std::nullopt}}, false}, ValidityCase{{{"41112040", "#"}}, false},
                      ValidityCase{{{"411120", "#"}, {"4111204", "N"}, {"41112040", "#"}}, false},
                      ValidityCase{{}, false}));

// The list vouches for 4A, 4B and 4C but not 4X; derived starts empty and each test appends its
// own rows.
class DerivedCodes : public ::testing::Test {
protected:
    DataSet page, derived, list;
    void SetUp() override
    {
        fillCodeList(list, {{"4A", "#"}, {"4B", "#"}, {"4C", "#"}, {"4X", "N"}});
        derived.setFields({FieldDef::string("CODIGO", 25), FieldDef::string("SIOPS", 25)});
        derived.open();
    }
    void derive(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        for (const auto& [codigo, siops] : rows)
            derived.appendLoaded({Value(codigo), Value(siops)});
    }
};

TEST_F(DerivedCodes, TheFirstValidRowThatReachesAnAccountDecidesIt)
{
    fillRevenuePage(page, {{"11", std::nullopt},
                           {"1112", std::nullopt},
                           {"11120400", std::nullopt},
                           {"1113", "9"},
                           {"12", std::nullopt}});
    // Traced: the 1112→4X row is skipped as unvouched, and 1112→4B reaches 1112 and 11120400.
    // 11→4A then reaches 11, while 1113 keeps its 9 and 12 does not begin with 11. The last row,
    // 1112→4C, finds nothing left, so three rows change and the cursor ends on the first record.
    derive({{"1112", "4X"}, {"1112", "4B"}, {"11", "4A"}, {"1112", "4C"}});
    EXPECT_EQ(relateFromDerivedCodes(page, RelacionarTipo::Receita, derived, list), 3);
    EXPECT_EQ(siopsCodes(page), (std::vector<std::string>{"4A", "4B", "4B", "9", "<null>"}));
    EXPECT_EQ(page.recNo(), 1);
}

// The second run returns 0 and adds no change, because every account a derived row reaches now
// holds a code.
TEST_F(DerivedCodes, RunningTwiceChangesNothingTheSecondTime)
{
    fillExpensePage(page, {{"3.3.90.36", std::nullopt}, {"3.3.90.30", "333903000"}});
    derive({{"3.3.90.36", "4A"}, {"3.3.90.30", "4B"}});
    relateFromDerivedCodes(page, RelacionarTipo::Despesa, derived, list);
    const int changes = page.changeCount();
    EXPECT_EQ(relateFromDerivedCodes(page, RelacionarTipo::Despesa, derived, list), 0);
    EXPECT_EQ(page.changeCount(), changes);
    EXPECT_EQ(siopsCodes(page), (std::vector<std::string>{"4A", "333903000"}));
}

TEST_F(DerivedCodes, AccountCodesWithQuotesAndWildcardsMatchAsTheCharactersTheyHold)
{
    fillRevenuePage(page, accountsWithQuotesAndWildcards());
    derive({{"11'2", "4A"}, {"11_2", "4B"}, {"11%", "4C"}});
    relateFromDerivedCodes(page, RelacionarTipo::Receita, derived, list);
    EXPECT_EQ(siopsCodes(page), codesMatchedAsCharacters());
}

// The exercise text, whether the previous exercise is wanted, and the expected year.
struct YearCase {
    const char* mexer;
    bool previous;
    int year; // 0: refused
};

class DerivationYear : public ::testing::TestWithParam<YearCase> {};

TEST_P(DerivationYear, IsAWholeNumberOrNothingRuns)
{
    const YearCase& c = GetParam();
    // Accepted texts must give the year, one less for the previous exercise. Refused ones must
    // throw an Error whose text quotes the input.
    if (c.year != 0) {
        EXPECT_EQ(derivationYear(QString::fromUtf8(c.mexer), c.previous), c.year);
        return;
    }
    try {
        derivationYear(QString::fromUtf8(c.mexer), c.previous);
        FAIL() << "accepted " << c.mexer;
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), QStringLiteral("'%1' não é um valor inteiro válido").arg(QString::fromUtf8(c.mexer)));
    }
}

// A quoted SQL fragment, an empty text, an inner space and a trailing point are all refused, so
// only a whole number reaches the query text.
INSTANTIATE_TEST_SUITE_P(Mexer, DerivationYear,
                         ::testing::Values(YearCase{"2014", false, 2014}, YearCase{"2014", true, 2013},
                                           YearCase{"2014') OR ('1'='1", false, 0}, YearCase{"", false, 0},
                                           YearCase{"20 14", true, 0}, YearCase{"2014.", false, 0}));

TEST(DerivationQueries, TheYearStandsInEveryDateOfTheQuery)
{
    // Each of the four "2013" in the revenue query ends a quoted date; the expense query holds two
    // such dates.
    EXPECT_EQ(revenueDerivationQuery(2013).count(QStringLiteral("2013")), 4);
    EXPECT_EQ(revenueDerivationQuery(2013).count(QStringLiteral(".2013'")), 4);
    EXPECT_EQ(expenseDerivationQuery(2013).count(QStringLiteral(".2013'")), 2);
}

// The automatic relationship on the small municipality's databases, the way the editor runs it.
class AutomaticRelationshipOnDatabases : public ::testing::Test {
protected:
    // Shared by the suite: both exercise databases are created once in a temporary folder and
    // deleted with it at the end.
    static inline QTemporaryDir* folder = nullptr;
    static inline QString current, previous;
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        current = fixture::createYearDatabase(folder->path(), 2014);
        previous = fixture::createYearDatabase(folder->path(), 2013);
    }
    static void TearDownTestSuite() { delete folder; }

    Tabdef tabdef;
    ScopedScriptedMessages messages;
    Connection conexao, conexaoAnt;
    std::unique_ptr<SqlDataSet> paginaAtual, paginaAnterior, temp;
    DataSet cdsXML;
    QString mexer = QStringLiteral("2014");
    // Counts how often the run hands work to the wrapper in run, so tests can tell whether any
    // query was started.
    int queries = 0;

    void SetUp() override
    {
        // productLogin turns each database path into connection parameters: the current exercise
        // on conexao and the previous one on conexaoAnt.
        conexao.params() = productLogin(current);
        conexaoAnt.params() = productLogin(previous);
    }

    void openRevenuePages()
    {
        // Both pages read the same query, each on its own exercise. The query leaves out
        // extra-budgetary accounts and those beginning with 9510, and each page is indexed by
        // CODRE before opening.
        const QString text = QStringLiteral("SELECT CONTA_SIOPS, FICHA, CODRE FROM RECDIS WHERE EXTRA = 'N' "
                                            "AND SUBSTRING(CODRE FROM 1 FOR 4) <> '9510' ORDER BY CODRE");
        paginaAtual = std::make_unique<SqlDataSet>(conexao, text);
        paginaAnterior = std::make_unique<SqlDataSet>(conexaoAnt, text);
        for (SqlDataSet* page : {paginaAtual.get(), paginaAnterior.get()}) {
            page->setIndexFieldNames("CODRE");
            page->open();
        }
    }

    void openExpensePage(Connection& connection)
    {
        paginaAtual = std::make_unique<SqlDataSet>(
            connection, QStringLiteral("SELECT CONTA_SIOPS, CATEC FROM TABCATEC ORDER BY CATEC"));
        paginaAtual->open();
    }

    // A fresh temp dataset per run lets tests read the command text it received. The year comes
    // through a lambda, so a test can change mexer first, and the wrapper counts each piece of
    // work before running it.
    void run(DataSet& page, RelacionarTipo tipo, Connection& connection, bool previousExercise)
    {
        temp = std::make_unique<SqlDataSet>(connection);
        runAutomaticRelationship({page, tipo, previousExercise, *temp, cdsXML,
                                  tabdef.folder + relacionarKind(tipo).codeListFile, [this] { return mexer; },
                                  [this](const std::function<void()>& work) {
                                      ++queries;
                                      work();
                                  }});
    }
};

TEST_F(AutomaticRelationshipOnDatabases, PreviousExerciseRelatesItsOwnPageOnlyWithTheYearBefore)
{
    openRevenuePages();
    run(*paginaAnterior, RelacionarTipo::Receita, conexaoAnt, true);

    // With mexer 2014 and the previous exercise, the dates are those of 2013. Only the previous
    // page gains changes, two of them, and a second run adds none.
    EXPECT_TRUE(temp->commandText().contains(QStringLiteral("'01.01.2013','31.12.2013'")));
    EXPECT_FALSE(temp->commandText().contains(QStringLiteral("2014")));
    EXPECT_EQ(siopsOf(*paginaAnterior, "CODRE", "1112043100"), "41112043100");
    EXPECT_EQ(siopsOf(*paginaAnterior, "CODRE", "172133000001"), "41721330000");
    EXPECT_EQ(siopsOf(*paginaAnterior, "CODRE", "1922990000"), "41922990000"); // related already
    EXPECT_EQ(paginaAnterior->changeCount(), 2);
    EXPECT_EQ(paginaAtual->changeCount(), 0);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Relacionamento Automático Executado com Sucesso!")});
    // After the run the cursor is back on the first record.
    EXPECT_EQ(paginaAnterior->recNo(), 1);

    run(*paginaAnterior, RelacionarTipo::Receita, conexaoAnt, true);
    EXPECT_EQ(paginaAnterior->changeCount(), 2);
}

TEST_F(AutomaticRelationshipOnDatabases, RevenueAccountsOfDeductionsTakeTheDeductionCode)
{
    // Accounts 4 and 5 book deductions posted in the year: with their codes cleared, the union
    // of the query reaches them twice, and the first row of the result decides.
    openRevenuePages();
    // Clearing and posting both codes makes the accounts unrelated, so only the automatic run can
    // give them codes again.
    for (const char* codre : {"1721010200", "1722010100"}) {
        paginaAtual->locate("CODRE", Value(codre));
        paginaAtual->edit();
        paginaAtual->setNull("CONTA_SIOPS");
        paginaAtual->post();
    }
    run(*paginaAtual, RelacionarTipo::Receita, conexao, false);
    for (const char* codre : {"1721010200", "1722010100"})
        EXPECT_NE(siopsOf(*paginaAtual, "CODRE", codre), "<null>") << codre;
    EXPECT_EQ(paginaAnterior->changeCount(), 0);
}

TEST_F(AutomaticRelationshipOnDatabases, ExpenseCategoriesOfHealthAllocationsTakeTheirOwnDigits)
{
    openExpensePage(conexao);
    run(*paginaAtual, RelacionarTipo::Despesa, conexao, false);
    EXPECT_EQ(siopsOf(*paginaAtual, "CATEC", "3.3.90.36"), "333903600");
    EXPECT_EQ(siopsOf(*paginaAtual, "CATEC", "3.3.90.14"), "<null>"); // not health
    EXPECT_EQ(siopsOf(*paginaAtual, "CATEC", "3.3.50.43"), "333504300");
}

TEST_F(AutomaticRelationshipOnDatabases, AYearThatIsNotAWholeNumberEndsTheRunBeforeAnyQuery)
{
    openRevenuePages();
    // The year carries a quoted SQL fragment. The run throws before the wrapper is called, so temp
    // never receives a command text nor opens.
    mexer = QStringLiteral("2014' OR '1'='1");
    EXPECT_THROW(run(*paginaAtual, RelacionarTipo::Receita, conexao, false), Error);
    EXPECT_EQ(queries, 0);
    EXPECT_TRUE(temp->commandText().isEmpty());
    EXPECT_FALSE(temp->isActive());
    EXPECT_EQ(paginaAtual->changeCount(), 0);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(AutomaticRelationshipOnDatabases, NothingHappensOnADeductionPage)
{
    openRevenuePages();
    // A deduction page gets no automatic relationship: no query runs and no message is shown.
    run(*paginaAtual, RelacionarTipo::Deducao, conexao, false);
    EXPECT_EQ(queries, 0);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(AutomaticRelationshipOnDatabases, AMissingCodeListIsReportedAndNoQueryRuns)
{
    openRevenuePages();
    // The folder holds no code list, so exactly one message is shown and no query is started.
    tabdef.folder += QStringLiteral("ELSEWHERE/"); // no list there
    run(*paginaAtual, RelacionarTipo::Receita, conexao, false);
    EXPECT_EQ(queries, 0);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("Tabdef está desatualizado!")));
}

} // namespace
