#pragma once

#include "relationship/logic/RelacionarTipo.h"
#include "relationship/logic/CodeList.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace siops {

class DataSet;

// How the manual choice asks the user for a code: the editor passes pickSiopsCode, a test a
// scripted answer.
using CodePicker = std::function<std::optional<PickedCode>(const PickerRequest&)>;

// The code the picker opens narrowed to, from the account in front of the user: a revenue
// account's budget nature lies in the first digits of its code ("4" and the first four of
// CODRE; an account of the deduction group, CODRE beginning with 9, gets "49"), an expense
// category's in its first six digits ("3" and CATEC without dots), a deduction always "49".
QString prefilledCode(RelacionarTipo tipo, const std::string& accountCode);

// One press of F2 on a relationship page: the user picks a code for the current account from
// the kind's code list file (a missing one is reported and no picker opens); the code
// replaces the account's own and, on revenue and expense pages, passes to every unrelated
// account whose code begins with the account's code. A title row, or on a deduction page a
// code outside the deductions (not beginning with "49"), is refused with a message. The page
// ends on the chosen account; every change stays pending for the save.
void chooseCodeByHand(DataSet& page, RelacionarTipo tipo, const QString& listFile, const CodePicker& pick);

} // namespace siops
