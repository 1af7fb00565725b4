// Label calls, the restart, the shut-down and the restore of a loaded game by replay: a small scripted game
// of five pages whose page command stands in for the drawn one, over a pumped sound device.
#include "app/Process.h"
#include "data/SaveImage.h"
#include "qlib/log.h"
#include "script/LuaCall.h"
#include "script/LuaScript.h"
#include "script/scenario/GameRestart.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PictureCommands.h"
#include "script/scenario/ReadFlags.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/SavePointCommands.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/TextPacing.h"
#include "tests/script/scenario/VoiceWorld.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/script/PageScript.h"

#include <lua.hpp>

#include <optional>
#include <string>
#include <vector>

namespace voicetest::GameRestart_test {
namespace {

using namespace scenario;

constexpr const char* kGame = R"(
define_labels("game", {
    top = function()
        calls = (calls or 0) + 1
        _playmusic(3)
        _text("one") page()
        _playsound("rain", "weather")
        _text("two")
        if interrupt_on_two then InterruptSkip() end
        if abort_on_two then _abort_save_point() end
        page()
        _playmusic(4)
        answer = _select()
        _text("three") page()
        _text("four") page()
        _text("five") page()
        return "j", "", "top"
    end,
    broken = function() _text("one") page() error("boom") end,
    idle = function() _text("one") page() while true do wait_frame() end end,
    ended = function() _text("one") page() return "r" end,
    sub = function() _save("", "nested") return "r" end,
    caller = function()
        if called then wait_frame() return "r" end
        called = true
        return "c", "game", "sub"
    end,
    restart = function() restarted = true wait_frame() end,
})
)";

// The stored limit when the last looping sound started, and whether a sound playing then had its own
// limit lowered.
int g_limitAtStart = 0;
bool g_playingSoundLowered = false;

std::u16string Wide(lua_State* L, int i) {
    const char* s = lua_tostring(L, i);
    return s ? std::u16string(ToWideChar(s)) : std::u16string();
}

// The commands the game uses, over the bodies under test; the page command stands in for the drawn page.
void OpenTestCommands(lua_State* L) {
    scripttest::RegisterPageStandIns(L);
    lua_register(L, "_playmusic", [](lua_State* L) {
        PlayMusicCommand((int32_t)lua_tonumber(L, 1), kMusicDefaultFlags, 100);
        return 0;
    });
    lua_register(L, "_playsound", [](lua_State* L) {
        PlaySoundCommand(Wide(L, 1), Wide(L, 2), 100, -1);
        g_limitAtStart = g_pDirectSound ? g_pDirectSound->deviceLimit : 0;
        if (g_pDirectSound)
            for (DSSound* s : g_pDirectSound->sounds)
                g_playingSoundLowered = g_playingSoundLowered || s->soundLimit == -10000;
        return 0;
    });
    lua_register(L, "_select", [](lua_State* L) {
        RecordedChoice answer;
        lua_pushnumber(L, scenarioLoading && TakeRecordedChoice(answer) ? answer.first : -1);
        return 1;
    });
    lua_register(L, "InterruptSkip", [](lua_State*) {
        InterruptSkipCommand();
        return 0;
    });
    lua_register(L, "_abort_save_point", [](lua_State*) {
        AbortSavePointCommand();
        return 0;
    });
    lua_register(L, "_save", [](lua_State* L) {
        const std::u16string title = Wide(L, 2);
        lua_pushboolean(L, SavePointCommand(lua_tostring(L, 1), title.c_str(), 0));
        return 1;
    });
}

class GameRestartTest : public VoiceWorld {
  protected:
    void SetUp() override {
        VoiceWorld::SetUp();
        home.write("game/script/_global.lua", scripttest::kLabelProtocol);
        home.write("game/script/game.lua", kGame);
        std::string trial = kGame;
        trial.replace(trial.find("\"game\""), 6, "\"trial\"");
        home.write("game/script/trial.lua", trial);
        Write("sound/rain.wav", 1.0);
        Script::SetPackageOpener(&OpenTestCommands);
        Script::ErrorCount = 0;
        ShutdownGame();
        SetSoundVolumeLimit(-300);
        logWas = quillon::log_enabled;
        quillon::log_enabled = 1;
        log.emplace();
    }
    void TearDown() override {
        // The next test finds the log as this one found it.
        quillon::log_enabled = logWas;
        Script::Shutdown();
        Script::SetPackageOpener(nullptr);
        while (CProcess* p = GetTopProcess())
            delete p;
        ResetRecordedChoices();
        pageCounter = 0;
        quillon::data::reset_save_images();
        SetSoundVolumeLimit(0);
        VoiceWorld::TearDown();
    }
    // Starts the game's label as the loader does, then replays `pages` pages.
    bool Load(const char* label, int32_t pages) {
        EXPECT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), label));
        pageCounter = pages;
        return RestoreByReplay();
    }
    double Global(const char* name) {
        lua_State* L = Script::Get()->L;
        lua_getglobal(L, name);
        const double v = lua_isnil(L, -1) ? -1 : lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    void SetGlobal(const char* name) {
        lua_pushboolean(Script::Get()->L, 1);
        lua_setglobal(Script::Get()->L, name);
    }
    std::optional<testsupport::LogCapture> log;
    int logWas = 0;
};

