#pragma once

#include <QString>
#include <string>

namespace siops {

// What a relationship page lists: the municipality's revenue accounts (one row per allocation
// FICHA of RECDIS), its expense categories (TABCATEC) or its revenue deduction records.
enum class AccountKind { Revenue, Expense, Deduction };

// The field of a page that holds the account's own code: CODRE, CATEC or CODRE_REF.
std::string accountCodeField(AccountKind kind);
// The field that names the account: NOMRE or NOME.
std::string accountNameField(AccountKind kind);
// The code list a page's accounts relate to: "SIOPS_RECEITA.XML" for revenue and deductions,
// "SIOPS_DESPESA.XML" for expense categories.
QString codeListFileName(AccountKind kind);
// The path of the kind's code list in the auxiliary-tables folder (which ends with a
// separator), found as the product family's modules find their files; empty when missing.
QString existingCodeListFile(const QString& tabdefFolder, AccountKind kind);
// Tells the user that the auxiliary-tables module must install the code lists first.
void reportMissingCodeList();

} // namespace siops
