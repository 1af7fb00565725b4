// Frame buttons with fake sprites: press and release, the slide-out, direction keys, refusals and which
// buttons may be used.
#include "app/Cursor.h"
#include "app/Process.h"
#include "app/ShellServices.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/FrameInput.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/ScriptProcess.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest::FrameInput_test {
namespace {

using namespace scenario;

struct QuickSave : IShellServices {
    bool quickSave = false;
    bool QuickSaveExists() override { return quickSave; }
    bool CanOpenSystemMenu() override { return true; }
};

class FrameInputTest : public ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        SetShellServices(&shell);
        // Eight buttons side by side, 50 pixels wide, each drawn from its own place: SKIP at x 0, AUTO at 50
        // ...
        auto data = std::make_shared<FakeSpriteData>();
        data->animations = {"FRAME"};
        data->bounds = RECT{0, -40, 50, 0};
        sprites.files[u"message"] = data;
        ASSERT_TRUE(BuildMessageFrame());
        // Buttons are measured where the frame build puts them: at the interface's lower left corner.
        const RECT ui = InterfaceRect();
        for (int i = 0; i < 8; ++i) {
            frameButtons[i] = std::make_unique<OffsetSprite>(data, i * 50);
            frameButtons[i]->SetPosition((float)ui.left, (float)ui.bottom);
        }
        ResetFrameCaches();
        PlaceFrameButtons();
        ScenarioHooks hooks;
        hooks.movePointer = [this](POINT p) {
            moved = p;
            return true;
        };
        SetScenarioHooks(hooks);
        CurrentWindow().state = 2;
        CurrentWindow().lineCount = 1;
        pageWaiting = 1;
        g_cursor.applied = 1;
        pressedFrameButton = kNoButton;
    }
    void TearDown() override {
        SetScenarioHooks({});
        SetShellServices(nullptr);
        ScenarioFixture::TearDown();
    }
    // A button sprite drawn `dx` pixels right of its position.
    struct OffsetSprite : FakeSprite {
        OffsetSprite(std::shared_ptr<FakeSpriteData> d, int dx) : FakeSprite(std::move(d)), dx_(dx) {}
        RECT Bounds() const override {
            RECT r = FakeSprite::Bounds();
            r.left += dx_;
            r.right += dx_;
            return r;
        }
        int dx_;
    };
    POINT At(int button) { return POINT{button * 50 + 25, 700}; }
    // One frame of mouse input at a point.
    void Mouse(POINT p, bool down) {
        ScenarioInput& in = Input();
        in.previousMouse[0] = in.mouse[0];
        in.mouse[0] = down ? 0x80 : 0;
        bool consumed = false, inClient = true;
        HandleFrameInput(consumed, p, 1.0 / 60, inClient);
        lastConsumed = consumed;
    }
    QuickSave shell;
    CProcess script{"Script"};
    bool lastConsumed = false;
    POINT moved{-1, -1};
};

TEST_F(FrameInputTest, APressAndReleaseOnOneButtonFiresAndAcrossTwoDoesNothing) {
    Mouse(At(SKIP), true);
    EXPECT_EQ(frameButtonState[SKIP], DOWN);
    Mouse(At(SKIP), false);
    EXPECT_EQ(skipMode, 1) << "SKIP toggled the skip mode";
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), "se001");
    ToggleSkipMode();

    sounds.clear();
    Mouse(At(LOAD), true);
    Mouse(At(QSAVE), false);
    EXPECT_EQ(frameButtonState[LOAD], ENABLE);
    EXPECT_NE(frameButtonState[QSAVE], DOWN);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "se001"), 0) << "nothing was pressed";

    Mouse(POINT{900, 300}, true); // outside every button
    Mouse(At(AUTO), true);
    EXPECT_EQ(frameButtonState[AUTO], OVER) << "a press from outside is not taken over";
    Mouse(At(AUTO), false);
    EXPECT_EQ(autoMode, 0);
}

TEST_F(FrameInputTest, BelowNinetyPercentShownNoButtonReacts) {
    frameShowRatio = 0.85;
    Mouse(At(SKIP), true);
    Mouse(At(SKIP), false);
    EXPECT_EQ(skipMode, 0);
    EXPECT_EQ(HitTestFrameButtons(At(SKIP), true, true), kNoButton);
}

TEST_F(FrameInputTest, LeftFromTheLeftmostButtonWrapsToTheRightmost) {
    ScenarioInput& in = Input();
    in.keys[VK_LEFT] = 0x80;
    bool consumed = false, inClient = true;
    HandleFrameInput(consumed, At(SKIP), 1.0 / 60, inClient);
    EXPECT_TRUE(consumed);
    EXPECT_EQ(HitTestFrameButtons(moved, true, true), QLOAD) << moved.x << "," << moved.y;
    const POINT first = moved;
    moved = POINT{-1, -1};
    HandleFrameInput(consumed, At(AUTO), 1.0 / 60, inClient);
    EXPECT_EQ(moved.x, -1) << "held: the key waits for the repeat delay";
    EXPECT_NE(first.x, -1);
    in.keys[VK_LEFT] = 0;
}

TEST_F(FrameInputTest, UsableButtonsAndRefusals) {
    EXPECT_FALSE(IsFrameButtonUsable(LOG)) << "an empty log";
    EXPECT_FALSE(PressFrameButton(LOG, true));
    EXPECT_EQ(sounds.back(), "se003");
    EXPECT_FALSE(IsFrameButtonUsable(QLOAD));
    shell.quickSave = true;
    EXPECT_TRUE(IsFrameButtonUsable(QLOAD));
    loadEnable = 0;
    EXPECT_FALSE(IsFrameButtonUsable(QLOAD));
    loadEnable = 1;
    EXPECT_FALSE(IsFrameButtonUsable(SAVE)) << "saving is off at start";
    saveEnable = 1;
    EXPECT_TRUE(IsFrameButtonUsable(SAVE));
    EXPECT_TRUE(IsFrameButtonUsable(QSAVE));
    saveEnable = 0;
    EXPECT_TRUE(IsFrameButtonUsable(SKIP));
    skipForbidden = 1;
    EXPECT_FALSE(IsFrameButtonUsable(SKIP));
    skipMode = 1;
    EXPECT_TRUE(IsFrameButtonUsable(SKIP)) << "a running skip can always be stopped";
    skipMode = skipForbidden = 0;
    playerControlOff = 1;
    EXPECT_FALSE(IsFrameButtonUsable(AUTO));
    playerControlOff = 0;
    GetScenarioState().log.emplace_back();
    EXPECT_TRUE(IsFrameButtonUsable(LOG));
    CProcess other("Camp");
    EXPECT_FALSE(IsFrameButtonUsable(AUTO)) << "the scenario player is not on top";
    EXPECT_FALSE(IsFrameButtonUsable(MENU));
}

} // namespace
} // namespace scripttest::FrameInput_test
