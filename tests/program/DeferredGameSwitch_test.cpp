// The script host keeps a load or a restart asked for while the running scripts cannot be taken down (inside
// the scenario player's update or a call into Lua) and runs it at the end of the frame.
#include "app/ScriptHost.h"
#include "app/ShellServices.h"
#include "app/Startup.h"
#include "program/Services.h"
#include "script/LuaScript.h"
#include "script/scenario/GameRestart.h"

#include <gtest/gtest.h>

#include <vector>

namespace DeferredGameSwitch_test {

namespace {

std::vector<int> g_requests;

TEST(DeferredGameSwitch, ALoadAskedForDuringTheScenarioUpdateRunsAtTheEndOfTheFrame) {
    g_requests.clear();
    program::InstallServices();
    const SystemMenuServices installed = GetSystemMenuServices();
    SystemMenuServices menus = installed;
    menus.requestSaveLoad = [](int command, int, int) { g_requests.push_back(command); };
    SetSystemMenuServices(menus);
    IScriptHost& host = ScriptHost();

    EXPECT_FALSE(host.DeferLoad(40200)) << "outside the scripts a load runs at once";
    EXPECT_FALSE(host.DeferredWorkPending());
    {
        scenario::ScenarioWorkScope working;
        EXPECT_TRUE(host.DeferLoad(40201));
        EXPECT_TRUE(host.DeferredWorkPending());
        host.RunDeferredWork();
        EXPECT_TRUE(g_requests.empty()) << "still inside the update";
    }
    host.RunDeferredWork();
    EXPECT_EQ(g_requests, std::vector<int>{40201});
    EXPECT_FALSE(host.DeferredWorkPending());

    host.RestartGame();
    EXPECT_TRUE(host.DeferredWorkPending()) << "a restart always waits for the end of the frame";
    host.RunDeferredWork();
    EXPECT_FALSE(host.DeferredWorkPending());
    Script::Shutdown();
    SetSystemMenuServices(installed);
    SetStartupServices(nullptr);
}

} // namespace

} // namespace DeferredGameSwitch_test
