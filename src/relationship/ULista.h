#pragma once

#include "relationship/logic/CodeList.h"

#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace siops {

class DataSet;
struct GridCell;
struct GridCellColors;

// Lets the user choose a SIOPS code from a code list file in the modal picker "LISTA". Returns
// the confirmed row ("&OK", Enter in the list, a double-click on a row that is not a title), or
// nothing when the user went back ("&Voltar", Esc). Raises siops::Error when the file cannot
// be read as a code list.
std::optional<PickedCode> pickSiopsCode(const PickerRequest& request, QWidget* parent = nullptr);

// The picker's search over its list: a code prefix narrows it to the codes that begin with it
// (the description is then not looked at); otherwise words of the description narrow it to
// the descriptions that contain them, upper-cased; with both empty the whole list shows. The
// typed texts are matched as the characters they hold: a quote, "%" or "_" is only itself.
void searchCodeList(DataSet& list, const QString& code, const QString& description);

// The description search text as the picker matches it: the letters a to z upper-cased, every
// other character (accented letters among them) as typed.
QString descriptionSearchText(const QString& typed);

// Keeps a code list whole while the picker shows it: a row added is dropped at once, a
// deletion refused in silence.
void keepListWhole(DataSet& list);

// The picker's row colours: zebra rows, rows whose CHAVE is empty or "N" highlighted, the
// current row in orange, bold when highlighted.
void listaCellColors(const DataSet& list, const GridCell& cell, GridCellColors& colors);

} // namespace siops
