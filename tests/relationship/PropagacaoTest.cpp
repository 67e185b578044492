/*
 * Checks the manual relationship of a page. prefilledCode works out the text the picker opens on
 * from the account under the cursor. chooseCodeByHand asks a CodePicker and writes the picked
 * code, and AccountPrefixWalk passes that code to the accounts that begin with the chosen one.
 * Each ManualChoice test fills a page, places the cursor, scripts the picker's answer and then
 * inspects the codes, the pending change count, the cursor, the picker requests and the messages
 * shown. Observers attached to the page count how the grid would be notified while a walk runs.
 */
#include "relationship/logic/Propagacao.h"

#include "Pages.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataSet.h"
#include "relationship/logic/AccountPrefixWalk.h"
#include "relationship/logic/RelacionarPages.h"

#include <gtest/gtest.h>

using namespace siops;
using namespace siops::testing;

namespace {

// One row of the prefill table: the page kind, the account under the cursor and the text the
// picker should open on.
struct PrefillCase {
    RelacionarTipo tipo;
    std::string account;
    const char* prefill;
};

class PrefilledCodeTest : public ::testing::TestWithParam<PrefillCase> {};

TEST_P(PrefilledCodeTest, NarrowsThePickerToTheAccountsNature)
{
    EXPECT_EQ(prefilledCode(GetParam().tipo, GetParam().account), QString::fromUtf8(GetParam().prefill));
}

// Revenue puts "4" before at most the first four digits ("11120400" gives "41112", "11" gives
// "411"), but accounts beginning with 9 give "49". Expense puts "3" before the category's digits
// without dots, capped at six ("3.3.90.30.01" gives "3339030"). Deductions give "49" with or
// without an account, and an empty revenue or expense account gives the bare prefix.
INSTANTIATE_TEST_SUITE_P(Rules, PrefilledCodeTest,
                         ::testing::Values(PrefillCase{RelacionarTipo::Receita, "11120400", "41112"},
                                           PrefillCase{RelacionarTipo::Receita, "95101721010200", "49"},
                                           PrefillCase{RelacionarTipo::Receita, "9", "49"},
                                           PrefillCase{RelacionarTipo::Receita, "11", "411"},
                                           PrefillCase{RelacionarTipo::Receita, "", "4"},
                                           PrefillCase{RelacionarTipo::Despesa, "3.3.90.30", "3339030"},
                                           PrefillCase{RelacionarTipo::Despesa, "3.1", "331"},
                                           PrefillCase{RelacionarTipo::Despesa, "3.3.90.30.01", "3339030"},
                                           PrefillCase{RelacionarTipo::Despesa, "", "3"},
                                           PrefillCase{RelacionarTipo::Deducao, "95101721010200", "49"},
                                           PrefillCase{RelacionarTipo::Deducao, "", "49"}));

// A picker that answers as scripted and remembers how it was asked.
struct ScriptedPicker {
    std::optional<PickedCode> answer;
    std::vector<PickerRequest> requests;
    // The lambda captures this, so the ScriptedPicker must outlive the CodePicker it returns. The
    // answer is read when the picker is called, so setting answer before a call is enough.
    CodePicker picker()
    {
        return [this](const PickerRequest& request) {
            requests.push_back(request);
            return answer;
        };
    }
};

// Counts what the grid would be told while a walk runs.
struct DisplayWatch : DataSetObserver {
    // changedRows counts per-row notices and resets counts whole-page refreshes.
    int changedRows = 0;
    int resets = 0;
    void rowChanged(int) override { ++changedRows; }
    void dataSetReset() override { ++resets; }
};

// Notes the account under the cursor each time the grid is told to show the page afresh.
struct ResumeWatch : DataSetObserver {
    // Holds a reference to the page, so it must leave the page's observers before the page goes.
    // It reads the field at each reset, which records where the cursor stood when the grid was
    // refreshed.
    ResumeWatch(DataSet& page, std::string field) : page(page), field(std::move(field)) {}
    DataSet& page;
    std::string field;
    std::vector<std::string> shownOn;
    void dataSetReset() override { shownOn.push_back(page.asText(field).toStdString()); }
};

// The scripted messages live as long as the test, so texts() and shown() report what the code
// displayed.
class ManualChoice : public ::testing::Test {
protected:
    Tabdef tabdef;
    DataSet page;
    ScriptedPicker picker;
    ScopedScriptedMessages messages;

