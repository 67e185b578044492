#pragma once

#include <QString>

namespace siops {

// Whether the database file of an exercise can be opened: fileName is "QORA" + year + ".FDB",
// code the data-folder code of the exercise ("D" current, "DA" previous), whose database
// location is the code with its first "D" turned into "B". Opens and closes a short-lived
// connection of its own and leaves nothing open; any failure to open counts as false and shows
// nothing. Errors while reading the configuration or resolving the path reach the caller.
// When it is false and `reason` is given, the engine's reason is left there for whoever must
// tell an administrator why.
bool TESTA_BASE_DADOS(const QString& fileName, const QString& code, QString* reason = nullptr);

} // namespace siops
