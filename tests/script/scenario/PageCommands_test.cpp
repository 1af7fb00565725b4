// The page commands without a device: counting, the waits of the automatic mode, the queue, the recorded
// speaker and text, and the frame command.
#include "app/Settings.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/TextPacing.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest::PageCommands_test {
namespace {

using namespace scenario;

using PageCommandsTest = ScenarioFixture;

TEST_F(PageCommandsTest, APageWithAnEmptyQueueStillCountsAndWaits) {
    snapshotRequest = 0;
    snapshotLocked = 0;
    CurrentWindow().speakerName = u"Ash";
    PageCommand(3, false, 0);
    EXPECT_EQ(pageCounter, 1);
    EXPECT_EQ(snapshotRequest, 1);
    EXPECT_TRUE(CurrentWindow().speakerName.empty());
    EXPECT_EQ(pageWaiting, 1);
    EXPECT_EQ(pageWaitingSaved, 1);
    EXPECT_EQ(CurrentWindow().state, 2) << "shown at once";
    EXPECT_EQ(enterCursorFlags & 2u, 0u) << "nothing on the page: no enter cursor";
}

TEST_F(PageCommandsTest, WaitsOfThePageAndTheAutomaticMode) {
    struct Case {
        const char* what;
        double wait;
        int autoMode;
        bool voicePlaying;
        double glyphTime;
        uint32_t autoWaitMs;
    } cases[] = {
        {"1.5 s wait", 1.5, 0, false, 0.5, 500 + 1500},
        {"no wait outside the automatic mode", 0, 0, false, 0.5, 0},
        {"automatic mode", 0, 1, false, 0.5, 500 + 1000},
        {"automatic mode with a voice playing", 0, 1, true, 3.0, 1000},
        {"glyph time below the interval", 0, 1, false, -0.1, 1000},
    };
    for (const Case& c : cases) {
        g_settings.textSpeed = 12;
        autoMode = c.autoMode;
        glyphTime = c.glyphTime;
        pageAutoWait = 0;
        autoWaitMs = 0;
        ScenarioServices services;
        services.playSound = [this](const char* name) { sounds.push_back(name); };
        services.voicesEmpty = [c] { return !c.voicePlaying; };
        services.voicePlaying = [c] { return c.voicePlaying; };
        SetScenarioServices(services);
        PageCommand(0, false, c.wait);
        EXPECT_EQ(autoWaitMs, c.autoWaitMs) << c.what;
        if (c.autoMode) {
            EXPECT_EQ(autoWaitSaved, c.autoWaitMs) << c.what;
        }
    }
    autoMode = 0;
}

TEST_F(PageCommandsTest, QueuedTextIsRecordedWithItsSpeaker) {
    MessageWindow& w = CurrentWindow();
    w.speakerName = u"Ash";
    w.texts = {u"One ", u"two"};
    PageCommand(0, false, 0);
    EXPECT_TRUE(w.texts.empty());
    ScenarioState& s = GetScenarioState();
    EXPECT_EQ(s.current.speaker, u"Ash");
    EXPECT_EQ(s.current.lines, (std::vector<std::u16string>{u"One ", u"two"}));
    EXPECT_EQ(recentText, u"One two");

    s.Clear();
    w.speakerName = u"*";
    w.texts = {u"x"};
    PageCommand(0, false, 0);
    EXPECT_TRUE(s.current.speaker.empty()) << "the name \"*\" is not recorded";

    scenarioLoading = 1;
    w.texts = {u"first", u"last"};
    PageCommand(0, false, 0);
    EXPECT_EQ(recentText, u"last") << "a replay keeps only the last piece";
    scenarioLoading = 0;
}

TEST_F(PageCommandsTest, TheFrameCommandChangesNothingForTheSameNamesUnlessForced) {
    MessageWindow& w = CurrentWindow();
    FrameCommand("box", "back", false);
    EXPECT_EQ(w.frameName, u"box");
    EXPECT_EQ(w.backName, u"back");
    w.layoutPoints[2] = POINT{5, 6};
    w.positionX = 3;
    FrameCommand("box", "back", false);
    EXPECT_EQ(w.layoutPoints[2].y, 6);
    FrameCommand("box", "back", true);
    EXPECT_EQ(w.layoutPoints[2].y, 0);
    EXPECT_EQ(w.positionX, -1);
}

TEST_F(PageCommandsTest, NamePlatesReplaceOnlyTheFirstPlaceholder) {
    EXPECT_EQ(FormatSpeakerName(u"%s", u"Ash"), u"Ash");
    EXPECT_EQ(FormatSpeakerName(u"[%s] %d %s%n", u"Ash"), u"[Ash] %d %s%n");
    EXPECT_EQ(FormatSpeakerName(u"no name", u"Ash"), u"no name");
    EXPECT_EQ(FormatSpeakerName(u"%s", std::u16string(300, u'x')).size(), 224u);
    NameInfo info = FindNameInfo(u"anyone");
    EXPECT_EQ(info.format, u"%s");
    EXPECT_EQ(info.colour, 0xFFFFFFFFu);
}

} // namespace
} // namespace scripttest::PageCommands_test
