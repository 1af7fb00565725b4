// System flags with their side effects, the debug message, the snapshot request and the state dump.
#include "app/Process.h"
#include "app/Settings.h"
#include "qlib/log.h"
#include "script/ScenarioFlags.h"
#include "script/SystemFlags.h"
#include "tests/support/script/ScriptFixture.h"

#include <lua.hpp>

namespace scripttest::SystemFlags_test {
namespace {

using namespace scenario;

class SystemFlagsTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        autoMode = skipMode = skipActive = playerControlOff = skipForbidden = dualWindows = 0;
        logForbidden = savePointDisabled = 0;
        snapshotRequest = 0;
        snapshotArmed = 1;
        snapshotLocked = 0;
        SystemFlagHooks hooks;
        hooks.toggleSkipMode = [this] {
            calls += "toggle ";
            skipMode = !skipMode;
            skipActive = skipMode;
        };
        hooks.backlogOpen = [this] { return backlogOpen; };
        hooks.closeBacklog = [this] { calls += "close "; };
        hooks.resetMessageWindows = [this] { calls += "reset "; };
        SetSystemFlagHooks(hooks);
    }
    void TearDown() override {
        SetSystemFlagHooks({});
        quillon::log_enabled = 1;
        ScriptFixture::TearDown();
    }
    std::string calls;
    bool backlogOpen = false;
};

TEST_F(SystemFlagsTest, SettingReturnsWhetherTheFlagWasOnAndRunsItsSideEffects) {
    EXPECT_FALSE(SetSystemFlag(3, 1));
    EXPECT_TRUE(SetSystemFlag(3, 1));
    EXPECT_TRUE(GetSystemFlag(3));
    EXPECT_TRUE(SetSystemFlag(3, 0x102)) << "only the low 8 bits count";
    EXPECT_EQ(autoMode, 2);
    EXPECT_FALSE(GetSystemFlag(3));

    autoMode = skipMode = 1;
    SetSystemFlag(8, 1);
    EXPECT_EQ(autoMode, 0);
    EXPECT_EQ(skipMode, 0);
    EXPECT_EQ(playerControlOff, 1);

    skipMode = 1;
    SetSystemFlag(4, 1);
    EXPECT_EQ(skipMode, 0);

    EXPECT_FALSE(SetSystemFlag(14, 1));
    EXPECT_EQ(calls, "toggle ");
    EXPECT_TRUE(GetSystemFlag(14));
    EXPECT_FALSE(SetSystemFlag(14, 1)) << "already skipping: no toggle";
    EXPECT_FALSE(SetSystemFlag(23, 0));
    EXPECT_EQ(calls, "toggle toggle ");
    EXPECT_FALSE(GetSystemFlag(23));

    calls.clear();
    SetSystemFlag(19, 0);
    EXPECT_EQ(calls, "") << "the same value changes nothing";
    SetSystemFlag(19, 1);
    EXPECT_EQ(calls, "reset ");

    calls.clear();
    backlogOpen = true;
    SetSystemFlag(5, 1);
    EXPECT_EQ(calls, "") << "the flag was 0";
    SetSystemFlag(5, 1);
    EXPECT_EQ(calls, "close ");
}

TEST_F(SystemFlagsTest, ReadOnlyIdsAndIdsOutsideTheTable) {
    for (int id : {7, 15, 22, 27, -1, 1000})
        EXPECT_FALSE(SetSystemFlag(id, 1)) << id;
    EXPECT_TRUE(GetSystemFlag(7)) << "the system menu stays forbidden";
    EXPECT_FALSE(GetSystemFlag(27));
    EXPECT_FALSE(GetSystemFlag(-1));
    autoVoiceWait = -1;
    EXPECT_TRUE(GetSystemFlag(22));
    autoVoiceWait = 1;
    EXPECT_FALSE(GetSystemFlag(22));
    DWORD saved = g_settings.advEffectEnable;
    SetSystemFlag(9, 0);
    EXPECT_EQ(g_settings.advEffectEnable, 0u);
    g_settings.advEffectEnable = saved;
}

TEST_F(SystemFlagsTest, SnapshotRequestsFollowTheSavePointFlag) {
    RequestSavePointSnapshot();
    EXPECT_EQ(snapshotRequest, 1);
    snapshotRequest = 0;
    savePointDisabled = 1;
    RequestSavePointSnapshot();
    EXPECT_EQ(snapshotRequest, 1) << "armed from the last request";
    EXPECT_EQ(snapshotArmed, 0);
    snapshotRequest = 0;
    RequestSavePointSnapshot();
    EXPECT_EQ(snapshotRequest, 0);
    savePointDisabled = 0;
    snapshotLocked = 1;
    RequestSavePointSnapshot();
    EXPECT_EQ(snapshotRequest, 0);
    EXPECT_EQ(snapshotArmed, 1);
}

TEST_F(SystemFlagsTest, TheDumpPairsScriptProcessesWithEntriesFromTheBottom) {
    Start({{"_global.lua", "function _m_jump_() end function _m_loop_() end"},
           {"m.lua", "-- labels in _global"}});
    CProcess title("Title");
    ASSERT_TRUE(ExecScript(ScriptPath("m").c_str(), "first"));
    ASSERT_TRUE(CallScript(ScriptPath("m").c_str(), "second", ": CallScript:"));
    CProcess menu("SystemMenu");
    autoMode = 1;
    log.clear();
    DumpScenarioState();
    for (const char* line : {"Flags      : LoadEnable RestartEnable MsgAutoMode DisableSystemMenu",
                             "ProcessStack: 4", "ScriptStack: 2", "|- Title", "  |- Script \"m\" [first]",
                             "    |- Script \"m\" [second]", "      |- SystemMenu", "ScreenInfo"})
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
    // The processes on this test's stack go with the test.
    Script::Get()->callback = nullptr;
}

} // namespace
} // namespace scripttest::SystemFlags_test
