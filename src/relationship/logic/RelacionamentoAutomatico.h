#pragma once

#include "relationship/logic/RelacionarTipo.h"

#include <QString>
#include <functional>

namespace siops {

class DataSet;
class SqlDataSet;

// The query that derives each revenue account's SIOPS code from its own budget classification
// in the year: "4" and the digits of its budget nature for accounts collected in the year,
// "49" and the digits of the deduction's nature for the account of a deduction posted in the
// year. Rows (CODIGO, SIOPS): the trimmed account code and the derived code.
QString revenueDerivationQuery(int year);
// The same for expense categories used by a health allocation of the year: "3", the category's
// digits and "00".
QString expenseDerivationQuery(int year);

// The year whose figures derive the codes of a page: the exercise held in CADCLI.mexer for the
// current-exercise page, the one before for the previous-exercise page. The year is spliced
// into the query's date literals, so it must be a whole number; anything else raises the
// conversion error.
int derivationYear(const QString& mexer, bool previousExercise);

// Walks the derived codes in the order the query gave them and gives each valid one to every
// unrelated account whose code begins with the row's account code, so that the first derived
// code that reaches an account decides it. Accounts that hold a code keep it. Ends on the
// page's first row. Returns how many accounts it filled.
int relateFromDerivedCodes(DataSet& page, RelacionarTipo tipo, DataSet& derived, DataSet& codeList);

// Where the automatic relationship works: the page in front of the user, its query dataset on
// the page's own connection, the editor's copy of the code list, and what it needs to find the
// year and the list.
struct RelacionamentoAutomatico {
    DataSet& page;
    RelacionarTipo tipo;
    bool previousExercise;
    SqlDataSet& derived;
    DataSet& codeList;
    QString listFile;  // the kind's code list, reloaded by every run
    // Reads CADCLI.mexer afresh.
    std::function<QString()> readExercise;
    // Runs the database work while the user is told to wait (the editor's wait window).
    std::function<void(const std::function<void()>&)> whileWaiting;
};

// "Executar o Relacionamento Automático": relates every unrelated revenue account or expense
// category of the page whose derived code is valid in the freshly reloaded code list, then
// says so. Nothing happens on a deduction page; a missing list is reported and no query runs.
// Errors reach the caller with the accounts already filled left pending.
void runAutomaticRelationship(const RelacionamentoAutomatico& run);

} // namespace siops
