#include "tests/program/DemoRun.h"

#include "app/MainLoop.h"
#include "app/Startup.h"
#include "app/WndProc.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/registry.h"
#include "program/Services.h"
#include "qlib/RegistrySettings.h"
#include "qlib/StaticInit.h"
#include "tests/support/platform/SdlEvents.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/qlib/LogFile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace demorun {

int g_step = 0;
int g_ticks = 0;
uint32_t g_frameAtStep = 0;

namespace {

// The step at which a run's tick limit closed the program (-1 while none did): a run that stalls says which
// step it waited at.
int g_stalledAtStep = -1;

} // namespace

void DemoGameTest::SetUp() {
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("VELMORRA_PROGRAM_DIR", (home.path() / "game").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The first-start dialogs answer as a player who starts at once: the offered language, no network, start.
    setenv("VELMORRA_DIALOG_ANSWERS", "language=1,consent=7,launcher=1", 1);
    platform::ResetRegistryForTesting();
    // The game folder as the build ships it: pictures, message sprites, sounds, music, voices, models, the
    // master data (a new game resets the game state from it) and the name table. The program itself stays
    // out; demo.pak and the localisation files come from the source tree below, so the tests follow the
    // scripts as they are edited.
    const char* source = std::getenv("VELMORRA_TEST_SOURCE");
    ASSERT_NE(source, nullptr);
    fs::create_directories(home.path() / "game");
    for (const auto& entry : fs::directory_iterator(VELMORRA_GAME_DIR))
        if (entry.is_directory())
            fs::copy(entry.path(), home.path() / "game" / entry.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    home.write("game/demo.pak", testsupport::DemoScriptPak(source));
    const fs::path demo = fs::path(source) / "demo";
    for (const auto& entry : fs::recursive_directory_iterator(demo))
        if (entry.path().extension() == ".json" &&
            entry.path().string().find("/tables/") == std::string::npos) {
            std::ifstream in(entry.path(), std::ios::binary);
            home.write("game/" + fs::relative(entry.path(), demo).string(),
                       std::string((std::istreambuf_iterator<char>(in)), {}));
        }
    if (Language())
        RegWriteDword(Language(), u"main", u"Language");
    // The locale and fonts come from the localisation file written above.
    quillon::StaticInitialise();
    RegWriteDword(12, u"main", u"TextSpeed");
    RegWriteDword(0, u"main", u"AdvEffectEnable");
    program::InstallServices();
}

void DemoGameTest::TearDown() {
    SetStartupServices(nullptr);
}

fs::path DataFolder() {
    return fs::path(std::getenv("XDG_DATA_HOME")) / "Orvendale" / "velmorra_2_trial";
}

std::string LogText() {
    return testsupport::ReadLogFileAscii(DataFolder());
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::vector<fs::path> Screenshots() {
    std::vector<fs::path> out;
    const fs::path ss = DataFolder() / "ss";
    if (fs::exists(ss))
        for (const auto& e : fs::directory_iterator(ss))
            out.push_back(e.path());
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    return out;
}

std::vector<uint32_t> Pixels(const fs::path& file, uint32_t* w, uint32_t* h) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    d3dxpic::Picture pic;
    std::string error;
    EXPECT_TRUE(d3dxpic::DecodePicture(bytes.data(), bytes.size(), &pic, &error)) << error;
    std::vector<uint32_t> argb((size_t)pic.width * pic.height);
    if (const d3dxpic::PixelFormatInfo* format = d3dxpic::FindPixelFormat(pic.format))
        d3dxpic::ReadArgb(pic.format, pic.Level(0, 0), d3dxpic::RowPitch(*format, pic.width), pic.width,
                          pic.height, argb.data());
    *w = pic.width;
    *h = pic.height;
    return argb;
}

bool Near(uint32_t p, uint32_t rgb, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs((int)((p >> shift) & 0xFF) - (int)((rgb >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

bool Bright(uint32_t p) {
    return ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) > 160;
}

void CloseNow() {
    PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
}

void CloseAtTickLimit(int limit) {
    if (g_ticks <= limit)
        return;
    if (g_stalledAtStep < 0)
        g_stalledAtStep = g_step;
    CloseNow();
}

void RunStepped(TIMERPROC tick) {
    g_step = 0;
    g_ticks = 0;
    g_frameAtStep = 0;
    g_stalledAtStep = -1;
    SetTimer(nullptr, 0, 100, tick);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(g_stalledAtStep, -1) << "the run stalled at step " << g_stalledAtStep << "\n" << LogText();
}

void Next() {
    ++g_step;
    g_frameAtStep = g_frame.drawCount;
}

bool Settled() {
    return g_frame.drawCount >= g_frameAtStep + 10;
}

bool SettledAfter(const std::string& log, const char* mark) {
    return log.find(mark) != std::string::npos && Settled();
}

void PushMouse(bool down) {
    testsupport::PushClickAt(640, 650, down);
}

void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down) {
    testsupport::PushKey(code, sym, down, code == SDL_SCANCODE_PRINTSCREEN ? KMOD_LSHIFT : KMOD_NONE);
}

void Shot() {
    PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0);
}

bool ClickAfter(const std::string& log, const char* mark, int at) {
    if (g_step == at) {
        if (SettledAfter(log, mark)) {
            PushMouse(true);
            Next();
        }
        return true;
    }
    if (g_step == at + 1) {
        PushMouse(false);
        Next();
        return true;
    }
    return false;
}

bool StepToPageOne(const std::string& log) {
    if (ClickAfter(log, "[demo] top", 0))
        return true;
    if (g_step == 2) {
        if (SettledAfter(log, "[demo] page 1"))
            Next();
        return true;
    }
    return false;
}

bool StepThroughTheQuestion(const std::string& log, bool menuShot) {
    if (ClickAfter(log, "[demo] top", 0) || ClickAfter(log, "[demo] page 1", 2) ||
        ClickAfter(log, "[demo] page 2", 4))
        return true;
    switch (g_step) {
    case 6:
        if (SettledAfter(log, "[demo] page 3")) {
            if (menuShot)
                Shot();
            Next();
        }
        return true;
    case 7:
    case 8:
        if (Settled()) {
            PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN, g_step == 7);
            Next();
        }
        return true;
    case 9:
    case 10:
        if (Settled()) {
            PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, g_step == 9);
            Next();
        }
        return true;
    default:
        return false;
    }
}

bool StepToPageFour(const std::string& log) {
    if (StepThroughTheQuestion(log, false) || ClickAfter(log, "[demo] choice", 11))
        return true;
    switch (g_step) {
    case 13:
        if (SettledAfter(log, "[demo] page 4"))
            Next();
        return true;
    default:
        return false;
    }
}

} // namespace demorun
