#pragma once

#include "core/db/Connection.h"

namespace siops {

// The transaction of a save as a scope: begun (read-committed) when the scope opens, or the one
// already open on the connection carried on, and rolled back when the scope ends without
// commit(), whichever way it ends. No path out of a save, an error included, leaves a
// transaction open on the connection, and the rollback comes before the error reaches the user.
class TransactionScope {
public:
    explicit TransactionScope(Connection& connection);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    void commit();
    void rollback();

private:
    Connection& connection_;
    bool ended_ = false;
};

} // namespace siops
