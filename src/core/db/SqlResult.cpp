/*
 * Finds a result column by name, ignoring letter case; with duplicate names the first one wins.
 */
#include "core/db/SqlResult.h"

namespace siops {

int SqlResult::columnIndex(const QString& name) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    // Also returned when the result has no columns.
    return -1;
}

} // namespace siops
