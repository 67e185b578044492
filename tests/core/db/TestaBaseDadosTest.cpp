/*
 * Tests TESTA_BASE_DADOS against a scratch installation for the exercise 2014. It answers true
 * only for a database file that opens, and false for a missing or corrupt file. It shows no
 * message, leaves nothing attached, and throws when the installation's year is not a number.
 */
#include "core/TestaBaseDados.h"

#include "ScratchDatabase.h"
#include "ScratchInstallation.h"
#include "core/base/Error.h"
#include "core/base/MessageService.h"

#include <QFile>
#include <gtest/gtest.h>

namespace siops {
namespace {

using testing::ScratchInstallation;

TEST(TESTA_BASE_DADOS, TellsWhetherTheExercisesDatabaseOpensAndLeavesNothingOpen)
{
    ScratchInstallation installation(QStringLiteral("2014"));
    installation.createEmptyDatabase(2014);
    ScopedScriptedMessages messages;

    // Only the 2014 database exists at this point, so the names for 2013 and 2015 point at missing
    // files.
    EXPECT_TRUE(TESTA_BASE_DADOS(QStringLiteral("QORA2014.FDB"), QStringLiteral("D")));
    EXPECT_FALSE(TESTA_BASE_DADOS(QStringLiteral("QORA2013.FDB"), QStringLiteral("DA")));
    EXPECT_FALSE(TESTA_BASE_DADOS(QStringLiteral("QORA2015.FDB"), QStringLiteral("D")));
    EXPECT_TRUE(messages.shown().empty());

    // A file that is no database counts as unreachable too.
    installation.createEmptyDatabase(2013);
    QFile broken(installation.databasePath(2013));
    broken.open(QIODevice::WriteOnly | QIODevice::Truncate);
    broken.write("not a database");
    broken.close();
    EXPECT_FALSE(TESTA_BASE_DADOS(QStringLiteral("QORA2013.FDB"), QStringLiteral("DA")));

    // Nobody else is attached after the tests: a single-user shutdown would refuse otherwise.
    EXPECT_EQ(testing::otherAttachments(installation.databasePath(2014)), 0);
}

TEST(TESTA_BASE_DADOS, AYearThatIsNoNumberReachesTheCallerForThePreviousExercise)
{
    ScratchInstallation installation(QStringLiteral("20x4"));
    // With the installation year '20x4', asking about the previous exercise throws an Error rather
    // than returning false.
    EXPECT_THROW(TESTA_BASE_DADOS(QStringLiteral("QORA2013.FDB"), QStringLiteral("DA")), Error);
}

} // namespace
} // namespace siops
