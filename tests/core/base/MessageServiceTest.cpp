/*
 * Checks the scripted message service that tests use in place of dialogs. It records every message
 * shown and answers questions from its queue first, then with a default. Each scope puts back the
 * service that was active before it.
 */
#include "core/base/MessageService.h"

#include <gtest/gtest.h>

namespace siops {
namespace {

TEST(MessageService, ScriptedServiceRecordsMessagesAndAnswersFromItsScript)
{
    ScopedScriptedMessages script;
    script.queueAnswer(MessageAnswer::No);

    showBox(QStringLiteral("Texto"), QStringLiteral("Atenção"), MessageIcon::Warning);
    EXPECT_EQ(askYesNo(QStringLiteral("Salvar?"), QStringLiteral("Atenção")), MessageAnswer::No);
    EXPECT_EQ(askYesNo(QStringLiteral("De novo?"), QStringLiteral("Atenção")), MessageAnswer::Yes); // default answer

    // There are three records because showBox and both askYesNo calls count: questions are
    // recorded as well as answered.
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[0].caption, QStringLiteral("Atenção"));
    EXPECT_EQ(script.shown()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(script.texts(), (QStringList{"Texto", "Salvar?", "De novo?"}));
}

TEST(MessageService, ScopeRestoresThePreviousService)
{
    ScopedScriptedMessages outer;
    {
        ScopedScriptedMessages inner;
        showMessage(QStringLiteral("dentro"));
        EXPECT_EQ(inner.shown().size(), 1u);
    }
    showMessage(QStringLiteral("fora"));
    EXPECT_EQ(outer.texts(), QStringList{QStringLiteral("fora")});
}

} // namespace
} // namespace siops