TEST_F(GameRestartTest, ReplayingThreePagesLeavesTheThirdOnScreenWithItsSoundsBack) {
    recordedChoices = {{7, 70}};
    ASSERT_TRUE(Load("top", 3));
    EXPECT_EQ(pageCounter, 3);
    EXPECT_EQ(scenarioLoading, 0);
    EXPECT_EQ(replayTargetPages, 0);
    EXPECT_EQ(Global("answer"), 7) << "the choice took its recorded answer";
    EXPECT_EQ(pageWaiting, 1) << "the third page waits for the player";
    const auto& entries = GetScenarioState().log;
    ASSERT_EQ(entries.size(), 1u) << "only the page reached enters the backlog";
    EXPECT_EQ(entries.front().lines, (std::vector<std::u16string>{u"three"}));
    EXPECT_EQ(Script::GetWord("MusicNo"), 4) << "the last music asked for plays";
    EXPECT_EQ(SoundVolumeLimit(), -300) << "the limit in force before the replay";
    ASSERT_EQ(loopingSounds.size(), 1u);
    ASSERT_NE(loopingSounds[0].sound, nullptr);
    EXPECT_EQ(loopingSounds[0].tag, u"weather");
    EXPECT_EQ(g_pDirectSound->deviceLimit, -300) << "started again under the restored limit";
}

TEST_F(GameRestartTest, SoundsStartedDuringTheReplayAreSilentUntilItEnds) {
    PlaySoundCommand(u"rain", u"before", 100, 1);
    g_limitAtStart = 0;
    g_playingSoundLowered = false;
    ASSERT_TRUE(Load("top", 3));
    EXPECT_EQ(g_limitAtStart, -10000) << "the replayed looping sound started silent";
    EXPECT_FALSE(g_playingSoundLowered) << "a sound playing before the replay kept its level";
    EXPECT_EQ(SoundVolumeLimit(), -300);
    EXPECT_EQ(loopingSounds.size(), 2u) << "both looping sounds play again";
}

TEST_F(GameRestartTest, InterruptSkipEndsTheReplayAfterItsStepAndStillRestoresTheSounds) {
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "top"));
    SetGlobal("interrupt_on_two");
    pageCounter = 5;
    EXPECT_TRUE(RestoreByReplay());
    EXPECT_EQ(pageCounter, 2) << "the replay stopped right after the second page";
    EXPECT_EQ(replayInterrupted, 1);
    EXPECT_TRUE(GetScenarioState().log.empty()) << "no page was committed or shown at once";
    EXPECT_EQ(Script::GetWord("MusicNo"), 3);
    EXPECT_EQ(SoundVolumeLimit(), -300);
    EXPECT_EQ(loopingSounds.size(), 1u);
}

TEST_F(GameRestartTest, AbortSavePointRaisesThePageCountToTheTarget) {
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "top"));
    SetGlobal("abort_on_two");
    pageCounter = 5;
    EXPECT_TRUE(RestoreByReplay());
    EXPECT_EQ(pageCounter, 6) << "raised to 5 during page 2's step, then the page counted";
    EXPECT_EQ(GetScenarioState().log.size(), 1u);
    // Outside a replay it does nothing.
    pageCounter = 1;
    AbortSavePointCommand();
    EXPECT_EQ(pageCounter, 1);
}

struct CutCase {
    const char* label;
    const char* logged;
};

