// The input state: key bytes, repeat stamps on the input clock, mouse, key names and pads (SDL virtual pads).
#include "app/DIApplication.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace DIApplication_test {

namespace {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(DIApplication::Initialize(), S_OK);
        in = DIApplication::Get();
        ASSERT_NE(in, nullptr);
        in->SetKeyboardDevice();
        in->SetMouseDevice();
        // Window-message mode: the messages below stand for the keys and buttons.
        in->keyboard_->raw = 0;
        in->mouse_->raw = 0;
    }
    void TearDown() override { DIApplication::Release(); }
    void Key(UINT vk, UINT scan, bool extended, bool up) {
        LPARAM lp = 1 | (LPARAM)scan << 16 | (extended ? (LPARAM)1 << 24 : 0);
        in->HandleMessage(up ? WM_KEYUP : WM_KEYDOWN, vk, lp);
    }
    void Step(double dt) {
        in->AddTime(dt);
        in->Poll(7);
    }
    DIApplication* in = nullptr;
};

TEST_F(InputTest, ModifiersSplitIntoSidesAndKeypadEnterHasItsOwnCode) {
    struct Case {
        UINT vk, scan;
        bool ext;
        int expect;
    } cases[] = {{VK_SHIFT, 0x2A, false, VK_LSHIFT},       {VK_SHIFT, 0x36, false, VK_RSHIFT},
                 {VK_CONTROL, 0x1D, true, VK_RCONTROL},    {VK_MENU, 0x38, false, VK_LMENU},
                 {VK_RETURN, 0x1C, true, VK_NUMPAD_ENTER}, {VK_RETURN, 0x1C, false, VK_RETURN}};
    for (const Case& c : cases) {
        Key(c.vk, c.scan, c.ext, false);
        Step(0.01);
        EXPECT_TRUE(in->keys_[c.expect] & 0x80) << c.expect;
        EXPECT_TRUE(in->IsKeyTrigger(c.expect));
        if (c.vk != VK_RETURN) {
            EXPECT_FALSE(in->keys_[c.vk] & 0x80);
        }
        Key(c.vk, c.scan, c.ext, true);
        Step(0.01);
        EXPECT_FALSE(in->keys_[c.expect] & 0x80);
    }
    EXPECT_TRUE(in->TakeChanged());
    EXPECT_FALSE(in->TakeChanged());
    EXPECT_FALSE(in->IsKeyTrigger(300));
}

TEST_F(InputTest, HeldKeyRepeatsAfterTheDelayThenAtTheIntervalOnlyWhileTheClockRuns) {
    in->repeatDelay_ = 0.25;
    in->repeatInterval_ = 0.04;
    Key('A', 0x1E, false, false);
    Step(0.01);
    EXPECT_LT(in->keyRepeat_['A'], 0); // pressed
    Step(0.1);
    EXPECT_GT(in->keyRepeat_['A'], 0);
    Step(0.15); // 0.25 s after the press
    EXPECT_LT(in->keyRepeat_['A'], 0);
    Step(0.02);
    EXPECT_GT(in->keyRepeat_['A'], 0);
    Step(0.02);
    EXPECT_LT(in->keyRepeat_['A'], 0);
    // Paused: the input clock stands still and nothing repeats.
    for (int i = 0; i < 5; ++i) {
        Step(0);
        EXPECT_GT(in->keyRepeat_['A'], 0);
    }
    Key('A', 0x1E, false, true);
    Step(0.01);
    EXPECT_EQ(in->keyRepeat_['A'], 0);
}

TEST_F(InputTest, MouseMovementAccumulatesAndWheelSteps) {
    in->HandleMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 20));
    in->HandleMessage(WM_MOUSEMOVE, 0, MAKELPARAM(15, 18));
    in->HandleMessage(WM_MOUSEWHEEL, (WPARAM)(WORD)(short)-120 << 16, 0);
    in->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    in->HandleMessage(WM_XBUTTONDOWN, (WPARAM)XBUTTON2 << 16, 0);
    Step(0.01);
    EXPECT_EQ(in->mouse_state_.dx, 15);
    EXPECT_EQ(in->mouse_state_.dy, 18);
    EXPECT_EQ(in->mouse_state_.wheel, -120);
    EXPECT_EQ(in->mouse_state_.buttons[0], 0x80);
    EXPECT_EQ(in->mouse_state_.buttons[4], 0x80);
    Step(0.01);
    EXPECT_EQ(in->mouse_state_.dx, 0); // movements are per poll
    EXPECT_EQ(in->mouse_state_.buttons[0], 0x80);
}

