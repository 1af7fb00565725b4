// The save slots in the running program under Xvfb: two seeded saves show in File > Load with their date,
// time and title, the newer one marked, empty slots greyed with the empty-slot text; a save command writes
// its slot file and the list shows it.
#include "app/Startup.h"
#include "app/WndProc.h"
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "platform/user/Menu.h"
#include "platform/win32/registry.h"
#include "program/Services.h"
#include "qlib/FileName.h"
#include "qlib/StaticInit.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace quillon::data;

struct Seen {
    std::u16string slot3, slot7, slot0, slot5;
    UINT state3 = 0, state7 = 0, state0 = 0;
    bool sawMenu = false;
};
Seen g_seen;

std::u16string ItemText(HMENU menu, UINT id) {
    char16_t buffer[1100] = {};
    GetMenuStringW(menu, id, buffer, 1100, MF_BYCOMMAND);
    return buffer;
}

HMENU FilePopup() {
    HMENU whole = GetMenu(GetMainWindow());
    for (int i = 0; whole && i < GetMenuItemCount(whole); ++i)
        if (HMENU popup = GetSubMenu(whole, i);
            popup && GetMenuState(GetSubMenu(popup, 0), 40200, MF_BYCOMMAND) != UINT(-1))
            return popup;
    return nullptr;
}

class SaveSlotsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
        setenv("VELMORRA_PROGRAM_DIR", (home.path() / "game").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::create_directories(home.path() / "game");
        platform::ResetRegistryForTesting();
        quillon::StaticInitialise();
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        Seed(3, u"Harbour", 100);
        Seed(7, u"Lighthouse", 200);
        program::InstallServices();
    }
    void TearDown() override { SetStartupServices(nullptr); }
    void Seed(int slot, const char16_t* title, int seconds) {
        SaveImage image;
        image.header.set_marker(save_marker);
        image.header.set_name(title);
        image.header.set_filename("trial");
        std::u16string path = SlotFilePath(slot);
        ASSERT_TRUE(WriteSaveFile(path.c_str(), image, false));
        fs::last_write_time(Native(path), fs::file_time_type(std::chrono::seconds(1700000000 + seconds)));
    }
    static fs::path Native(std::u16string p) {
        std::string s(p.begin(), p.end());
        std::replace(s.begin(), s.end(), '\\', '/');
        return s;
    }
    testsupport::TempDir home;
};

TEST_F(SaveSlotsWindowTest, TheLoadListShowsTheSeededSavesAndASaveAddsItsSlot) {
    SetMessageBoxHook([](LPCWSTR, LPCWSTR, UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; });
    g_seen = Seen{};
    SetTimer(nullptr, 0, 1000, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        HWND hwnd = GetMainWindow();
        HMENU file = FilePopup();
        if (file) {
            g_seen.sawMenu = true;
            SendMessageW(hwnd, WM_INITMENUPOPUP, (WPARAM)file, 0);
            HMENU load = GetSubMenu(file, 0);
            g_seen.slot3 = ItemText(load, 40203);
            g_seen.slot7 = ItemText(load, 40207);
            g_seen.slot0 = ItemText(load, 40200);
            g_seen.state3 = GetMenuState(load, 40203, MF_BYCOMMAND);
            g_seen.state7 = GetMenuState(load, 40207, MF_BYCOMMAND);
            g_seen.state0 = GetMenuState(load, 40200, MF_BYCOMMAND);
            SendMessageW(hwnd, WM_COMMAND, 40405, 0); // save into the empty slot 5
            SendMessageW(hwnd, WM_INITMENUPOPUP, (WPARAM)file, 0);
            g_seen.slot5 = ItemText(load, 40205);
        }
        PostMessageA(hwnd, WM_APP_CLOSE_NOW, 0, 0);
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    ASSERT_TRUE(g_seen.sawMenu);
    EXPECT_NE(g_seen.slot3.find(u" Harbour"), std::u16string::npos);
    EXPECT_EQ(g_seen.slot3.size(), std::u16string(u"2023/11/14 22:15 Harbour").size());
    EXPECT_NE(g_seen.slot7.find(u"Lighthouse"), std::u16string::npos);
    EXPECT_TRUE(g_seen.state7 & MF_DEFAULT);
    EXPECT_FALSE(g_seen.state3 & MF_DEFAULT);
    EXPECT_FALSE(g_seen.state3 & MF_GRAYED);
    EXPECT_TRUE(g_seen.state0 & MF_GRAYED);
    EXPECT_EQ(g_seen.slot0, u"\u30c7\u30fc\u30bf\u7121\u3057");
    EXPECT_TRUE(fs::exists(Native(SlotFilePath(5))));
    EXPECT_NE(g_seen.slot5, g_seen.slot0);
}

} // namespace
