#pragma once

// Running one statement on an attachment within a transaction: the values of the client's
// positional markers travel in a message beside the text, and a result is read column by column
// from the client's native formats.

#include "core/db/FirebirdApi.h"
#include "core/db/SqlParams.h"
#include "core/db/SqlResult.h"

namespace siops::fb {

// How a query's columns arrive: in their own types, or each one converted by the engine to its
// own text notation (12.50, 2014-01-31) as Windows-1252 bytes.
enum class ResultForm { Native, Text };

// Runs a statement whose named parameters are already the client's positional markers; returns
// the rows it inserted, updated or deleted.
qint64 execute(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const PositionalSql& sql,
               const SqlParams& params);

// Runs a query and hands its rows to the sink as they are fetched; returns how many.
qint64 fetch(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const PositionalSql& sql,
             const SqlParams& params, SqlRowSink& sink, ResultForm form = ResultForm::Native);

// Runs a query and fetches all its rows.
SqlResult select(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const PositionalSql& sql,
                 const SqlParams& params, ResultForm form = ResultForm::Native);

} // namespace siops::fb
