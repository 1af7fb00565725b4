// The scenario player's update with fake input on a recording device: advancing, revealing, cancelling, the
// input latch, the stick, the wheel, dialogs, the blocks on the script step and the pad keys of links.
#include "app/GraphicsDevice.h"
#include "app/MainLoop.h"
#include "app/Settings.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScriptProcess.h"
#include "script/scenario/TextPacing.h"
#include "tests/support/platform/FakeDevice.h"
#include "tests/support/script/ScenarioFixture.h"

#include <set>

namespace scripttest::ScriptProcess_test {
namespace {

using namespace scenario;

int g_fired = 0;
void CountGlyph(int, int, D3DFont*, DWORD, LayoutColourState*, const char16_t*, int) {
    ++g_fired;
}

class ScriptProcessTest : public ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        device = new testsupport::FakeDevice();
        SetGraphicsDevice(device);
        inputLatched = false;
        stickReleased = true;
        advancePending = false;
        curtainTime = 0;
        scriptBusy = 0;
        g_fired = 0;
        g_settings.wheelEnable = 1;
        SetInputSource([this](ScenarioInput& in) {
            std::memcpy(in.previousKeys, in.keys, 256);
            std::memcpy(in.previousMouse, in.mouse, 5);
            std::memcpy(in.previousPad, in.pad, 128);
            std::memset(in.keys, 0, 256);
            std::memset(in.mouse, 0, 5);
            std::memset(in.pad, 0, 128);
            for (int k : keys)
                in.keys[k] = 0x80;
            for (int b : mouse)
                in.mouse[b] = 0x80;
            for (int b : pad)
                in.pad[b] = 0x80;
            in.stickY = stickY;
            in.wheel = wheel;
            wheel = 0;
            in.pointer = POINT{640, 360};
            in.pointerInClient = true;
            in.mainWindowActive = true;
            in.otherWindowActive = dialog;
        });
        ScenarioHooks hooks;
        hooks.updateSceneObjects = [this](double) { ++sceneUpdates; };
        hooks.postKey = [this](UINT key, LPARAM lParam) { posted.push_back({key, lParam}); };
        SetScenarioHooks(hooks);
        process = new CScriptProcess();
    }
    void TearDown() override {
        delete process;
        SetScenarioHooks({});
        SetInputSource({});
        DestroyEnterCursor();
        for (MessageWindow& w : messageWindows)
            w.ReleaseObjects();
        ClearGlyphEvents();
        SetGraphicsDevice(nullptr);
        device->Release();
        ScenarioFixture::TearDown();
    }
    // A page on screen: one line in the shown window, waiting; `pending` glyph events still to come.
    void Page(int pending) {
        MessageWindow& w = CurrentWindow();
        w.state = 2;
        w.lineCount = 1;
        pageWaiting = pageWaitingSaved = 1;
        for (int i = 0; i < pending; ++i)
            AddGlyphEvent(&CountGlyph, i * 10, 0, nullptr, 0xFFFFFFFF, nullptr, u"x", false, 1);
        for (GlyphEvent& e : glyphEvents)
            e.time = 10.0 + e.x; // far in the future
    }
    void Frame(double dt = 1.0 / 60) { process->Update(dt); }

    testsupport::FakeDevice* device = nullptr;
    CScriptProcess* process = nullptr;
    std::set<int> keys, mouse, pad;
    int stickY = 0, wheel = 0;
    bool dialog = false;
    int sceneUpdates = 0;
    std::vector<std::pair<UINT, LPARAM>> posted;
};

TEST_F(ScriptProcessTest, AClickRevealsTheTextAndTheNextEndsThePage) {
    Page(3);
    mouse = {0};
    Frame();
    EXPECT_EQ(g_fired, 3) << "every pending glyph came at once";
    EXPECT_EQ(pageWaiting, 1);
    EXPECT_EQ(CurrentWindow().lineCount, 1);
    mouse = {};
    Frame();
    mouse = {0};
    Frame();
    EXPECT_EQ(pageWaiting, 0);
    EXPECT_EQ(CurrentWindow().lineCount, -1);
    EXPECT_EQ(CurrentWindow().state, 0) << "the windows go at once";
}

TEST_F(ScriptProcessTest, AClickWithTheWindowsHiddenShowsThem) {
    Page(0);
    CurrentWindow().state = 0;
    mouse = {0};
    Frame();
    EXPECT_EQ(CurrentWindow().state, 2);
    EXPECT_EQ(pageWaiting, 1) << "the page still waits";
    EXPECT_EQ(CurrentWindow().lineCount, 1);
}

TEST_F(ScriptProcessTest, ACancelInTheAutomaticModeKeepsThePage) {
    Page(0);
    autoMode = 1;
    pageWaiting = 0; // the automatic mode counts the page down
    mouse = {1};
    Frame();
    EXPECT_EQ(autoMode, 0);
    EXPECT_EQ(pageWaiting, 1) << "restored from the saved wait";
    EXPECT_EQ(CurrentWindow().state, 2);
}

