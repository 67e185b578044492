/*
 * Builds a database's login parameters: user and password from the environment when set, otherwise
 * fixed defaults, plus a fixed role.
 */
#include "core/db/ProductLogin.h"

namespace siops {
namespace {

QString setting(const char* variable, const QString& defaultValue)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? defaultValue : value;
}

} // namespace

ConnectionParams productLogin(const QString& database)
{
    return {database, setting("QORA_DB_USER", QStringLiteral("ZVKQORA8")),
            setting("QORA_DB_PASSWORD", QStringLiteral("wdnu")), QStringLiteral("RoleName")};
}

} // namespace siops