    // Scripts the answer, then runs the manual choice on the list file named for the kind; each
    // call adds one entry to picker.requests.
    void choose(RelacionarTipo tipo, const std::string& codigo, const std::string& tag = "R01")
    {
        picker.answer = PickedCode{codigo, tag};
        chooseCodeByHand(page, tipo, tabdef.folder + relacionarKind(tipo).codeListFile, picker.picker());
    }
};

TEST_F(ManualChoice, PassesTheCodeToEveryUnrelatedAccountUnderTheChosenOne)
{
    // Allocations 1 and 6 share account 1112. 11129900 has an empty code and 11121000 already has
    // one, which tests that only null or empty codes count as unrelated.
    fillRevenuePage(page, {{"1112", std::nullopt, 1},
                           {"11120400", std::nullopt, 2},
                           {"11129900", "", 3},
                           {"11121000", "41000000000", 4},
                           {"1113", std::nullopt, 5},
                           {"1112", std::nullopt, 6},
                           {"111", std::nullopt, 7}});
    // The cursor goes on the second 1112, so the test can tell that the walk returns to that row
    // and not to the first match.
    page.locate("FICHA", Value(6));
    choose(RelacionarTipo::Receita, "41112020000");

    // Traced: the four rows beginning with 1112 whose code was null or empty take the code, giving
    // a change count of 4. 11121000 keeps its own code, and 1113 and 111 do not begin with 1112.
    EXPECT_EQ(siopsOf(page, "CODRE", "1112", 1), "41112020000");
    EXPECT_EQ(siopsOf(page, "CODRE", "1112", 6), "41112020000");
    EXPECT_EQ(siopsOf(page, "CODRE", "11120400"), "41112020000");
    EXPECT_EQ(siopsOf(page, "CODRE", "11129900"), "41112020000");
    EXPECT_EQ(siopsOf(page, "CODRE", "11121000"), "41000000000");
    EXPECT_EQ(siopsOf(page, "CODRE", "1113"), "<null>");
    EXPECT_EQ(siopsOf(page, "CODRE", "111"), "<null>");
    EXPECT_EQ(page.asInteger("FICHA"), 6); // back on the chosen allocation, not the first 1112
    EXPECT_EQ(page.changeCount(), 4);

    ASSERT_EQ(picker.requests.size(), 1u);
    EXPECT_EQ(picker.requests[0].title, QStringLiteral("Lista de Códigos da Receita do SIOPS"));
    // The picker opens on "41112", and its status line pairs the account with the name it was
    // filled with.
    EXPECT_EQ(picker.requests[0].code, QStringLiteral("41112"));
    EXPECT_EQ(picker.requests[0].status, QStringLiteral("1112 - CONTA 1112"));
    EXPECT_EQ(picker.requests[0].listFile, tabdef.folder + QStringLiteral("SIOPS_RECEITA.XML"));
}

// The first choice fills both rows. The second, on 1112 again, overwrites 1112 but leaves 11120400
// alone, since that row no longer counts as unrelated.
TEST_F(ManualChoice, ChoosingAgainReplacesTheAccountsCodeButNotItsSubAccounts)
{
    fillRevenuePage(page, {{"1112", std::nullopt}, {"11120400", std::nullopt}});
    choose(RelacionarTipo::Receita, "41112020000");
    page.locate("CODRE", Value("1112"));
    choose(RelacionarTipo::Receita, "41112043100");
    EXPECT_EQ(siopsCodes(page), (std::vector<std::string>{"41112043100", "41112020000"}));
}

TEST_F(ManualChoice, ExpenseCategoriesKeepTheQueryOrderAndReturnToTheChosenCategory)
{
    // The query's order, which is not the order of the codes' bytes here.
    fillExpensePage(page, {{"3.3.90.39", std::nullopt},
                           {"3.3.90", std::nullopt},
                           {"3.3.90.30", "333903000"},
                           {"3.1.90.11", std::nullopt},
                           {"3.3.91", std::nullopt}});
    page.locate("CATEC", Value("3.3.90"));
    choose(RelacionarTipo::Despesa, "333903900", "D01");

    EXPECT_EQ(siopsCodes(page), (std::vector<std::string>{"333903900", "333903900", "333903000", "<null>", "<null>"}));
    EXPECT_EQ(page.indexFieldNames(), "");
    EXPECT_EQ(page.asString("CATEC"), "3.3.90");
    EXPECT_EQ(picker.requests[0].code, QStringLiteral("33390"));
    EXPECT_EQ(picker.requests[0].title, QStringLiteral("Lista de Códigos da Despesa do SIOPS"));
}

TEST_F(ManualChoice, AccountCodesWithQuotesAndWildcardsMatchAsTheCharactersTheyHold)
{
    fillRevenuePage(page, accountsWithQuotesAndWildcards());
    // Each account is located and given its own code, so a quote or a SQL LIKE wildcard in an
    // account must match only itself. No message may appear either.
    for (const auto& [account, code] : {std::pair{"11'2", "4A"}, {"11_2", "4B"}, {"11%", "4C"}}) {
        page.locate("CODRE", Value(account));
        choose(RelacionarTipo::Receita, code);
    }
    EXPECT_EQ(siopsCodes(page), codesMatchedAsCharacters());
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ManualChoice, TheWalkSuspendsTheGridAndRepaintsItOnce)
{
    fillRevenuePage(page, {{"1112", std::nullopt}, {"11120400", std::nullopt}, {"11129900", std::nullopt}});
    DisplayWatch watch;
    page.addObserver(&watch);
    {
        AccountPrefixWalk walk(page, RelacionarTipo::Receita);
        // 3 is the number of rows the walk filled: all three accounts begin with 1112 and have no
        // code.
        EXPECT_EQ(walk.fillUnrelated("1112", "41112020000"), 3);
    }
    page.removeObserver(&watch);
    EXPECT_EQ(watch.changedRows, 0);
    // No per-row notices and a single reset: the grid hears of the walk only once.
    EXPECT_EQ(watch.resets, 1);
}

TEST_F(ManualChoice, TheGridShowsThePageAgainOnlyOnceBackOnTheChosenAccount)
{
    fillRevenuePage(page, {{"1112", std::nullopt, 1},
                           {"11120400", std::nullopt, 2},
                           {"1113", std::nullopt, 3},
                           {"1112", std::nullopt, 4}});
    page.locate("FICHA", Value(4));
    ResumeWatch watch(page, "FICHA");
    page.addObserver(&watch);
    choose(RelacionarTipo::Receita, "41112020000");
    page.removeObserver(&watch);
    // The only reset arrives with the cursor already back on allocation 4, so the grid never
    // redraws while the cursor is elsewhere.
    EXPECT_EQ(watch.shownOn, std::vector<std::string>{"4"});

    // The same holds on an expense page, whose chosen row is found by CATEC instead of FICHA.
    fillExpensePage(page, {{"3.3.90", std::nullopt}, {"3.3.90.30", std::nullopt}, {"3.3.91", std::nullopt}});
    page.locate("CATEC", Value("3.3.90"));
    ResumeWatch expenseWatch(page, "CATEC");
    page.addObserver(&expenseWatch);
    choose(RelacionarTipo::Despesa, "333903000", "D01");
    page.removeObserver(&expenseWatch);
    EXPECT_EQ(expenseWatch.shownOn, std::vector<std::string>{"3.3.90"});
}

// One confirmed choice and the warning it should raise.
struct RefusalCase {
    RelacionarTipo tipo;
    std::string codigo;
    std::string tag;
    const char* message; // nullptr: accepted
};

class ManualChoiceRefusal : public ManualChoice, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ManualChoiceRefusal, ChecksTheConfirmedRow)
{
    const RefusalCase& c = GetParam();
    // A revenue case replaces the deduction page with a revenue page, so each case runs on a page
    // of its own kind.
    fillDeductionPage(page, {{"95101721010200", std::nullopt}, {"95101722010100", std::nullopt}});
    if (c.tipo == RelacionarTipo::Receita)
        fillRevenuePage(page, {{"1112", std::nullopt}, {"11120400", std::nullopt}});
    choose(c.tipo, c.codigo, c.tag);
    // A refusal shows exactly one message, with caption "Atenção" and the Information icon, and
    // leaves the page unchanged. An accepted deduction writes only the current row.
    if (c.message) {
        EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(messages.shown()[0].caption, QStringLiteral("Atenção"));
        EXPECT_EQ(messages.shown()[0].icon, MessageIcon::Information);
        EXPECT_EQ(page.changeCount(), 0);
    } else {
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_EQ(siopsCodes(page), (std::vector<std::string>{c.codigo, "<null>"})); // no propagation
    }
}

