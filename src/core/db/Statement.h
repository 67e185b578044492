#pragma once

// Running one statement on an attachment within a transaction: the named parameters become the
// client's positional markers with their values in a message beside the text, and a result is
// read column by column from the client's native formats.

#include "core/db/FirebirdApi.h"
#include "core/db/SqlParams.h"
#include "core/db/SqlResult.h"

namespace siops::fb {

// Runs a statement; returns the rows it inserted, updated or deleted.
qint64 execute(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const QString& sql,
               const SqlParams& params);

// Runs a query and fetches all its rows.
SqlResult select(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const QString& sql,
                 const SqlParams& params);

} // namespace siops::fb
