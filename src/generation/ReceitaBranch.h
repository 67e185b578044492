#pragma once

// The revenue branch: the municipality's revenue and deduction sums matched against the SIOPS
// revenue code list. The annual run sets last year's initial budget and collections beside this
// year's initial budget; the bimonthly run the updated budget and the collections of the year
// up to the end of the bimester. Deductions enter as negative amounts.

#include "generation/GeracaoRun.h"
#include "generation/QueryText.h"

#include <QString>

namespace siops {

// The summing query of a pass: per entity (grouped by entity too, every deduction sum going to
// the entity of one of its revenue accounts) or consolidated (every row with EMPRESA 0).
enum class RevenueSums { AnualAnterior, AnualAtual, Bimestral };
QueryLines revenueQueryLines(RevenueSums sums, bool perEntity);
QString revenueQueryText(RevenueSums sums, bool perEntity);

class ReceitaBranch : public GenerationBranch {
public:
    void runPass(PassContext& pass) override;
};

} // namespace siops
