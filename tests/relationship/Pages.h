#pragma once

// Small relationship pages in memory, laid out as the editor's page datasets are, and the
// sample code lists in a temporary auxiliary-tables folder.

#include "core/dataset/DataSet.h"

#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

namespace siops::testing {

// One account of a page: its code and its SIOPS code (nullopt: no value).
struct Account {
    std::string code;
    std::optional<std::string> siops;
    int ficha = 0;  // revenue and deduction pages; 0 numbers the rows from 1
};

// A revenue page (CONTA_SIOPS, FICHA, CODRE, NOMRE) ordered by CODRE.
void fillRevenuePage(DataSet& page, const std::vector<Account>& accounts);
// An expense page (CONTA_SIOPS, CATEC, NOME) in the given order, as the query returned it.
void fillExpensePage(DataSet& page, const std::vector<Account>& accounts);
// A deduction page (CONTA_SIOPS, FICHA, CODRE_REF, NOMRE) ordered by CODRE_REF.
void fillDeductionPage(DataSet& page, const std::vector<Account>& accounts);

// The SIOPS code of the page's row whose account code (and FICHA, when given) is this; "<null>"
// for no value.
std::string siopsOf(DataSet& page, const std::string& codeField, const std::string& code, int ficha = 0);

// Every row's SIOPS code in the page's order, "<null>" for no value.
std::vector<std::string> siopsCodes(DataSet& page);

// Accounts whose codes hold a quote, "_" and "%", beside codes that a LIKE pattern made of
// those codes would reach as well; and what they hold, in page order, once 11'2 has been given
// 4A, 11_2 4B and 11% 4C by a prefix match that takes every character as itself.
std::vector<Account> accountsWithQuotesAndWildcards();
std::vector<std::string> codesMatchedAsCharacters();

// A temporary auxiliary-tables folder holding the sample code lists.
struct Tabdef {
    QTemporaryDir dir;
    QString folder;  // ends with "/"
    Tabdef();
};

// A code list dataset with these rows (CODIGO, CHAVE, TAG; nullopt CHAVE: no value), indexed
// by CODIGO as the editor keeps it.
struct CodeRow {
    std::string codigo;
    std::optional<std::string> chave;
    std::string tag = "T";
};
void fillCodeList(DataSet& list, const std::vector<CodeRow>& rows);

} // namespace siops::testing
