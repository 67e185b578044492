#pragma once

#include "core/dataset/DataSet.h"
#include "generation/logic/GenerationRun.h"
#include "generation/logic/SummedSource.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace siops {

// The health function's expense figures go to the collector twice: by SIOPS expense code (the
// code an expense category is related to) and by budget sub-function (301 basic care, 302
// hospital care, ...), which needs no relationship at all.
enum class ExpenseView { ByCategory, BySubFunction };

// The passes of a branch: the annual run reports the previous exercise's execution and the
// current exercise's budget; the bimonthly run the current exercise up to the bimester's end.
enum class ExpensePass { PreviousExercise, CurrentExercise, Bimonthly };

// The text the bimonthly source runs: per entity (one row per entity and code, the entity
// filter then keeps one entity's rows) or consolidated (one row per code over all entities).
// Only allocations marked 'N' count here.
QString bimonthlyExpenseText(ExpenseView view, bool perEntity);

// The source's code column: "CATEC" (the category's SIOPS code) or "SUBFUNCAO".
std::string expenseKeyField(ExpenseView view);

// The amount columns a pass reads from its source, in the order of expenseAmountTargets.
const std::vector<std::string>& expenseAmountSources(ExpensePass pass);

// The generation dataset's fields those amounts go to: the execution into VALOR1 to VALOR4, the
// current exercise's appropriation into VALOR5.
const std::vector<std::string>& expenseAmountTargets(ExpensePass pass);

// Matches the code list, from its first row to its last, against the pass's summed source and
// stores the figures in the generation dataset: a code with figures gets a row with the list
// row's TIPO, CODIGO, CHAVE and TAG (as text) and the pass's amounts, each rounded to cents; an
// expense row also keeps CATEC, the code's first nine characters. A code without figures gets
// nothing.
//
// By SIOPS code every pass first looks for the row stored under the same whole CODIGO (never
// under CATEC, which a code of ten or more characters would miss): the current exercise's
// appropriation completes it, the other passes leave it as it is, so a code the list holds
// twice, or a long one with figures in both exercises, still gives one line. By sub-function only the current-exercise
// pass looks (and completes the first row found); the others add a row for every list row.
//
// rowDone runs after every list row (the progress of the pass). Returns the rows the pass
// added or completed.
int matchExpenseCodes(ExpenseView view, ExpensePass pass, DataSet& codeList, const SummedSource& sums,
                      DataSet& generation, const std::function<void()>& rowDone);

// The expense branch (by SIOPS code, into cdsGERAR_DES) or the sub-function branch (into
// cdsGERAR_DES_SUB) of a run. Each pass opens its source of the data module for the pass's
// period and entity (the annual sources on their own texts, the bimonthly one on the text of
// bimonthlyExpenseText), sums it per code once and matches the code list against the sums.
class DespesaBranch : public GenerationBranch {
public:
    explicit DespesaBranch(ExpenseView view) : view_(view) {}
    void runPass(PassContext& pass) override;

private:
    ExpenseView view_;
};

} // namespace siops