TEST_F(GameRestartTest, AReplayThatCannotReachItsPageEndsWithALogLineAndKeepsThePageReached) {
    for (const CutCase& c : {CutCase{"broken", "the script stopped"}, CutCase{"ended", "the script stopped"},
                             CutCase{"idle", "no page after"}}) {
        SCOPED_TRACE(c.label);
        ShutdownGame();
        SetSoundVolumeLimit(-300);
        log->clear();
        EXPECT_FALSE(Load(c.label, 3));
        EXPECT_EQ(pageCounter, 1) << "the first page stays";
        EXPECT_EQ(scenarioLoading, 0);
        EXPECT_EQ(SoundVolumeLimit(), -300);
        EXPECT_TRUE(log->contains(c.logged)) << log->text();
    }
}

TEST_F(GameRestartTest, ARunOutOfRecordedAnswersGoesOnWithoutThem) {
    ASSERT_TRUE(Load("top", 4));
    EXPECT_EQ(Global("answer"), -1);
    EXPECT_EQ(pageCounter, 4);
}

TEST_F(GameRestartTest, NothingToReplayOrNoScriptCore) {
    pageCounter = 0;
    EXPECT_TRUE(RestoreByReplay());
    EXPECT_EQ(SoundVolumeLimit(), -300) << "nothing muted";
    Script::Shutdown();
    pageCounter = 3;
    EXPECT_FALSE(RestoreByReplay());
    EXPECT_EQ(pageCounter, 3) << "nothing changed";
}

TEST_F(GameRestartTest, ResumeTakesTheSavedPairsAndPageCount) {
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "top"));
    const int32_t pairs[] = {9, 90, 1, 2};
    EXPECT_TRUE(ResumeFromSave(3, pairs, 2));
    EXPECT_EQ(Global("answer"), 9);
    EXPECT_EQ(recordedChoices.size(), 2u) << "the list stays for the next save";
    EXPECT_EQ(replayChoiceIndex, 1u) << "one answer was taken";
    EXPECT_EQ(ResumeStepCount(), 3u);
    savePointWithoutLabel = false;
    EXPECT_EQ(ResumeStepCount(), 0u) << "a save point with a label resumes at its label";
}

TEST_F(GameRestartTest, ShutDownPutsTheSettingsBackToTheirStart) {
    textColumns = 40;
    textDrawTime = 2.0;
    loadEnable = saveEnable = restartEnable = 0;
    autoMode = skipMode = skipActive = playerControlOff = skipForbidden = logForbidden = 1;
    recordDisabled = savePointDisabled = selectStopsSkip = skipRender = realtimeScene = thumbnailMosaic = 1;
    screenshotUpload = 1;
    pageWaiting = 1;
    pageCounter = 4;
    restartRequested = true;
    recordedChoices = {{1, 2}};
    replayInterrupted = 1;
    replayTargetPages = 9;
    replayTime = 3;
    pendingMusic.number = 5;
    savePointWithoutLabel = false;
    backgroundColour = 0xFF102030;
    PlaySoundCommand(u"rain", u"weather", 100, 1);
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "top"));
    ASSERT_FALSE(GetProcessStack().empty());

    ShutdownGame();
    EXPECT_EQ(textColumns, 28);
    EXPECT_EQ(textDrawTime, -1);
    EXPECT_EQ(loadEnable, 1);
    EXPECT_EQ(saveEnable, 1);
    EXPECT_EQ(restartEnable, 1);
    for (int32_t flag : {autoMode, skipMode, skipActive, playerControlOff, skipForbidden, logForbidden,
                         recordDisabled, savePointDisabled, selectStopsSkip, skipRender, realtimeScene,
                         thumbnailMosaic, screenshotUpload, pageWaiting})
        EXPECT_EQ(flag, 0);
    EXPECT_EQ(backgroundColour, 0xFF000000u);
    EXPECT_FALSE(restartRequested);
    EXPECT_TRUE(recordedChoices.empty());
    EXPECT_EQ(pageCounter, 0);
    EXPECT_EQ(replayInterrupted, 0);
    EXPECT_EQ(replayTargetPages, 0);
    EXPECT_EQ(replayTime, 0);
    EXPECT_EQ(pendingMusic.number, 0);
    EXPECT_TRUE(savePointWithoutLabel);
    EXPECT_TRUE(loopingSounds.empty());
    EXPECT_TRUE(GetProcessStack().empty()) << "every process went";
    ASSERT_NE(Script::Get(), nullptr) << "a fresh script state is set up";
    EXPECT_TRUE(Script::Get()->stack.empty());
}

