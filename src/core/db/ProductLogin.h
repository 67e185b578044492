#pragma once

#include "core/db/Connection.h"

#include <QString>

namespace siops {

// The login with which this module opens the product family's yearly databases: the family's
// database user "ZVKQORA8" with its password and the role "RoleName". An installation that
// gave its databases another user or password sets them in the environment variables
// QORA_DB_USER and QORA_DB_PASSWORD; an empty or missing variable keeps the family's default.
// The password is never written anywhere by this module.
ConnectionParams productLogin(const QString& database);

} // namespace siops
