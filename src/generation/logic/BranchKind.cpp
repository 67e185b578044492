/*
 * Keeps the facts of the three branch kinds in one table, built once, and finds a kind's entry by
 * using its enum value as the index.
 */
#include "generation/logic/BranchKind.h"

#include "relationship/logic/CodeList.h"

namespace siops {

const std::array<BranchFacts, 3>& branchKinds()
{
    // Each entry's position must equal its kind's value in BranchKind, because branchFacts indexes
    // by that value. Only the sub-function entry writes its codes undotted.
    static const std::array<BranchFacts, 3> kinds{{
        {BranchKind::Receita, kListaReceita, QStringLiteral("IMPORTAR_RECEITA_SIOPS"),
         QStringLiteral("Receita da Administração Direta - Exercicio "),
         QStringLiteral("Receita da Administração Direta - Bimestral - Exercicio "), QStringLiteral("EXP_03_M"),
         QStringLiteral("Receita_Adm_Direta.IMPT"), true},
        {BranchKind::Despesa, kListaDespesa, QStringLiteral("IMPORTAR_DESPESA_SIOPS"),
         QStringLiteral("Despeas da Administração Direta - Exercicio "),
         QStringLiteral("Despeas da Administração Direta - Bimestral - Exercicio "), QStringLiteral("EXP_01_M"),
         QStringLiteral("Despesa_Adm_Direta.IMPT"), true},
        {BranchKind::SubFuncao, kListaDespesaSub, QStringLiteral("IMPORTAR_DESPESA_SUB_SIOPS"),
         QStringLiteral("Despeas da Administração Direta - Por SubFunção - Exercicio "),
         QStringLiteral("Despeas da Administração Direta - Por SubFunção - Bimestral - Exercicio "),
         QStringLiteral("EXP_05_M"), QStringLiteral("SubFuncao_Adm_Direta.IMPT"), false},
    }};
    return kinds;
}

const BranchFacts& branchFacts(BranchKind kind)
{
    // at() throws std::out_of_range for a value outside the three kinds rather than reading past
    // the table.
    return branchKinds().at(static_cast<std::size_t>(kind));
}

} // namespace siops
