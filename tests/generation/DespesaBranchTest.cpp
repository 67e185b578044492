/*
 * Tests for matchExpenseCodes, which walks a code list against a SummedSource over collector-style
 * figures and writes the matching expense lines into a generation DataSet. Each parametrised case
 * runs its passes in order on one generation, each pass with a fresh source. The case checks each
 * pass's return value and the final rows as rowsOf renders them. A separate test checks the change
 * log that the two exercises leave, and another pins the exact text bimonthlyExpenseText builds
 * for each view, with and without entities.
 */
#include "generation/logic/DespesaBranch.h"

#include "MatchingRows.h"
#include "core/dataset/DataSet.h"

#include <gtest/gtest.h>

#include <optional>

namespace siops {
namespace {

using testing::SourceRow;
using testing::Strings;
using testing::loadCodeList;
using testing::rowsOf;

// The collector's health expense figures, per entity and code, as a summing source returns them.
void loadSource(DataSet& source, ExpenseView view, ExpensePass pass, const std::vector<SourceRow>& rows)
{
    // The key field is 14 wide for category codes, which leaves room for ten-character codes, and
    // 3 wide for sub-functions.
    const FieldDef code = FieldDef::string(expenseKeyField(view), view == ExpenseView::ByCategory ? 14 : 3);
    testing::loadSource(source, code, expenseAmountSources(pass), rows);
}

// Builds an empty generation table. A CATEC column is added only in the category view, then five
// amounts, CHAVE and TAG.
void createGeneration(DataSet& generation, ExpenseView view)
{
    std::vector<FieldDef> fields{FieldDef::string("TIPO", 30), FieldDef::string("CODIGO", 30)};
    if (view == ExpenseView::ByCategory)
        fields.push_back(FieldDef::string("CATEC", 30));
    for (const char* amount : {"VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR5"})
        fields.push_back(FieldDef::float64(amount));
    fields.push_back(FieldDef::string("CHAVE", 30));
    fields.push_back(FieldDef::string("TAG", 30));
    generation.setFields(fields);
    generation.createDataSet();
}

// One branch run over in-memory sources: the passes in order, each with its source rows.
struct Pass {
    ExpensePass pass;
    std::vector<SourceRow> source;
    std::optional<int> entity = std::nullopt; // the entity filter, none for consolidated figures
};

// codes is the list that is walked, counts holds each pass's return value in order, and rows holds
// the generation after all passes, as rowsOf renders it.
struct BranchCase {
    const char* name;
    ExpenseView view;
    Strings codes;
    std::vector<Pass> passes;
    std::vector<int> counts;
    Strings rows;
};

// Lets gtest print a failing case by its name.
void PrintTo(const BranchCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExpenseMatching : public ::testing::TestWithParam<BranchCase> {};

TEST_P(ExpenseMatching, StoresTheFiguresOfEveryListCodeThatHasThem)
{
    const BranchCase& c = GetParam();
    DataSet list, generation;
    loadCodeList(list, c.codes);
    createGeneration(generation, c.view);
    std::vector<int> counts;
    int rowsDone = 0;
    for (const Pass& pass : c.passes) {
        DataSet source;
        loadSource(source, c.view, pass.pass, pass.source);
        // The filter is set before SummedSource is built over the source, so the sums only see
        // that entity's rows.
        if (pass.entity) {
            source.setFilter(Filter::equals("EMPRESA", Value(*pass.entity)));
            source.setFiltered(true);
        }
        const SummedSource sums(source, expenseKeyField(c.view), expenseAmountSources(pass.pass));
        // Reset for each pass. The callback must fire once per list row, duplicates and unmatched
        // codes included.
        rowsDone = 0;
        counts.push_back(matchExpenseCodes(c.view, pass.pass, list, sums, generation, [&] { ++rowsDone; }));
        EXPECT_EQ(rowsDone, static_cast<int>(c.codes.size())) << "every list row advances the pass's gauge";
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(rowsOf(generation), c.rows);
}

using P = ExpensePass;
const auto byCategory = ExpenseView::ByCategory;
const auto bySubFunction = ExpenseView::BySubFunction;

// In these expectations, the T number of each line is the index of its code in the list. Take
// 333903000 in the first case: the previous pass gives 45000+432000=477000, 36000+279000=315000,
// 36000+243000=279000 and 36000+220500.45=256500.45, and the current pass gives
// 50000+450000=500000. 330000000 has no source row and gets no line, and the row with no code is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Branches, ExpenseMatching,
    ::testing::Values(
        BranchCase{"AnnualConsolidatedSumsTheEntitiesOfACode",
                   byCategory,
                   {"330000000", "331901100", "333903000", "344905100"},
                   {{P::PreviousExercise,
                     {{1, "333903000", {45000, 36000, 36000, 36000}},
                      {2, "331901100", {2070000, 2070000, 2025000, 2025000}},
                      {2, "333903000", {432000, 279000, 243000, 220500.45}},
                      {2, std::nullopt, {54000, 27000, 27000, 27000}}}},
                    {P::CurrentExercise,
                     {{1, "333903000", {50000}}, {2, "333903000", {450000}}, {2, "344905100", {500000}}}}},
                   {2, 2},
                   {"331901100 331901100 T1 2070000.00 2070000.00 2025000.00 2025000.00 -",
                    "333903000 333903000 T2 477000.00 315000.00 279000.00 256500.45 500000.00",
                    "344905100 344905100 T3 - - - - 500000.00"}},
        BranchCase{"OneEntityKeepsItsOwnRows",
                   byCategory,
                   {"333903000", "344905200"},
                   {{P::PreviousExercise,
                     {{1, "333903000", {45000, 36000, 36000, 36000}},
                      {2, "333903000", {432000, 279000, 243000, 220500.45}},
                      {1, "344905200", {180000, 135000, 135000, 0}}},
                     2},
                    {P::CurrentExercise, {{1, "344905200", {200000}}, {2, "333903000", {450000}}}, 2}},
                   {1, 1},
                   {"333903000 333903000 T0 432000.00 279000.00 243000.00 220500.45 450000.00"}},
        BranchCase{"EveryAmountIsRoundedToCentsAndANullSumIsZero",
                   byCategory,
                   {"331901100", "331901300"},
                   {{P::Bimonthly,
                     {{2, "331901100", {0.125, -0.125, 2.675, std::nullopt}},
                      {2, "331901300", {0.004, -0.004, 1.005, 4567.891}}},
                     std::nullopt}},
                   {2},
                   {"331901100 331901100 T0 0.13 -0.13 2.67 0.00 -", "331901300 331901300 T1 0.00 0.00 1.00 4567.89 -"}},
        BranchCase{"AListCodeStandingTwiceGivesOneExpenseLine",
                   byCategory,
                   {"333903000", "333903000"},
                   {{P::PreviousExercise, {{2, "333903000", {10, 20, 30, 40}}}},
                    {P::CurrentExercise, {{2, "333903000", {50}}}}},
                   {1, 2},
                   {"333903000 333903000 T0 10.00 20.00 30.00 40.00 50.00"}},
        BranchCase{"ATenCharacterCodeKeepsOneLineWithBothExercises",
                   byCategory,
                   {"3339030001", "3339030001"},
                   {{P::PreviousExercise, {{2, "3339030001", {10, 20, 30, 40}}}},
                    {P::CurrentExercise, {{2, "3339030001", {50}}}}},
                   {1, 2},
                   {"3339030001 333903000 T0 10.00 20.00 30.00 40.00 50.00"}},
        BranchCase{"ACodeOfTheCurrentExerciseOnlyComesAfterThePreviousExercisesCodes",
                   byCategory,
                   {"331901100", "333903000"},
                   {{P::PreviousExercise, {{2, "333903000", {1, 2, 3, 4}}}},
                    {P::CurrentExercise, {{2, "331901100", {5}}}}},
                   {1, 1},
                   {"333903000 333903000 T1 1.00 2.00 3.00 4.00 -", "331901100 331901100 T0 - - - - 5.00"}},
        BranchCase{"ACodeOfTheSourceThatTheListLacksLeavesNoTrace",
                   byCategory,
                   {"331901100"},
                   {{P::Bimonthly, {{2, "339999999", {1, 2, 3, 4}}, {2, "33190110", {1, 2, 3, 4}}}}},
                   {0},
                   {}},
        BranchCase{"ASubFunctionStandingTwiceGivesTwoRowsAndOnlyTheFirstGetsTheBudget",
                   bySubFunction,
                   {"301", "302", "301"},
                   {{P::PreviousExercise, {{1, "301", {1, 2, 3, 4}}, {2, "301", {10, 20, 30, 40}}}},
                    {P::CurrentExercise, {{1, "301", {5}}, {2, "302", {6}}}}},
                   {2, 3},
                   {"301 T0 11.00 22.00 33.00 44.00 5.00", "301 T2 11.00 22.00 33.00 44.00 -", "302 T1 - - - - 6.00"}},
        BranchCase{"BimonthlySubFunctionsAddARowForEveryListRow",
                   bySubFunction,
                   {"301", "301", "303"},
                   {{P::Bimonthly, {{0, "301", {1, 2, 3, 4}}, {0, "305", {1, 2, 3, 4}}}}},
                   {2},
                   {"301 T0 1.00 2.00 3.00 4.00 -", "301 T1 1.00 2.00 3.00 4.00 -"}}),
    [](const ::testing::TestParamInfo<BranchCase>& info) { return std::string(info.param.name); });

// The current exercise's pass completes the rows of the previous one: the change log holds the
// previous pass's insertions and then the completions, which the intermediate file carries.
TEST(ExpenseMatchingLog, TheCurrentExerciseCompletesTheRowsThePreviousOneInserted)
{
    DataSet list, generation, previous, current;
    loadCodeList(list, {"331901100", "333903000"});
    createGeneration(generation, byCategory);
    loadSource(previous, byCategory, P::PreviousExercise,
               {{2, "331901100", {1, 2, 3, 4}}, {2, "333903000", {1, 2, 3, 4}}});
    loadSource(current, byCategory, P::CurrentExercise, {{2, "333903000", {5}}});
    matchExpenseCodes(byCategory, P::PreviousExercise, list, SummedSource(previous, "CATEC", expenseAmountSources(P::PreviousExercise)),
                      generation, {});
    matchExpenseCodes(byCategory, P::CurrentExercise, list, SummedSource(current, "CATEC", expenseAmountSources(P::CurrentExercise)),
                      generation, {});

    // The first two entries are the previous pass's insertions; the third is the current pass's
    // modification, recorded against stored row 2.
    const std::vector<ChangeLogEntry> log{{1, 0, row_state::Inserted}, {2, 0, row_state::Inserted}, {3, 2, row_state::Modified}};
    EXPECT_EQ(generation.changeLog(), log);
    // Stored row 2 still holds what the previous pass inserted, now flagged Superseded, and lacks
    // the current pass's VALOR5.
    EXPECT_EQ(generation.storedRow(2).state, row_state::Inserted | row_state::Superseded);
    EXPECT_TRUE(generation.storedRow(2).values[generation.fieldIndex("VALOR5")].isNull());
}

TEST(BimonthlyExpenseText, IsTheSourcesOneLineTextToTheBlank)
{
    // The "true" texts take EMPRESA from D.EMPRESA, and the "false" texts use a constant 0. Only
    // the category view joins TABCATEC for CONTA_SIOPS; the sub-function view keys on D.SUBFUNCAO.
    const std::vector<std::pair<QString, QString>> texts{
        {bimonthlyExpenseText(byCategory, true),
         QStringLiteral("SELECT   D.EMPRESA,   C.CONTA_SIOPS AS CATEC,   SUM((A.DOTAC)+(A.ALTDO)) AS PREV_ATUAL,   SUM(A.EMPATUAL) AS EMPENHADO,   SUM(A.LIQATUAL) AS LIQUIDADO,   SUM(A.PAGOATUAL) AS PAGO from DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A INNER JOIN DESDIS AS D ON D.FICHA=A.FICHA INNER JOIN TABCATEC AS C ON C.CATEC = A.CATEC WHERE     (D.EXTRA = 'N') AND (D.FUNCAO LIKE '10%') GROUP BY 1,2")},
        {bimonthlyExpenseText(byCategory, false),
         QStringLiteral("SELECT   CAST('0' AS INTEGER) AS EMPRESA,   C.CONTA_SIOPS AS CATEC,   SUM((A.DOTAC)+(A.ALTDO)) AS PREV_ATUAL,   SUM(A.EMPATUAL) AS EMPENHADO,   SUM(A.LIQATUAL) AS LIQUIDADO,   SUM(A.PAGOATUAL) AS PAGO from DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A INNER JOIN DESDIS AS D ON D.FICHA=A.FICHA INNER JOIN TABCATEC AS C ON C.CATEC = A.CATEC WHERE     (D.EXTRA = 'N') AND (D.FUNCAO LIKE '10%') GROUP BY 1,2")},
        {bimonthlyExpenseText(bySubFunction, true),
         QStringLiteral("SELECT   D.EMPRESA,   D.SUBFUNCAO,   SUM((A.DOTAC)+(A.ALTDO)) AS PREV_ATUAL,   SUM(A.EMPATUAL) AS EMPENHADO,   SUM(A.LIQATUAL) AS LIQUIDADO,   SUM(A.PAGOATUAL) AS PAGO from DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A INNER JOIN DESDIS AS D ON D.FICHA=A.FICHA WHERE     (D.EXTRA = 'N') AND (D.FUNCAO LIKE '10%') GROUP BY 1,2")},
        {bimonthlyExpenseText(bySubFunction, false),
         QStringLiteral("SELECT   CAST('0' AS INTEGER) AS EMPRESA,   D.SUBFUNCAO,   SUM((A.DOTAC)+(A.ALTDO)) AS PREV_ATUAL,   SUM(A.EMPATUAL) AS EMPENHADO,   SUM(A.LIQATUAL) AS LIQUIDADO,   SUM(A.PAGOATUAL) AS PAGO from DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A INNER JOIN DESDIS AS D ON D.FICHA=A.FICHA WHERE     (D.EXTRA = 'N') AND (D.FUNCAO LIKE '10%') GROUP BY 1,2")},
    };
    for (const auto& [built, expected] : texts)
        EXPECT_EQ(built, expected);
}

} // namespace
} // namespace siops
