// The whole program under Xvfb with SDL's dummy audio: start-up, a few seconds of frames, an orderly quit
// through the close confirmation, and the crash guard after a killed run.
#include "app/CommandIds.h"
#include "app/MainLoop.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "platform/win32/registry.h"
#include "qlib/RegistrySettings.h"
#include "qlib/StaticInit.h"
#include "platform/d3dx9/PictureCodec.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"
#include "tests/support/platform/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace Program_window_test {

namespace {

struct RecordingStartup : IStartupServices {
    int safetyDialogs = 0;
    int ShowSafetyDialog() override {
        ++safetyDialogs;
        return IDCANCEL;
    }
};

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path());
        testsupport::ForgetEarlierProgramRuns();
        quillon::StaticInitialise();
    }
    std::string LogText() {
        return testsupport::ReadLogInFolder(testsupport::ProgramDataFolder(home.path()));
    }
    testsupport::TempDir home;
};

TEST_F(ProgramTest, StartsRunsFramesAndQuitsInOrderThroughTheConfirmation) {
    SetMessageBoxHook([](LPCWSTR, LPCWSTR, UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; });
    // After some frames the player turns the frame-rate overlay on, takes a screenshot (F12) once frames with
    // the overlay have been drawn, then closes the window and confirms. Each step waits for drawn frames, not
    // for the clock, so a slow start on a busy machine changes nothing.
    static uint32_t stepFrame;
    static int step;
    stepFrame = 0;
    step = 0;
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (g_frame.drawCount < stepFrame + 5)
            return;
        stepFrame = g_frame.drawCount;
        switch (step++) {
        case 0:
            PostMessageA(GetMainWindow(), WM_COMMAND, CMD_FRAME_RATE, 0); // Shift+I: frame-rate overlay on
            break;
        case 1:
            PostMessageA(GetMainWindow(), WM_COMMAND, CMD_SCREENSHOT, 0); // F12: screenshot
            break;
        default:
            KillTimer(nullptr, id);
            PostMessageA(GetMainWindow(), WM_CLOSE, 0, 0);
        }
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(testsupport::MainSetting(u"SafetyQuit"), 0u);
    std::string log = LogText();
    for (const char* section : {"[Information]", "Product:", "Time:", "ExecutePath:", "[DirectSound]",
                                "[Direct3D]", "[Input]", "Mouse: ", "Keyboard: "})
        EXPECT_NE(log.find(section), std::string::npos) << section;
    // The screenshot is a PNG of the game picture, named by date and time.
    std::filesystem::path ss = testsupport::ProgramDataFolder(home.path()) / "ss";
    int pictures = 0;
    if (std::filesystem::exists(ss))
        for (const auto& e : std::filesystem::directory_iterator(ss)) {
            EXPECT_EQ(e.path().extension(), ".png");
            EXPECT_GT(std::filesystem::file_size(e.path()), 100u);
            // The overlay's green text stands in the top-left corner of the black picture.
            std::ifstream in(e.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            d3dxpic::Picture pic;
            std::string error;
            ASSERT_TRUE(d3dxpic::DecodePicture(bytes.data(), bytes.size(), &pic, &error)) << error;
            std::vector<uint32_t> argb((size_t)pic.width * pic.height);
            ASSERT_TRUE(d3dxpic::ReadArgb(pic.format, pic.Level(0, 0),
                                          d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(pic.format), pic.width),
                                          pic.width, pic.height, argb.data()));
            int green = 0, elsewhere = 0;
            for (uint32_t y = 0; y < pic.height; ++y)
                for (uint32_t x = 0; x < pic.width; ++x) {
                    uint32_t p = argb[(size_t)y * pic.width + x];
                    bool lit = ((p >> 8) & 0xFF) > 128 && ((p >> 16) & 0xFF) < 64;
                    (x < 300 && y < 100 ? green : elsewhere) += lit;
                }
            EXPECT_GT(green, 50);
            EXPECT_EQ(elsewhere, 0);
            ++pictures;
            if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
                std::filesystem::copy_file(e.path(), keep, std::filesystem::copy_options::overwrite_existing);
        }
    EXPECT_EQ(pictures, 1);
}

// Language files nested 60,000 objects deep would overflow the stack of a reader that recursed into them: the
// program says in its log that it refused them and runs on its built-in texts.
TEST_F(ProgramTest, DeeplyNestedLanguageFilesAreRefusedAndTheProgramRunsOnItsDefaults) {
    std::string deep;
    for (int i = 0; i < 60000; ++i)
        deep += "{\"app\":";
    deep += "1" + std::string(60000, '}');
    home.write("game/localize.json", deep);
    home.write("game/en-US/data/local.json", deep);
    SetMessageBoxHook([](LPCWSTR, LPCWSTR, UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; });
    static uint32_t closeAfter;
    closeAfter = g_frame.drawCount + 5;
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (g_frame.drawCount < closeAfter)
            return;
        KillTimer(nullptr, id);
        PostMessageA(GetMainWindow(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(testsupport::MainSetting(u"SafetyQuit"), 0u);
    const std::string log = LogText();
    EXPECT_NE(log.find("Localize information load error."), std::string::npos) << log;
    EXPECT_NE(log.find("nesting deeper than 100 levels"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: local.json: nesting deeper than 100 levels"), std::string::npos) << log;
}

TEST_F(ProgramTest, AKilledRunLeadsTheNextStartIntoTheCrashGuard) {
    pid_t child = testsupport::ForkForProgramRun();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WinMain(nullptr, nullptr, nullptr, 1);
        _exit(0);
    }
    // Wait until the child has marked its run (a minute at most: a loaded machine starts it slowly), then kill it.
    ASSERT_TRUE(testsupport::WaitFor([] { return testsupport::MainSetting(u"SafetyQuit") == 1; }));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    RecordingStartup startup;
    SetStartupServices(&startup);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    SetStartupServices(nullptr);
    EXPECT_EQ(startup.safetyDialogs, 1);
    EXPECT_EQ(testsupport::MainSetting(u"SafetyQuit"), 1u); // cancelled: nothing was started or cleared
}

} // namespace

} // namespace Program_window_test