TEST_F(InputTest, SwappedButtonsReportThePhysicalLeftAsButtonOne) {
    in->swapButtons_ = 1;
    // With swapped buttons the system reports the physical left button as the right one.
    in->HandleMessage(WM_RBUTTONDOWN, 0, 0);
    Step(0.01);
    EXPECT_EQ(in->mouse_state_.buttons[1], 0x80);
    EXPECT_EQ(in->mouse_state_.buttons[0], 0);
}

TEST_F(InputTest, RefreshWithClearDropsHeldInput) {
    Key('Z', 0x2C, false, false);
    Step(0.01);
    EXPECT_TRUE(in->keys_['Z'] & 0x80);
    in->Refresh(true);
    EXPECT_FALSE(in->keys_['Z'] & 0x80);
}

TEST(MergeAxesTest, DeflectedValuesAverageOtherwiseTheStickOrTheSecondWins) {
    struct Case {
        int x, x2, expect;
    } cases[] = {{0, 1000, 1000}, {200, 1000, 1000}, {800, 1000, 900},
                 {800, 0, 800},   {-800, 1000, 100}, {-900, -700, -800}};
    for (const Case& c : cases) {
        int32_t ox, oy;
        MergeAxes(c.x, 0, c.x2, 0, -1000, 1000, &ox, &oy);
        EXPECT_EQ(ox, c.expect) << c.x << "," << c.x2;
    }
}

TEST(KeyNameTest, SideWordsComeOffModifierNamesOnlyAndUnknownKeysGetACode) {
    DIApplication::BuildKeyTables();
    EXPECT_EQ(DIApplication::ScanToVirtualKey(0x36, 0), (UINT)VK_RSHIFT);
    EXPECT_EQ(DIApplication::ScanToVirtualKey(0x2A, 0), (UINT)VK_LSHIFT);
    EXPECT_EQ(DIApplication::ScanToVirtualKey(0x1D, 2), (UINT)VK_RCONTROL);
    EXPECT_EQ(DIApplication::ScanToVirtualKey(0x1C, 2), (UINT)VK_NUMPAD_ENTER);
    EXPECT_EQ(DIApplication::ScanToVirtualKey(0x1C, 0), (UINT)VK_RETURN);
    EXPECT_EQ(DIApplication::GetVirtualKeyName(VK_RSHIFT), u"Shift");
    EXPECT_EQ(DIApplication::GetVirtualKeyName('A'), u"A");
    EXPECT_EQ(DIApplication::GetKeyName(0, 0x97), u"Vk97");
    BYTE out = 0;
    fold_right_modifier_key(&out, VK_RCONTROL);
    EXPECT_EQ(out, VK_LCONTROL);
    fold_right_modifier_key(&out, VK_LSHIFT);
    EXPECT_EQ(out, VK_LSHIFT);
    fold_right_modifier_key(&out, 'Q');
    EXPECT_EQ(out, 'Q');
}

TEST(KeyNameTest, PadButtonNamesFallBackToTheNumber) {
    ASSERT_EQ(DIApplication::Initialize(), S_OK);
    DIApplication* in = DIApplication::Get();
    EXPECT_EQ(in->GetPadButtonName(-1, 2), u"");
    EXPECT_EQ(in->GetPadButtonName(12, 2), u"12");
    SetKeyNameSource({nullptr, [](const char* group, int id) -> std::u16string {
                          return std::string(group) == "pad_xinput" && id == 0 ? u"A" : u"";
                      }});
    EXPECT_EQ(in->GetPadButtonName(0, 0), u"A");
    SetKeyNameSource({});
    DIApplication::Release();
}

// SDL virtual pads stand for real ones.
class PadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
        ASSERT_EQ(DIApplication::Initialize(), S_OK);
        in = DIApplication::Get();
    }
    void TearDown() override {
        DIApplication::Release();
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
    }
    int AttachController() {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        joy = SDL_JoystickOpen(index);
        return index;
    }
    DIApplication* in = nullptr;
    SDL_Joystick* joy = nullptr;
};

