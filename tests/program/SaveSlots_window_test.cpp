// The save slots in the running program under Xvfb: two seeded saves show in File > Load with their date,
// time and title, the newer one marked, empty slots greyed with the empty-slot text; a save command writes
// its slot file and the list shows it. On the demo scripts, loading a save restarts its script at its label
// with its variables, and a save made in the story loads back to the same place.
#include "app/MainLoop.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "platform/user/Menu.h"
#include "platform/win32/datefmt.h"
#include "platform/win32/time.h"
#include "platform/win32/registry.h"
#include "program/Services.h"
#include "qlib/FileName.h"
#include "qlib/RegistrySettings.h"
#include "qlib/StaticInit.h"
#include "script/LuaScript.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/qlib/LogFile.h"
#include "tests/support/qlib/ProgramHome.h"
#include "tests/support/script/GameHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace SaveSlots_window_test {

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

fs::path Native(std::u16string p) {
    std::string s(p.begin(), p.end());
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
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
        // The program's folders in this home (the first-start dialogs answered as a player who starts at
        // once), with what earlier runs of this process read forgotten.
        testsupport::UseProgramHome(home.path());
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
    // The user's default date and time formats.
    const uint64_t written = slot_cache_entry(3).time;
    FILETIME utc{DWORD(written), DWORD(written >> 32)}, local{};
    FileTimeToLocalFileTime(&utc, &local);
    SYSTEMTIME t{};
    FileTimeToSystemTime(&local, &t);
    WCHAR date[64], time[64];
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, date, 64);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, 64);
    EXPECT_EQ(g_seen.slot3, std::u16string(date) + u" " + time + u" Harbour");
    EXPECT_NE(g_seen.slot7.find(u"Lighthouse"), std::u16string::npos);
    EXPECT_TRUE(g_seen.state7 & MF_DEFAULT);
    EXPECT_FALSE(g_seen.state3 & MF_DEFAULT);
    EXPECT_FALSE(g_seen.state3 & MF_GRAYED);
    EXPECT_TRUE(g_seen.state0 & MF_GRAYED);
    EXPECT_EQ(g_seen.slot0, u"\u30c7\u30fc\u30bf\u7121\u3057");
    EXPECT_TRUE(fs::exists(Native(SlotFilePath(5))));
    EXPECT_NE(g_seen.slot5, g_seen.slot0);
}

// ---- loading in the running game ----

size_t Count(const std::string& text, const char* what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct LoadRun {
    int step = 0, ticks = 0;
    uint32_t frameAtStep = 0;
    int32_t seenAfterFirstLoad = -1, seenAfterSecondLoad = -1;
    std::u16string stackAfterFirstLoad;
    std::string labelAfterFirstLoad;
};
LoadRun g_run;

class SaveLoadWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path());
        quillon::StaticInitialise();
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        // demo.pak as the build packs it, from the demo's script folder.
        const char* source = std::getenv("VELMORRA_TEST_SOURCE");
        ASSERT_NE(source, nullptr);
        home.write("game/demo.pak", testsupport::DemoScriptPak(source));
        // The master data as the build makes it: a new game resets the game state from it.
        fs::copy(fs::path(VELMORRA_GAME_DIR) / "data", home.path() / "game" / "data",
                 fs::copy_options::recursive);
        RegWriteDword(12, u"main", u"TextSpeed");
        RegWriteDword(0, u"main", u"AdvEffectEnable");
        // Slot 3: the story's label of the demo script, with one variable.
        SaveImage image;
        image.header.set_marker(save_marker);
        image.header.set_name(u"Marrowgate");
        image.header.set_filename("trial");
        image.header.set_label("story");
        AppendScriptChunk(image.data, {{"Seen", {5, 0, 0, 0, 0, 0, 0, 0}}});
        image.chunks.emplace_back(0, uint32_t(image.data.size()));
        ASSERT_TRUE(AppendGameDataChunk(image.data, image.chunks));
        ASSERT_TRUE(WriteSaveFile(SlotFilePath(3).c_str(), image, false));
        program::InstallServices();
    }
    void TearDown() override { SetStartupServices(nullptr); }
    // The run remembers the story's speakers, which the program writes back to its settings as its process
    // ends.
    scripttest::GameHome home;
};

