/*
 * Checks matchRevenueCodes against small code lists and summing sources, with several passes per
 * case. Each case loads one code list and creates a revenue generation dataset. Each pass then
 * loads a source whose amount fields are named by revenueAmountSources for that pass's sums and
 * may filter it to one entity. It wraps the source in a SummedSource keyed on CODRE and matches it
 * into the shared generation dataset. The test compares each pass's returned count, the progress
 * callback's calls and the final rows rendered by rowsOf.
 */
#include "generation/logic/ReceitaBranch.h"

#include "MatchingRows.h"
#include "core/dataset/DataSet.h"
#include "generation/logic/GeracaoDados.h"
#include "generation/logic/SummedSource.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace siops {
namespace {

using testing::SourceRow;
using testing::Strings;

// The municipality's revenue and deduction sums, per entity and code, as a summing query returns
// them.
void loadSource(DataSet& source, RevenueSums sums, const std::vector<SourceRow>& rows)
{
    testing::loadSource(source, FieldDef::string("CODRE", 25), revenueAmountSources(sums), rows);
}

// One matching run: which revenue sums it fills, and the source rows it sums.
struct Pass {
    RevenueSums sums;
    std::vector<SourceRow> source;
    std::optional<int> entity = std::nullopt; // the entity filter, none for consolidated figures
};

// counts holds the expected return of each pass in order; rows holds the expected rowsOf text
// after all passes.
struct RevenueCase {
    const char* name;
    Strings codes;
    std::vector<Pass> passes;
    std::vector<int> counts;
    Strings rows;
};

// Lets gtest print a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const RevenueCase& c, std::ostream* os)
{
    *os << c.name;
}

class RevenueMatching : public ::testing::TestWithParam<RevenueCase> {};

TEST_P(RevenueMatching, StoresTheFiguresOfEveryListCodeThatHasThem)
{
    const RevenueCase& c = GetParam();
    QTemporaryDir folder;
    DataSet list, generation;
    testing::loadCodeList(list, c.codes);
    createGenerationDataSet(BranchKind::Receita, generation, folder.filePath(QStringLiteral("receita.xml")));
    std::vector<int> counts;
    for (const Pass& pass : c.passes) {
        DataSet source;
        loadSource(source, pass.sums, pass.source);
        // The filter is set before the SummedSource is built, so only that entity's rows are
        // summed; in OneEntityKeepsItsOwnFigures entity 2 yields 10 and 5 for 41113050100 and 300
        // for 41112020000.
        if (pass.entity) {
            source.setFilter(Filter::equals("EMPRESA", Value(*pass.entity)));
            source.setFiltered(true);
        }
        const SummedSource sums(source, "CODRE", revenueAmountSources(pass.sums));
        int rowsDone = 0;
        counts.push_back(matchRevenueCodes(pass.sums, list, sums, generation, [&] { ++rowsDone; }));
        // The callback must run once per list row, including rows whose code has no figures or
        // appears twice.
        EXPECT_EQ(rowsDone, static_cast<int>(c.codes.size())) << "every list row advances the pass's gauge";
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(testing::rowsOf(generation), c.rows);
}

using S = RevenueSums;

INSTANTIATE_TEST_SUITE_P(
    Passes, RevenueMatching,
    ::testing::Values(
        RevenueCase{"AnnualSetsLastYearBesideThisYearsBudget",
                    {"41112020000", "41113050100", "41325010000"},
                    {{S::AnualAnterior,
                      {{1, "41112020000", {100, 90}},
                       {2, "41112020000", {50, 40}},
                       {1, "41113050100", {10, std::nullopt}},
                       {1, std::nullopt, {7, 7}}}},
                     {S::AnualAtual, {{1, "41112020000", {200}}, {2, "41325010000", {300}}}}},
                    {2, 2},
                    {"41112020000 T0 150.00 130.00 200.00", "41113050100 T1 10.00 0.00 -",
                     "41325010000 T2 - - 300.00"}},
        RevenueCase{"ADeductionRelatedToARevenueCodeLowersItsFigures",
                    {"41721010200"},
                    {{S::Bimestral, {{0, "41721010200", {1000, 800}}, {0, "41721010200", {-200, -160}}}}},
                    {1},
                    {"41721010200 T0 800.00 640.00 -"}},
        RevenueCase{"OneEntityKeepsItsOwnFigures",
                    {"41112020000", "41113050100"},
                    {{S::AnualAnterior, {{1, "41112020000", {100, 90}}, {2, "41113050100", {10, 5}}}, 2},
                     {S::AnualAtual, {{1, "41112020000", {200}}, {2, "41112020000", {300}}}, 2}},
                    {1, 1},
                    {"41112020000 T0 - - 300.00", "41113050100 T1 10.00 5.00 -"}},
        RevenueCase{"ACodeStandingTwiceGivesTwoRowsAndOnlyTheFirstIsCompleted",
                    {"41112020000", "41112020000"},
                    {{S::AnualAnterior, {{1, "41112020000", {10, 20}}}}, {S::AnualAtual, {{1, "41112020000", {30}}}}},
                    {2, 2},
                    {"41112020000 T0 10.00 20.00 30.00", "41112020000 T1 10.00 20.00 -"}},
        RevenueCase{"CodesWithoutFiguresAndSourceCodesTheListLacksLeaveNoTrace",
                    {"41112020000", "41113050100"},
                    {{S::Bimestral, {{0, "41325010000", {1, 2}}, {0, "4111202000", {3, 4}}}}},
                    {0},
                    {}}),
    [](const ::testing::TestParamInfo<RevenueCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace siops