TEST_F(GameRestartTest, CallLabelUsesTheTopScriptWhenNoneIsNamed) {
    EXPECT_EQ(CallLabel(nullptr, "top"), 0) << "an empty stack calls nothing";
    EXPECT_EQ(Script::Get()->stack.size(), 0u);
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "top"));
    EXPECT_EQ(CallLabel(nullptr, "idle"), 1);
    ASSERT_EQ(Script::Get()->stack.size(), 2u);
    EXPECT_EQ(Script::Get()->stack.back().label, "idle");
    EXPECT_EQ(Script::Get()->stack.back().name, u"game");
    EXPECT_EQ(CallLabel(ScriptFileNameA("missing").c_str(), "top"), 0);
    EXPECT_EQ(Script::Get()->stack.size(), 2u);
}

TEST_F(GameRestartTest, RestartShutsDownAndStartsTheMainScriptAtRestart) {
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "top"));
    pageCounter = 3;
    EXPECT_TRUE(RestartGame());
    ASSERT_EQ(Script::Get()->stack.size(), 1u);
    EXPECT_EQ(Script::Get()->stack.back().name, u"trial");
    EXPECT_EQ(Script::Get()->stack.back().label, "restart");
    EXPECT_EQ(pageCounter, 0);
}

// A load shuts the game down after it has taken in the loaded image, which the next save writes again; a
// restart begins a new game, of which no image has been built.
TEST_F(GameRestartTest, ARestartDropsTheSaveImagesAndAShutDownKeepsThem) {
    namespace data = quillon::data;
    const std::vector<data::SaveImage*> images{&data::main_save_image(), &data::interrupt_save_image()};
    for (data::SaveImage* image : images) {
        image->header.set_label("earlier");
        image->data = {1, 2, 3};
        image->chunks = {{0, 3}};
    }
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "top"));
    ShutdownGame();
    for (const data::SaveImage* image : images) {
        EXPECT_EQ(image->header.label(), "earlier");
        EXPECT_EQ(image->data.size(), 3u);
    }
    EXPECT_TRUE(RestartGame());
    for (const data::SaveImage* image : images) {
        EXPECT_EQ(image->header.bytes, data::SaveHeader{}.bytes);
        EXPECT_TRUE(image->data.empty());
        EXPECT_TRUE(image->chunks.empty());
    }
}

TEST_F(GameRestartTest, AMainScriptWithoutRestartStartsAgainAtTopWithALogLine) {
    std::string trial = kGame;
    trial.replace(trial.find("\"game\""), 6, "\"trial\"");
    trial.erase(trial.find("    restart = "),
                std::string("    restart = function() restarted = true wait_frame() end,\n").size());
    ASSERT_EQ(trial.find("restart ="), std::string::npos);
    home.write("game/script/trial.lua", trial);
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "idle"));
    EXPECT_TRUE(RestartGame());
    ASSERT_EQ(Script::Get()->stack.size(), 1u) << "a label runs, so the game answers the player again";
    EXPECT_EQ(Script::Get()->stack.back().name, u"trial");
    EXPECT_EQ(Script::Get()->stack.back().label, "top");
    EXPECT_TRUE(log->contains("label is not found.")) << log->text();
    EXPECT_TRUE(
        log->contains("RestartGame: the label \"restart\" did not start; the game starts at \"top\"."))
        << log->text();
    RunScript();
    EXPECT_EQ(Global("calls"), 1) << "the title's label runs";
}

TEST_F(GameRestartTest, ASavePointInACalledLabelIsRefusedWithTwoLines) {
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "caller"));
    recordedChoices = {{1, 2}};
    pageCounter = 2;
    RunScript();
    EXPECT_TRUE(log->contains("Save: warning. save nest(2) \"game\" [sub]")) << log->text();
    EXPECT_TRUE(log->contains("                     caller \"game\" [caller]")) << log->text();
    EXPECT_EQ(pageCounter, 2) << "nothing saved, nothing reset";
    EXPECT_EQ(recordedChoices.size(), 1u);
}

