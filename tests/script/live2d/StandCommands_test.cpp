// The stand and wait commands: touch records cut on character boundaries, free lists, the wait's answers
// about animating objects and its countdown, the clock and model speed, lip sync switches and motion notes.
#include "Live2DTestModel.h"

#include "app/Settings.h"
#include "platform/win32/codepage.h"
#include "script/ScenarioFlags.h"
#include "script/live2d/Live2DCommands.h"
#include "script/live2d/Live2DServices.h"
#include "script/live2d/StandCommands.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PictureCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/SceneObjects.h"

namespace StandCommands_test {

namespace {

using namespace live2dtest;

class StandCommandsTest : public Live2DModelTest {
  protected:
    void SetUp() override {
        Live2DModelTest::SetUp();
        live2d::InstallSceneModelServices();
        Write("idle.motion3.json", HoldMotion("ParamA", 1.0f, 1.0f));
        Write("mirelle.model3.json",
              Settings(R"({"Idle": [{"File": "idle.motion3.json", "Memo": "rest"}]})"));
        live2d::L2DLayerCommand(u"mirelle", u"s_mirelle", -1);
        model = dynamic_cast<LAppModel*>(FindModelByName(u"s_mirelle"));
        savedEffects = g_settings.advEffectEnable;
        savedCodePage = GetACP();
        platform::SetAnsiCodePage(65001);
    }
    void TearDown() override {
        g_settings.advEffectEnable = savedEffects;
        platform::SetAnsiCodePage(savedCodePage);
        scenario::skipActive = 0;
        scenario::scenarioLoading = 0;
        scenario::autoWaitMs = 0;
        scenario::replayTime = 0;
        scenario::currentObjectName.clear();
        live2d::ClearStandRecords();
        RemoveObjects(nullptr);
        SetSceneModelServices({});
        Live2DModelTest::TearDown();
    }
    LAppModel* model = nullptr;
    int32_t savedEffects = 1;
    UINT savedCodePage = 0;
};

TEST_F(StandCommandsTest, TouchRecordsTakeTheCurrentObjectAndCutLongTextsOnCharacterBoundaries) {
    ASSERT_NE(model, nullptr);
    live2d::L2DTouchCommand("Body", "nod", u"La0002 La0003", u"");
    ASSERT_EQ(live2d::l2dStandActions.size(), 1u);
    const live2d::L2DStandAction& first = live2d::l2dStandActions[0];
    EXPECT_EQ(first.layer, u"s_mirelle");
    EXPECT_EQ(first.kind, 2);
    EXPECT_EQ(first.enabled, 1);
    EXPECT_EQ(first.hitArea, "Body");
    EXPECT_EQ(first.motion, "nod");
    EXPECT_EQ(first.voices, u"La0002 La0003");

    // 30 ASCII bytes then a two-byte character: the character would end past byte 31, so it goes whole.
    const std::string longArea = std::string(30, 'a') + "\xC3\xA9" + "tail";
    std::u16string longVoices(62, u'v');
    longVoices += u"\xD83D\xDE00"; // a surrogate pair across the 63rd unit
    live2d::L2DTouchCommand(longArea.c_str(), std::string(40, 'm').c_str(), longVoices, u"s_other");
    const live2d::L2DStandAction& second = live2d::l2dStandActions[1];
    EXPECT_EQ(second.layer, u"s_other");
    EXPECT_EQ(second.motion, std::string(31, 'm'));
    EXPECT_EQ(second.voices, std::u16string(62, u'v'));
    EXPECT_EQ(second.hitArea, std::string(30, 'a'));
}

TEST_F(StandCommandsTest, FreeListsAreKeptPerObjectAndMadeOnFirstUse) {
    scenario::currentObjectName = u"s_mirelle";
    live2d::StandFreeCommand(u"", "happy", 2.5);
    live2d::StandFreeCommand(u"s_mirelle", "sad", -1);
    live2d::StandFreeCommand(u"s_other", "calm", 0);
    ASSERT_EQ(live2d::standRecords.size(), 2u);
    const live2d::StandRecord* record = live2d::FindStandRecord(u"s_mirelle");
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->free.size(), 2u);
    EXPECT_EQ(record->free[0].text, "happy");
    EXPECT_EQ(record->free[0].first, 2.5);
    EXPECT_EQ(record->free[0].second, 2.5);
    EXPECT_EQ(record->free[1].text, "sad");
    live2d::ResetLive2DScene(); // leaving the scenario screen forgets them
    EXPECT_TRUE(live2d::standRecords.empty());
    EXPECT_EQ(live2d::FindStandRecord(u"s_other"), nullptr);
}

TEST_F(StandCommandsTest, WaitAnswersWhetherAnObjectStillAnimatesAndSetsNoCountdownThen) {
    ASSERT_NE(model, nullptr);
    scenario::autoWaitMs = 77;
    EXPECT_EQ(live2d::WaitCommand(u"s_mirelle", false, 2.0), 1);
    model->tracks.push_back(Track(Track::kPriority, 1, 1.0));
    EXPECT_EQ(live2d::WaitCommand(u"S_MIRELLE", false, 2.0), 2);
    EXPECT_EQ(live2d::WaitCommand(u"nobody", false, 2.0), 0);
    EXPECT_EQ(scenario::autoWaitMs, 77u);
}

TEST_F(StandCommandsTest, WaitCountdownFollowsEffectsSkippingAndReplay) {
    struct Case {
        int32_t effects, skipping, loading;
        double seconds;
        uint32_t ms;
        double replayAdded;
    };
    const Case cases[] = {
        {1, 0, 0, 1.5, 1500, 0.0}, // plain wait
        {1, 1, 0, 1.5, 1, 0.0},    // skipping: one millisecond
        {0, 0, 0, 1.5, 0, 0.0},    // effects off: only the windows go
        {1, 0, 1, 1.5, 0, 0.0},    // a replay waits nothing
        {1, 1, 1, 1.5, 1, 0.001},  // ... and counts the skipped millisecond
        {1, 0, 0, -3.0, 0, 0.0},   // a negative time is no wait
    };
    for (const Case& c : cases) {
        g_settings.advEffectEnable = c.effects;
        scenario::skipActive = c.skipping;
        scenario::scenarioLoading = c.loading;
        scenario::replayTime = 0;
        scenario::autoWaitMs = 1234;
        EXPECT_EQ(live2d::WaitCommand(u"", false, c.seconds), 0);
        EXPECT_EQ(scenario::autoWaitMs, c.ms) << c.effects << c.skipping << c.loading << " " << c.seconds;
        EXPECT_DOUBLE_EQ(scenario::replayTime, c.replayAdded);
    }
}

TEST_F(StandCommandsTest, WaitWithClearTextEmptiesTheRecentText) {
    scenario::recentText = u"Hello";
    scenario::textClearedMark = 0;
    live2d::WaitCommand(u"", false, 0);
    EXPECT_EQ(scenario::recentText, u"Hello");
    live2d::WaitCommand(u"", true, 0);
    EXPECT_TRUE(scenario::recentText.empty());
    EXPECT_EQ(scenario::textClearedMark, 1);
    scenario::textClearedMark = 0;
}

TEST_F(StandCommandsTest, SpeedLipSyncAndMemoReachTheClockOrTheNamedModel) {
    ASSERT_NE(model, nullptr);
    ASSERT_NE(live2dClock, nullptr);
    live2d::L2DSpeedCommand(u"*", 0.5);
    EXPECT_EQ(live2dClock->speed, 0.5);
    EXPECT_EQ(model->speed, 1.0);
    live2d::L2DSpeedCommand(u"s_mirelle", 2.0);
    EXPECT_EQ(model->speed, 2.0);
    live2d::L2DSpeedCommand(u"nobody", 3.0); // nothing happens
    EXPECT_EQ(live2dClock->speed, 0.5);

    live2d::L2DLipSyncCommand(u"s_mirelle", false);
    EXPECT_FALSE(model->lipSyncSwitch);
    scenario::currentObjectName = u"s_mirelle";
    live2d::L2DLipSyncCommand(u"", true);
    EXPECT_TRUE(model->lipSyncSwitch);

    EXPECT_STREQ(live2d::L2DMotionMemoCommand("Idle", u"s_mirelle"), "rest");
    EXPECT_STREQ(live2d::L2DMotionMemoCommand("Nothing", u"s_mirelle"), "");
    EXPECT_STREQ(live2d::L2DMotionMemoCommand("Idle", u"nobody"), "");
}

} // namespace

} // namespace StandCommands_test
