// The quit confirmation as a frame menu in the running program (Xvfb, SDL's dummy audio, the demo scripts and
// frame pictures): closing the window opens it, Escape answers No and the game goes on; closing again, Up and
// Enter answer Yes and the program ends in order. The screenshot taken while it is open shows the framed box.
#include "app/MainLoop.h"
#include "app/ShellServices.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/registry.h"
#include "program/Services.h"
#include "qlib/RegistrySettings.h"
#include "qlib/StaticInit.h"
#include "tests/support/platform/SdlEvents.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/qlib/LogFile.h"
#include "tests/support/qlib/ProgramHome.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace QuitBox_window_test {

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class QuitBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path(), home.path() / "game");
        platform::ResetRegistryForTesting();
        const char* source = std::getenv("VELMORRA_TEST_SOURCE");
        ASSERT_NE(source, nullptr);
        testsupport::PakWriter pak;
        for (const auto& entry : fs::directory_iterator(fs::path(source) / "demo" / "script"))
            pak.add_file("script/" + entry.path().filename().string(), ReadWhole(entry.path()));
        home.write("game/demo.pak", pak.build());
        const fs::path demo = fs::path(source) / "demo";
        for (const auto& entry : fs::recursive_directory_iterator(demo))
            if (entry.path().extension() == ".json" &&
                entry.path().string().find("/tables/") == std::string::npos)
                home.write("game/" + fs::relative(entry.path(), demo).string(), ReadWhole(entry.path()));
        // The locale and fonts come from the localisation file just written.
        quillon::StaticInitialise();
        // The frame pictures and the frame data as the build makes them.
        for (int i = 0; i < 5; ++i) {
            const std::string name = "bmp/frame" + std::to_string(i) + ".png";
            home.write("game/" + name, ReadWhole(fs::path(VELMORRA_GAME_DIR) / name));
        }
        if (fs::exists(fs::path(VELMORRA_GAME_DIR) / "data" / "mainFrame.dat"))
            home.write("game/data/mainFrame.dat",
                       ReadWhole(fs::path(VELMORRA_GAME_DIR) / "data" / "mainFrame.dat"));
        RegWriteDword(12, u"main", u"TextSpeed");
        RegWriteDword(0, u"main", u"AdvEffectEnable");
        program::InstallServices();
    }
    void TearDown() override { SetStartupServices(nullptr); }

    testsupport::TempDir home;
};

int g_step = 0;
int g_ticks = 0;
uint32_t g_frameAtStep = 0;
int g_answeredNo = 0;

bool Settled() {
    return g_frame.drawCount >= g_frameAtStep + 10;
}

void Next() {
    ++g_step;
    g_frameAtStep = g_frame.drawCount;
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const bool open = ShellServices().IsQuitConfirmationOpen();
    switch (g_step) {
    case 0: // the game runs: close the window
        if (Settled()) {
            PostMessageA(GetMainWindow(), WM_CLOSE, 0, 0);
            Next();
        }
        break;
    case 1:
        if (open && Settled()) {
            testsupport::PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
            Next();
        }
        break;
    case 2:
        if (Settled()) {
            testsupport::PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
            Next();
        }
        break;
    case 3: // No: the box has gone and the game goes on
        if (!open && Settled()) {
            ++g_answeredNo;
            PostMessageA(GetMainWindow(), WM_CLOSE, 0, 0);
            Next();
        }
        break;
    case 4:
        if (open && Settled()) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0); // F12
            Next();
        }
        break;
    case 5:
        if (Settled()) {
            testsupport::PushKey(SDL_SCANCODE_UP, SDLK_UP, true);
            Next();
        }
        break;
    case 6:
        if (Settled()) {
            testsupport::PushKey(SDL_SCANCODE_UP, SDLK_UP, false);
            Next();
        }
        break;
    case 7:
        if (Settled()) {
            testsupport::PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
            Next();
        }
        break;
    case 8:
        if (Settled()) {
            testsupport::PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
            Next();
        }
        break;
    default:
        break;
    }
    if (g_ticks > 900) // a stuck run ends anyway, and the test fails on its steps
        PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
}

bool Bright(uint32_t p) {
    return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
}

TEST_F(QuitBoxTest, EscapeAnswersNoAndUpThenEnterAnswersYes) {
    g_step = 0;
    g_ticks = 0;
    g_frameAtStep = 0;
    g_answeredNo = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &Tick);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    // The thread's timer would outlive the run and step the next one with this run's script.
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_answeredNo, 1);
    EXPECT_GE(g_step, 8) << "the run stopped at step " << g_step; // Enter's press answers
    EXPECT_LE(g_ticks, 900) << "Yes did not end the program";
    EXPECT_EQ(testsupport::MainSetting(u"SafetyQuit"), 0u);

    const fs::path ss = testsupport::ProgramDataFolder(home.path()) / "ss";
    ASSERT_TRUE(fs::exists(ss));
    std::vector<fs::path> shots;
    for (const auto& e : fs::directory_iterator(ss))
        shots.push_back(e.path());
    ASSERT_EQ(shots.size(), 1u);
    const std::string bytes = ReadWhole(shots[0]);
    d3dxpic::Picture pic;
    std::string error;
    ASSERT_TRUE(
        d3dxpic::DecodePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &pic, &error))
        << error;
    ASSERT_EQ(pic.width, 1280u);
    ASSERT_EQ(pic.height, 720u);
    std::vector<uint32_t> argb((size_t)pic.width * pic.height);
    ASSERT_TRUE(d3dxpic::ReadArgb(pic.format, pic.Level(0, 0),
                                  d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(pic.format), pic.width),
                                  pic.width, pic.height, argb.data()));
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(shots[0], keep, fs::copy_options::overwrite_existing);
    // The box stands centred: its framed background fills the middle, with the question and the answers as
    // bright text; the screen's corners stay as the scene left them.
    int lit = 0, text = 0;
    for (uint32_t y = 300; y < 420; ++y)
        for (uint32_t x = 540; x < 740; ++x) {
            const uint32_t p = argb[(size_t)y * 1280 + x] & 0xFFFFFF;
            lit += p != 0;
            text += Bright(p);
        }
    EXPECT_GT(lit, 200 * 120 / 2) << "the frame's background";
    EXPECT_GT(text, 100) << "the question and its answers";
}

} // namespace

} // namespace QuitBox_window_test
