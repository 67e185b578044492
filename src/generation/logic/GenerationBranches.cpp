#include "generation/logic/DespesaBranch.h"
#include "generation/logic/GenerationRun.h"
#include "generation/logic/ReceitaBranch.h"

namespace siops {

// The branch that serves each kind of collector file. A kind without one is left out of the run.
std::unique_ptr<GenerationBranch> createGenerationBranch(BranchKind kind)
{
    switch (kind) {
    case BranchKind::Receita:
        return std::make_unique<ReceitaBranch>();
    case BranchKind::Despesa:
        return std::make_unique<DespesaBranch>(ExpenseView::ByCategory);
    case BranchKind::SubFuncao:
        return std::make_unique<DespesaBranch>(ExpenseView::BySubFunction);
    }
    return nullptr;
}

} // namespace siops