TEST_F(ScriptProcessTest, EnterHeldAcrossTheReturnFromAnotherProcessDoesNothingUntilReleased) {
    Page(0);
    {
        CProcess battle("Battle");
        battle.updateEnabled_ = 0;
        Frame();
        EXPECT_TRUE(inputLatched);
    }
    keys = {VK_RETURN};
    Frame(); // pressed while latched
    Frame(); // held
    EXPECT_EQ(pageWaiting, 1);
    EXPECT_FALSE(inputLatched) << "released once nothing is pressed";
    keys = {};
    Frame();
    keys = {VK_RETURN};
    Frame();
    EXPECT_EQ(pageWaiting, 0);
}

TEST_F(ScriptProcessTest, TheStickMustComeBackInsideNinetyPercent) {
    struct Step {
        int stick;
        bool advances;
    } steps[] = {{1000, true}, {1000, false}, {950, false}, {800, false}, {1000, true}};
    for (const Step& s : steps) {
        Page(0);
        stickY = s.stick;
        Frame();
        EXPECT_EQ(pageWaiting == 0, s.advances) << s.stick;
    }
}

TEST_F(ScriptProcessTest, AWheelTurnTowardThePlayerRevealsAndRemembersTheAdvance) {
    Page(2);
    wheel = -240;
    Frame();
    EXPECT_EQ(g_fired, 2);
    EXPECT_EQ(pageWaiting, 1);
    EXPECT_TRUE(advancePending);
    Frame();
    EXPECT_EQ(pageWaiting, 0) << "the remembered advance ends the page without more input";
    EXPECT_FALSE(advancePending);
}

TEST_F(ScriptProcessTest, AClickACharacterAnswersTurnsNoPage) {
    struct Case {
        const char* name;
        bool stand, touch, advances;
    } cases[] = {
        {"nobody answers", false, false, true},
        {"a Live2D stand answers", true, false, false},
        {"a click area answers", false, true, false},
    };
    for (const Case& c : cases) {
        ScenarioHooks& hooks = GetScenarioHooks();
        hooks.updateStands = [&](double) { return c.stand; };
        hooks.updateLayerTouches = [&](double) { return c.touch; };
        Page(0);
        mouse = {0};
        Frame();
        EXPECT_EQ(pageWaiting == 0, c.advances) << c.name;
        mouse = {};
        Frame();
    }
}

TEST_F(ScriptProcessTest, WhileADialogIsActiveOnlyTheTailRuns) {
    Page(0);
    dialog = true;
    mouse = {0};
    Frame();
    EXPECT_EQ(pageWaiting, 1);
    EXPECT_EQ(sceneUpdates, 1);
}

TEST_F(ScriptProcessTest, CurtainBusyScriptsAndTheBacklogHoldTheScriptStep) {
    auto stepRan = [this] {
        pageWaitingSaved = 5;
        Frame();
        return pageWaitingSaved == 0;
    };
    EXPECT_TRUE(stepRan());
    curtainTime = 1.0;
    EXPECT_FALSE(stepRan());
    curtainTime = 0;
    scriptBusy = 1;
    EXPECT_FALSE(stepRan());
    scriptBusy = 0;
    ScenarioServices services;
    services.backlogOpen = [] { return true; };
    SetScenarioServices(services);
    EXPECT_FALSE(stepRan());
    SetScenarioServices({});
    pageWaiting = 1;
    EXPECT_FALSE(stepRan()) << "a waiting page";
}

TEST_F(ScriptProcessTest, PadKeysOfLinksRepeatAfterTheDelayAndAtTheInterval) {
    ScenarioHooks& hooks = GetScenarioHooks();
    hooks.linkCount = [] { return 1; };
    Input().repeatDelay = 0.5;
    Input().repeatInterval = 0.1;
    stickY = 1000;
    Frame(0.25);
    Frame(0.25);
    Frame(0.25);
    Frame(0.05);
    Frame(0.05);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0], (std::pair<UINT, LPARAM>{VK_DOWN, 0x4001}));
    EXPECT_EQ(posted[1], (std::pair<UINT, LPARAM>{VK_DOWN, 1}));
    EXPECT_EQ(posted[2], (std::pair<UINT, LPARAM>{VK_DOWN, 1}));
    stickY = 0;
    pad = {0};
    Frame();
    EXPECT_EQ(posted.back(), (std::pair<UINT, LPARAM>{VK_RETURN, 0x4001}));
}

TEST_F(ScriptProcessTest, WindowMessagesWhilePausedAndWithoutPlayerControl) {
    EXPECT_EQ(process->WndProc(nullptr, WM_LBUTTONDOWN, 0, 0), 0);
    EXPECT_EQ(process->WndProc(nullptr, WM_KEYDOWN, 'A', 0), 1);
    EXPECT_EQ(process->WndProc(nullptr, WM_KEYDOWN, VK_RETURN, 0), 0);
    EXPECT_EQ(process->WndProc(nullptr, WM_PAINT, 0, 0), 1);
    playerControlOff = 1;
    EXPECT_EQ(process->WndProc(nullptr, WM_KEYDOWN, 'A', 0), 0);
    playerControlOff = 0;
    g_pause.paused = 1;
    EXPECT_EQ(process->WndProc(nullptr, WM_LBUTTONDOWN, 0, 0), 1);
    g_pause.paused = 0;
}

} // namespace
} // namespace scripttest::ScriptProcess_test
