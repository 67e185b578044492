#pragma once

#include "relationship/logic/RelacionarTipo.h"

#include <QString>
#include <functional>

namespace siops {

class DataSet;

// The file an export writes: the chosen name with ".xml" appended when the file's own name
// (not a folder on its path) lacks ".XML" in any letter case.
QString exportFileName(const QString& chosen);

// Writes the relationships of a revenue or expense page as a relationship file (a data packet
// with CONTA_SIOPS and CODIGO, the account code): one row per related account in the page's
// order, each an inserted row of the packet's change log. `packet` is the editor's export
// dataset, rebuilt from scratch. Says "Exportado Com Sucesso!" when the file is written; an
// error writing it reaches the caller.
void exportRelationships(DataSet& page, RelacionarTipo tipo, DataSet& packet, const QString& file);

// Applies a relationship file to a page: on a revenue page each file row overwrites the code
// of the first account with exactly its CODIGO; on an expense page it fills every unrelated
// category whose code begins with its CODIGO. Rows without a code are passed by. A file
// without rows is reported and changes nothing. The page ends on its first row, its changes
// pending for the save. An unreadable file, or one without the two fields, raises the data
// layer's error with the rows already applied left pending.
void importRelationships(DataSet& page, RelacionarTipo tipo, DataSet& packet, const QString& file,
                         const std::function<void(const std::function<void()>&)>& whileWaiting);

} // namespace siops
