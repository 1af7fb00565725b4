// The script functions of save points, the end of a replay, label calls, the restart and the battle's flag:
// their arguments reach the bodies and their answers come back.
#include "script/ScenarioFlags.h"
#include "script/api/ScriptApi.h"
#include "script/scenario/GameRestart.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/SavePointCommands.h"
#include "tests/support/qlib/ProgramHome.h"
#include "tests/support/script/ScriptFixture.h"

namespace scripttest::ApiSavePoint_test {
namespace {

using namespace scenario;

class ApiSavePointTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        testsupport::UseProgramHome(home.path(), dir.path());
        InstallScriptApi();
        Start({{"_global.lua", "function reload() end"}, {"main.lua", R"(
                   _main_exist_ = function(l) return l == "top" or l == "other" end
                   _main_jump_ = function(l) end
                   _main_loop_ = function(l) return nil, nil, nil end)"}});
        RecordNotifications();
        saveEnable = 0;
        pageCounter = 0;
        ResetRecordedChoices();
    }
    void TearDown() override {
        restartRequested = false;
        battleVisible = false;
        replayInterrupted = 0;
        scenarioLoading = 0;
        replayTargetPages = 0;
        pageCounter = 0;
        saveEnable = 1;
        ScriptFixture::TearDown();
    }
    testsupport::TempDir home;
};

TEST_F(ApiSavePointTest, SavePointsMoviesAndTheEndOfAReplay) {
    ASSERT_TRUE(ExecScript(ScriptPath("main").c_str(), "top"));
    pageCounter = 3;
    recordedChoices = {{1, 2}};
    EXPECT_EQ(Eval("return _save('', '*Title', 0)"), "true");
    EXPECT_EQ(pageCounter, 0);
    EXPECT_TRUE(recordedChoices.empty());
    EXPECT_EQ(Eval("return _playmovie('opening')"), "false");

    scenarioLoading = 1;
    replayTargetPages = 5;
    pageCounter = 2;
    EXPECT_EQ(Eval("_abort_save_point() InterruptSkip()"), "");
    EXPECT_EQ(pageCounter, 5);
    EXPECT_EQ(replayInterrupted, 1);
    EXPECT_EQ(Eval("return _save('', 'during a replay', 0)"), "false");
}

TEST_F(ApiSavePointTest, LabelCallsRestartAndTheBattleFlag) {
    ASSERT_TRUE(ExecScript(ScriptPath("main").c_str(), "top"));
    EXPECT_EQ(Eval("return _MeCall('other')"), "1");
    EXPECT_EQ(Stack(), (std::vector<std::string>{"main:top", "main:other"}));
    EXPECT_EQ(Eval("return _CallVisual('main', 'top')"), "1");
    EXPECT_EQ(Eval("return _CallVisual('absent', 'top')"), "0");
    EXPECT_EQ(Stack().size(), 3u);
    EXPECT_EQ(Eval("return _FromStartScript()"), "true");
    EXPECT_TRUE(restartRequested) << "the restart waits for the end of the scenario player's frame";
    EXPECT_EQ(Eval("BTL_SetVisible(true)"), "");
    EXPECT_TRUE(battleVisible);
}

} // namespace
} // namespace scripttest::ApiSavePoint_test
