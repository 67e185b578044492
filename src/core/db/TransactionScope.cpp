#include "core/db/TransactionScope.h"

#include "core/base/Error.h"

namespace siops {

TransactionScope::TransactionScope(Connection& connection) : connection_(connection)
{
    if (!connection_.inTransaction())
        connection_.startTransaction();
}

TransactionScope::~TransactionScope()
{
    if (ended_ || !connection_.inTransaction())
        return;
    try {
        connection_.rollback();
    } catch (const Error&) {
        // A connection that cannot even roll back is lost; the engine drops its transaction
        // with it, and the error that brought us here is the one the user must read.
    }
}

void TransactionScope::commit()
{
    connection_.commit();
    ended_ = true;
}

void TransactionScope::rollback()
{
    ended_ = true;
    connection_.rollback();
}

} // namespace siops