std::string RunLog() {
    return testsupport::ReadLogFileAscii(fs::path(std::getenv("XDG_DATA_HOME")) / "Orvendale" /
                                         "velmorra_2_trial");
}

void NextStep() {
    ++g_run.step;
    g_run.frameAtStep = g_frame.drawCount;
}

bool StepSettled() {
    return g_frame.drawCount >= g_run.frameAtStep + 10;
}

void LoadTick(HWND, UINT, UINT_PTR, DWORD) {
    HWND hwnd = GetMainWindow();
    const std::string log = RunLog();
    switch (g_run.step) {
    case 0:
        if (log.find("[demo] top") != std::string::npos && StepSettled()) {
            SendMessageW(hwnd, WM_COMMAND, 40203, 0); // File > Load > slot 3
            NextStep();
        }
        break;
    case 1:
        if (Count(log, "[demo] page 1") >= 1 && StepSettled()) {
            g_run.seenAfterFirstLoad = Script::GetWord("Seen");
            if (const char16_t* name = Script::GetStackName(0))
                g_run.stackAfterFirstLoad = name;
            if (const char* label = Script::GetStackLabel(0))
                g_run.labelAfterFirstLoad = label;
            // A save point in the story, then File > Save > slot 5; the variable changes afterwards.
            Script::SetWord("Seen", 7);
            WriteSaveImage(u"Mid-story", nullptr, false, false, 0);
            SendMessageW(hwnd, WM_COMMAND, 40405, 0);
            Script::SetWord("Seen", 1);
            SendMessageW(hwnd, WM_COMMAND, 40205, 0); // File > Load > slot 5
            NextStep();
        }
        break;
    case 2:
        if (Count(log, "[demo] page 1") >= 2 && StepSettled()) {
            g_run.seenAfterSecondLoad = Script::GetWord("Seen");
            NextStep();
        }
        break;
    default:
        PostMessageA(hwnd, WM_APP_CLOSE_NOW, 0, 0);
        break;
    }
    if (++g_run.ticks > 600)
        PostMessageA(hwnd, WM_APP_CLOSE_NOW, 0, 0);
}

TEST_F(SaveLoadWindowTest, ALoadedSaveRestartsItsScriptAtItsLabelAndASaveMadeThereLoadsBack) {
    g_run = LoadRun{};
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, &LoadTick);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    // The thread's timer would outlive the run and step the next one with this run's script.
    KillTimer(nullptr, timer);
    const std::string log = RunLog();
    EXPECT_EQ(g_run.step, 3) << log;
    EXPECT_EQ(g_run.seenAfterFirstLoad, 5);
    EXPECT_EQ(g_run.stackAfterFirstLoad, u"trial");
    EXPECT_EQ(g_run.labelAfterFirstLoad, "story");
    EXPECT_EQ(g_run.seenAfterSecondLoad, 7);
    EXPECT_EQ(log.find("saveload"), std::string::npos) << log; // every save and load line names it
    EXPECT_EQ(log.find("LoadScriptData"), std::string::npos) << log;
    // Slot 5 holds the story's place and title; its picture is the player's snapshot of the page.
    SaveImage image;
    ASSERT_TRUE(ReadSaveFile(SlotFilePath(5).c_str(), 0, image));
    EXPECT_EQ(image.header.filename(), "trial");
    EXPECT_EQ(image.header.label(), "story");
    EXPECT_EQ(image.header.name(), u"Mid-story");
    EXPECT_TRUE(fs::exists(Native(SlotFilePath(5, u".bmp"))));
}

} // namespace

} // namespace SaveSlots_window_test
