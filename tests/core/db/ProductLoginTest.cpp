/*
 * Checks that productLogin keeps the location it is given as the database and fills in the
 * family's built-in user, password and role, unless QORA_DB_USER or QORA_DB_PASSWORD names others.
 */
#include "core/db/ProductLogin.h"

#include <gtest/gtest.h>

namespace siops {
namespace {

TEST(productLogin, TheFamilysLoginUnlessTheEnvironmentNamesAnother)
{
    qunsetenv("QORA_DB_USER");
    // An empty password variable still yields the built-in password, so an empty value counts as
    // unset.
    qputenv("QORA_DB_PASSWORD", "");
    ConnectionParams login = productLogin(QStringLiteral("/dados/QORA2014.FDB"));
    EXPECT_EQ(login.database, QStringLiteral("/dados/QORA2014.FDB"));
    EXPECT_EQ(login.userName, QStringLiteral("ZVKQORA8"));
    EXPECT_EQ(login.password, QStringLiteral("wdnu"));
    EXPECT_EQ(login.roleName, QStringLiteral("RoleName"));

    qputenv("QORA_DB_USER", "OUTRO");
    qputenv("QORA_DB_PASSWORD", "segredo");
    login = productLogin(QStringLiteral("servidor:/dados/QORA2014.FDB"));
    EXPECT_EQ(login.userName, QStringLiteral("OUTRO"));
    EXPECT_EQ(login.password, QStringLiteral("segredo"));
    // Both variables are removed so later tests in the same process log in with the built-in
    // login.
    qunsetenv("QORA_DB_USER");
    qunsetenv("QORA_DB_PASSWORD");
}

} // namespace
} // namespace siops
