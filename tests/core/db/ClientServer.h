#pragma once

// The client/server group: the module against a real Firebird server on this machine's
// loopback, reached as "host/port:path" the way a workstation reaches the product family's Linux
// server. scripts/test.sh starts a server instance of the run's own with
// scripts/firebird-server.sh, which builds the two yearly databases and the code lists on the
// server's side and writes a "QORA.INI" in client/server mode into the instance's folder, named
// by SIOPS_SERVER_INI_FOLDER. Without a server the group is skipped, except in CI, where it
// must run.

#include "core/base/MessageService.h"
#include "core/db/Connection.h"

#include <QString>
#include <gtest/gtest.h>
#include <vector>

namespace siops::testing {

class ClientServer : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The current exercise's database as the configuration places it: "host/port:path".
    static QString currentDatabase();
    // How a connection's attachment reached its database, and which file it opened there.
    static std::vector<Value> attachmentOf(Connection& connection);

    // Runs scripts/firebird-server.sh with a command (stop, restart, kill) on this run's server
    // instance, and waits until it is done.
    static void serverCommand(const char* command);
    // Waits until the server opens the current exercise's database again (after a crash its
    // guardian starts it anew).
    static void waitForServer();
    // Lets the event loop wait for a moment, as the module does while the user reads the screen.
    static void sitIdle();

    ScopedScriptedMessages messages;
};

} // namespace siops::testing