TEST_F(GameRestartTest, ASavePointStartsTheAnswersAndPagesAgain) {
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "top"));
    saveEnable = 0; // the image is not built here
    recordedChoices = {{1, 2}};
    pageCounter = 2;
    EXPECT_TRUE(SavePointCommand("", u"*A title", 0));
    EXPECT_TRUE(recordedChoices.empty());
    EXPECT_EQ(pageCounter, 0);
    EXPECT_TRUE(savePointWithoutLabel);
    EXPECT_TRUE(SavePointCommand("here", u"", 0));
    EXPECT_FALSE(savePointWithoutLabel);
    scenarioLoading = 1;
    pageCounter = 2;
    EXPECT_FALSE(SavePointCommand("", u"", 0)) << "nothing during a replay";
    EXPECT_EQ(pageCounter, 2);
    scenarioLoading = 0;
}

// An image that resumes at the running label's start (before any save point) counts the pages and answers
// from that label's start; a save point starts them where it stands; a replay keeps its own counts.
TEST_F(GameRestartTest, AnImageOfTheRunningLabelCountsFromThatLabelsStart) {
    ASSERT_TRUE(ExecScript(ScriptFileNameA("game").c_str(), "top"));
    pageCounter = 3;
    recordedChoices = {{1, 2}};
    ASSERT_TRUE(JumpScript("idle"));
    pageCounter = 5;
    recordedChoices.push_back({4, 5});
    savePointWithoutLabel = false;
    for (int twice = 0; twice < 2; ++twice) {
        ResumeAtRunningLabelStart();
        EXPECT_EQ(pageCounter, 2) << "the pages shown before the label started are not its own";
        ASSERT_EQ(recordedChoices.size(), 1u);
        EXPECT_EQ(recordedChoices[0].first, 4);
        EXPECT_TRUE(savePointWithoutLabel);
    }

    ASSERT_TRUE(JumpScript("top"));
    pageCounter = 4;
    saveEnable = 0;
    EXPECT_TRUE(SavePointCommand("", u"", 0));
    pageCounter = 1;
    ResumeAtRunningLabelStart();
    EXPECT_EQ(pageCounter, 1) << "the save point's counts start inside its label";

    ASSERT_TRUE(JumpScript("idle"));
    scenarioLoading = 1;
    pageCounter = 3;
    ResumeAtRunningLabelStart();
    EXPECT_EQ(pageCounter, 3) << "nothing during a replay";
    scenarioLoading = 0;
}

TEST(SavePointTitle, DropsTheStarAndCutsWithoutSplittingAPair) {
    EXPECT_EQ(SavePointTitle(u"*Dawn"), u"Dawn");
    EXPECT_EQ(SavePointTitle(nullptr), u"");
    const std::u16string sixtyFour(64, u'a');
    EXPECT_EQ(SavePointTitle(sixtyFour.c_str()).size(), 63u);
    std::u16string pairAtTheCut(62, u'a');
    pairAtTheCut += u"\U0001F600b";
    EXPECT_EQ(SavePointTitle(pairAtTheCut.c_str()), std::u16string(62, u'a'));
}

TEST_F(GameRestartTest, LeavingTheScreenForACampKeepsTheSceneButResetsTheWindows) {
    CurrentWindow().texts = {u"text"};
    currentMessageWindow = 1;
    dualWindows = 1;
    enterCursorFlags = 3;
    LeaveScenarioScreen(false);
    EXPECT_EQ(currentMessageWindow, 0);
    EXPECT_EQ(dualWindows, 0);
    EXPECT_EQ(enterCursorFlags, 0);
    EXPECT_TRUE(messageWindows[0].texts.empty());
}

TEST_F(GameRestartTest, GameSwitchesWaitWhileLuaRuns) {
    EXPECT_FALSE(GameSwitchMustWait());
    {
        ScenarioWorkScope working;
        EXPECT_TRUE(GameSwitchMustWait());
    }
    lua_register(Script::Get()->L, "probe", [](lua_State* L) {
        lua_pushboolean(L, GameSwitchMustWait());
        return 1;
    });
    ScriptValues results;
    ASSERT_TRUE(Script::CallFunction("probe", &results, 1));
    EXPECT_TRUE(results[0].boolean);
    EXPECT_FALSE(GameSwitchMustWait());
}

} // namespace
} // namespace voicetest::GameRestart_test
