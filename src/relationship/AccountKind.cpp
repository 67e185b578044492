/*
 * Maps each account kind to the field holding its code, the field holding its name and its SIOPS
 * code list file. It also finds that file in the auxiliary-tables folder and tells the user when
 * it is missing.
 */
#include "relationship/AccountKind.h"

#include "core/Paths.h"
#include "core/base/MessageService.h"

namespace siops {

std::string accountCodeField(AccountKind kind)
{
    switch (kind) {
    case AccountKind::Revenue: return "CODRE";
    case AccountKind::Expense: return "CATEC";
    case AccountKind::Deduction: break;
    }
    // Deduction reaches this line by leaving the switch, so its code field is CODRE_REF.
    return "CODRE_REF";
}

std::string accountNameField(AccountKind kind)
{
    return kind == AccountKind::Expense ? "NOME" : "NOMRE";
}

QString codeListFileName(AccountKind kind)
{
    return kind == AccountKind::Expense ? QStringLiteral("SIOPS_DESPESA.XML") : QStringLiteral("SIOPS_RECEITA.XML");
}

QString existingCodeListFile(const QString& tabdefFolder, AccountKind kind)
{
    return existingFileIgnoringCase(tabdefFolder + codeListFileName(kind));
}

void reportMissingCodeList()
{
    showMessage(QStringLiteral("Tabdef está desatualizado! Atualize o Modulo \"Definição das Tabelas\"!\r"
                               "O seguinte erro ocorreu: Arquivo XML não Encontrado"));
}

} // namespace siops