TEST_F(PadTest, ControllerIsChosenAsXInputUserAndDpadRightMergesIntoTheStick) {
    AttachController();
    ASSERT_EQ(in->SetPadDevice(nullptr, (DWORD)-1), S_OK);
    ASSERT_NE(in->xinput_, nullptr);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    in->AddTime(0.01);
    in->Poll(7);
    EXPECT_EQ(in->xinput_->current.combinedX, 32767);
    EXPECT_EQ(in->pad_state_.js.lX, 0);
    EXPECT_EQ(in->pad_state_.js.rgdwPOV[0], 9000u);
    EXPECT_EQ(in->pad_state_.combinedX, 1000);
    EXPECT_EQ(in->pad_state_.js.lZ, 1000);
    EXPECT_TRUE(in->xinput_->current.buttonWord & 0x10000);
    EXPECT_EQ(in->pad_state_.js.rgbButtons[0], 0x80);
    EXPECT_TRUE(in->IsPadButtonTrigger(0));
    EXPECT_LT(in->stickRepeat_[1], 0); // right direction pressed
}

TEST_F(PadTest, UnpluggedControllerReadsAsReleasedAndAStoredUserStaysChosen) {
    ASSERT_EQ(in->SetPadDevice(nullptr, 2), S_OK);
    ASSERT_NE(in->xinput_, nullptr);
    EXPECT_EQ(in->xinput_->userIndex, 2u);
    in->AddTime(0.01);
    EXPECT_EQ(in->Poll(7), S_FALSE);
    EXPECT_EQ(in->pad_state_.js.rgdwPOV[0], 0xFFFFFFFFu);
}

TEST_F(PadTest, PlainJoystickIsADirectInputDeviceWithScaledAxesAndHat) {
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 12, 1);
    ASSERT_GE(index, 0);
    joy = SDL_JoystickOpen(index);
    ASSERT_EQ(in->SetPadDevice(nullptr, (DWORD)-1), S_OK);
    ASSERT_NE(in->pad_, nullptr);
    EXPECT_EQ(in->padButtons_, 12);
    SDL_JoystickSetVirtualAxis(joy, 0, 32767);
    SDL_JoystickSetVirtualHat(joy, 0, SDL_HAT_UP);
    SDL_JoystickSetVirtualButton(joy, 11, 1);
    in->AddTime(0.01);
    EXPECT_EQ(in->Poll(7), S_OK);
    EXPECT_EQ(in->pad_state_.js.lX, 1000);
    EXPECT_EQ(in->pad_state_.js.rgdwPOV[0], 0u);
    EXPECT_EQ(in->pad_state_.js.rgbButtons[11], 0x80);
    EXPECT_EQ(in->pad_state_.povY, -1000); // up is negative
}

} // namespace

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

TEST_F(InputTest, AnotherActiveWindowClearsTheStateSoAHeldKeyReadsAsReleased) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "InputOwner";
    RegisterClassExA(&wc);
    HWND mine = CreateWindowExA(0, "InputOwner", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    in->window_ = mine;
    SetActiveWindow(mine);
    Key('A', 0x1E, false, false);
    Step(0.01);
    EXPECT_TRUE(in->keys_['A'] & 0x80);
    HWND other = CreateWindowExA(0, "InputOwner", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetActiveWindow(other);
    Step(0.01);
    EXPECT_FALSE(in->keys_['A'] & 0x80);
    EXPECT_TRUE(in->previousKeys_['A'] & 0x80);
    in->window_ = nullptr;
    DestroyWindow(other);
    DestroyWindow(mine);
}

} // namespace

namespace {

TEST_F(PadTest, AControllerPluggedInWhileRunningIsPickedUpAndDroppedWhenUnplugged) {
    ASSERT_EQ(in->SetPadDevice(nullptr, 0), S_OK); // stored user 0, nothing connected yet
    in->AddTime(0.01);
    EXPECT_EQ(in->Poll(7), S_FALSE);
    int index = AttachController();
    ASSERT_GE(index, 0);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_B, 1);
    in->AddTime(0.01);
    EXPECT_EQ(in->Poll(7), S_OK);
    EXPECT_EQ(in->pad_state_.js.rgbButtons[1], 0x80);
    SDL_JoystickClose(joy);
    joy = nullptr;
    SDL_JoystickDetachVirtual(index);
    in->AddTime(0.01);
    EXPECT_EQ(in->Poll(7), S_FALSE);
    EXPECT_EQ(in->pad_state_.js.rgbButtons[1], 0);
}

} // namespace

} // namespace DIApplication_test
