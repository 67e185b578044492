#pragma once

// The revenue branch: the municipality's revenue and deduction sums matched against the SIOPS
// revenue code list. The annual run sets last year's initial budget and collections beside this
// year's initial budget; the bimonthly run the updated budget and the collections of the year
// up to the end of the bimester. Deductions enter as negative amounts.

#include "generation/logic/GenerationRun.h"
#include "generation/logic/QueryText.h"
#include "generation/logic/SummedSource.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace siops {

// The summing query of a pass: per entity (grouped by entity too, every deduction sum going to
// the entity of one of its revenue accounts) or consolidated (every row with EMPRESA 0).
enum class RevenueSums { AnualAnterior, AnualAtual, Bimestral };
QueryLines revenueQueryLines(RevenueSums sums, bool perEntity);
QString revenueQueryText(RevenueSums sums, bool perEntity);

// The amount columns a pass reads from its sums, and the generation dataset's fields they go
// to, in the same order: the previous exercise's budget and collections or the bimester's
// updated budget and collections into VALOR1 and VALOR2, the current exercise's initial budget
// into VALOR3.
const std::vector<std::string>& revenueAmountSources(RevenueSums sums);
const std::vector<std::string>& revenueAmountTargets(RevenueSums sums);

// Matches the code list, from its first row to its last, against the pass's sums added up per
// code and stores the figures in the generation dataset as the sums give them: a code with
// figures gets a row with the list row's TIPO, CODIGO, CHAVE and TAG (as text) and the pass's
// amounts; a code without figures, or a list row without a code, gets nothing. The current
// exercise's pass (the second annual one) orders the dataset by CODIGO and completes the row
// the first pass stored for the code, the first of them when there are two, adding a row only
// for a code the first pass did not store.
//
// rowDone runs after every list row (the progress of the pass). Returns the rows the pass
// added or completed.
int matchRevenueCodes(RevenueSums sums, DataSet& codeList, const SummedSource& totalsByCode, DataSet& generation,
                      const std::function<void()>& rowDone);

class ReceitaBranch : public GenerationBranch {
public:
    // Orders the list by CODIGO; the order stays for the lists loaded after it.
    void listLoaded(DataSet& list) override;
    void runPass(PassContext& pass) override;
};

} // namespace siops