// With tag "D02" a deduction code is accepted. With "R05" it is refused as not a deduction, even
// for "4". An empty tag is refused as a title on both kinds, also for an empty code.
INSTANTIATE_TEST_SUITE_P(
    Rows, ManualChoiceRefusal,
    ::testing::Values(
        RefusalCase{RelacionarTipo::Deducao, "49517210102", "D02", nullptr},
        RefusalCase{RelacionarTipo::Deducao, "41721010200", "R05", "A Conta Relacionada Não é um Conta de Dedução!"},
        RefusalCase{RelacionarTipo::Deducao, "4", "R05", "A Conta Relacionada Não é um Conta de Dedução!"},
        RefusalCase{RelacionarTipo::Deducao, "49000000000", "", "A Conta Relacionada Não Pode Ser Título!"},
        RefusalCase{RelacionarTipo::Receita, "41000000000", "", "A Conta Relacionada Não Pode Ser Título!"},
        RefusalCase{RelacionarTipo::Receita, "", "", "A Conta Relacionada Não Pode Ser Título!"}));

TEST_F(ManualChoice, AnEmptyPageOpensThePickerAndChangesNothing)
{
    // Each kind is filled with no rows. The picker still opens, with status " - " and the bare
    // prefix as its code, but its answer is written nowhere.
    fillRevenuePage(page, {});
    choose(RelacionarTipo::Receita, "49517210102", "D02");
    fillExpensePage(page, {});
    choose(RelacionarTipo::Despesa, "49517210102", "D02");
    fillDeductionPage(page, {});
    choose(RelacionarTipo::Deducao, "49517210102", "D02");
    for (const PickerRequest& request : picker.requests) {
        EXPECT_EQ(request.status, QStringLiteral(" - "));
    }
    EXPECT_EQ(page.changeCount(), 0);
    EXPECT_EQ(picker.requests[0].code, QStringLiteral("4"));
    EXPECT_EQ(picker.requests[1].code, QStringLiteral("3"));
    EXPECT_EQ(picker.requests[2].code, QStringLiteral("49"));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ManualChoice, GoingBackFromThePickerChangesNothing)
{
    fillRevenuePage(page, {{"1112", std::nullopt}});
    // An empty answer stands for leaving the picker without a choice.
    picker.answer.reset();
    chooseCodeByHand(page, RelacionarTipo::Receita, tabdef.folder + QStringLiteral("SIOPS_RECEITA.XML"),
                     picker.picker());
    EXPECT_EQ(page.changeCount(), 0);
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(ManualChoice, AMissingCodeListIsReportedBeforeAnyPicker)
{
    fillRevenuePage(page, {{"1112", std::nullopt}});
    picker.answer = PickedCode{"41112020000", "R01"};
    // The list file does not exist, so the message comes before the picker is asked and the page
    // is left untouched.
    chooseCodeByHand(page, RelacionarTipo::Receita, tabdef.folder + QStringLiteral("ELSEWHERE.XML"), picker.picker());
    EXPECT_TRUE(picker.requests.empty());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Tabdef está desatualizado! Atualize o Modulo "
                                                           "\"Definição das Tabelas\"!\rO seguinte erro ocorreu: "
                                                           "Arquivo XML não Encontrado")});
    EXPECT_EQ(messages.shown()[0].style, MessageStyle::Plain);
    EXPECT_EQ(page.changeCount(), 0);
}

} // namespace
