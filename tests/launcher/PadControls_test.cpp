// The pad settings and the page's pad controls with SDL's virtual pads: pads off, the automatic choice, the
// lists of ports and controllers, the stored choice, and what "PadState" holds.
#include "launcher/settings/PadControls.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/win32/registry.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "tests/launcher/LauncherFixture.h"

#include <SDL.h>

namespace PadControls_test {

namespace {

const DialogTemplate kPads{"pads",
                           WS_POPUP,
                           0,
                           0,
                           240,
                           60,
                           {},
                           {
                               {1283, WC_BUTTONW, WS_VISIBLE | BS_AUTOCHECKBOX, 5, 5, 100, 10, {}},
                               {1349, WC_COMBOBOXW, WS_VISIBLE | CBS_DROPDOWNLIST, 5, 20, 60, 60, {}},
                               {1343, WC_COMBOBOXW, WS_VISIBLE | CBS_DROPDOWNLIST, 70, 20, 160, 60, {}},
                           }};
constexpr WORD kPadsIds[4] = {9301, 9302, 0, 0};

INT_PTR CALLBACK PadsProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

struct Controls {
    bool padChecked = false, modeEnabled = false, deviceEnabled = false;
    std::u16string mode;
    std::vector<std::u16string> devices;
    int device = -1;
};

class PadControlsTest : public testsupport::LauncherTest {
  protected:
    void SetUp() override {
        LauncherTest::SetUp();
        SetLanguages({{u"日本語", 0x0411}}, 0x0411);
        RegisterDialogTemplate(&kPads, kPadsIds);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override {
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        LauncherTest::TearDown();
    }
    static std::u16string ComboText(HWND combo, int i) {
        char16_t text[256] = {};
        SendMessageW(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
        return text;
    }
    // Fills the pad controls of a page and reads them back.
    Controls Fill() {
        Controls c;
        driver.onOpen = [&](HWND d, const std::string&) {
            launcher::FillPadModeCombo(d);
            c.padChecked = IsDlgButtonChecked(d, 1283) == BST_CHECKED;
            HWND mode = GetDlgItem(d, 1349), device = GetDlgItem(d, 1343);
            c.modeEnabled = IsWindowEnabled(mode);
            c.deviceEnabled = IsWindowEnabled(device);
            c.mode = ComboText(mode, (int)SendMessageW(mode, CB_GETCURSEL, 0, 0));
            for (int i = 0, n = (int)SendMessageW(device, CB_GETCOUNT, 0, 0); i < n; ++i)
                c.devices.push_back(ComboText(device, i));
            c.device = (int)SendMessageW(device, CB_GETCURSEL, 0, 0);
            EndDialog(d, 1);
        };
        DialogBoxParamW(nullptr, MAKEINTRESOURCEW(9302), nullptr, PadsProc, 0);
        return c;
    }
    static std::u16string Port(int n, bool connected) {
        return INTERNATIONAL::format_local(INTERNATIONAL::system_text.get(207),
                                           {(int64_t)n, std::u16string_view(connected ? u"接続中" : u"")});
    }
};

TEST_F(PadControlsTest, PadsOffClearTheBoxAndDisableBothLists) {
    RegWriteDword(0, u"main", u"PadEnable");
    RegWriteDword(1, u"main", u"PadState");
    const Controls c = Fill();
    EXPECT_FALSE(c.padChecked);
    EXPECT_FALSE(c.modeEnabled);
    EXPECT_FALSE(c.deviceEnabled);
    EXPECT_TRUE(c.devices.empty());
}

TEST_F(PadControlsTest, AutomaticChoiceShowsAutomaticAndBuildsNoList) {
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                              SDL_CONTROLLER_BUTTON_MAX, 0);
    const size_t before = launcher::XInputPads().size();
    const Controls c = Fill();
    EXPECT_TRUE(c.padChecked);
    EXPECT_TRUE(c.modeEnabled);
    EXPECT_EQ(c.mode, u"自動");
    EXPECT_FALSE(c.deviceEnabled);
    EXPECT_TRUE(c.devices.empty());
    EXPECT_EQ(launcher::XInputPads().size(), before);
    EXPECT_FALSE(RegValueExists(u"main", u"PadState"));
}

TEST_F(PadControlsTest, ChoosingListsPortsAndControllersThenAsksForAChoice) {
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                              SDL_CONTROLLER_BUTTON_MAX, 0);
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 0);
    RegWriteDword(1, u"main", u"PadState");
    const Controls c = Fill();
    EXPECT_EQ(c.mode, u"選ぶ");
    ASSERT_EQ(c.devices.size(), 6u);
    // Port 1 has the controller; the other ports end with the wide space and nothing after it.
    EXPECT_EQ(c.devices[0], u"XInput: Port 1\u3000接続中");
    EXPECT_EQ(c.devices[1], u"XInput: Port 2\u3000");
    EXPECT_EQ(c.devices[3], Port(4, false));
    EXPECT_EQ(c.devices[5], u"選択してください");
    EXPECT_EQ(c.device, 5);
    EXPECT_TRUE(c.deviceEnabled);
    ASSERT_EQ(launcher::DirectInputPads().size(), 1u);
    EXPECT_EQ(Setting(u"PadState"), 1u);
}

TEST_F(PadControlsTest, StoredPortIsSelectedWhetherOrNotAPadIsThere) {
    RegWriteDword(1, u"main", u"PadState");
    RegWriteDword(1, u"main", u"PadIdentity");
    const Controls c = Fill();
    ASSERT_EQ(c.devices.size(), 4u);
    EXPECT_EQ(c.device, 1);
}

TEST_F(PadControlsTest, IdentityKindFollowsTheStoredSize) {
    struct Case {
        std::vector<BYTE> bytes;
        int kind;
        int port;
    } cases[] = {
        {{2, 0, 0, 0}, 2, 2}, {std::vector<BYTE>(16, 7), 3, 0}, {std::vector<BYTE>(8, 1), 1, 0}, {{}, 1, 0}};
    for (const auto& c : cases) {
        RegEraseValue(u"main", u"PadIdentity");
        if (!c.bytes.empty())
            RegWriteValue(u"main", u"PadIdentity", c.bytes.size() == 4 ? REG_DWORD : REG_BINARY,
                          c.bytes.data(), (DWORD)c.bytes.size());
        const launcher::PadChoice choice = launcher::ReadPadIdentity(1);
        EXPECT_EQ(choice.kind, c.kind) << c.bytes.size();
        EXPECT_EQ(choice.port, c.port);
    }
    EXPECT_EQ(launcher::ReadPadIdentity(0).kind, 0);
}

TEST_F(PadControlsTest, PadStateZeroWritesNothingWhereNoneIsStored) {
    EXPECT_TRUE(launcher::SetPadState(0));
    EXPECT_FALSE(RegValueExists(u"main", u"PadState"));
    RegWriteDword(1, u"main", u"PadState");
    EXPECT_TRUE(launcher::SetPadState(0));
    EXPECT_EQ(Setting(u"PadState"), 0u);
    const launcher::PadSettings s = launcher::ReadPadSettings();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.chosen, 0);
}

} // namespace

} // namespace PadControls_test
