// The program on the demo scripts under Xvfb with SDL's dummy audio: the scripts start from "trial" at its
// label "top", whose page shows in message window 0 over the title picture; a click leads into the story and
// its room; Shift+Print Screen dumps the scenario state; page 3's question is answered in the choice menu; a
// quick save on page 4 loads back by replay.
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

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The log of the run as ASCII (other characters as "?").
std::string LogText() {
    return testsupport::ReadLogFileAscii(fs::path(std::getenv("XDG_DATA_HOME")) / "Orvendale" /
                                         "velmorra_2_trial");
}

class DemoOpeningTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
        setenv("VELMORRA_PROGRAM_DIR", (home.path() / "game").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::ResetRegistryForTesting();
        // The game folder as the build ships it: pictures, message sprites, sounds, music, voices, models,
        // the master data (a new game resets the game state from it) and the name table. The program itself
        // stays out; demo.pak and the localisation files come from the source tree below, so the test follows
        // the scripts as they are edited.
        const char* source = std::getenv("VELMORRA_TEST_SOURCE");
        ASSERT_NE(source, nullptr);
        fs::create_directories(home.path() / "game");
        for (const auto& entry : fs::directory_iterator(VELMORRA_GAME_DIR))
            if (entry.is_directory())
                fs::copy(entry.path(), home.path() / "game" / entry.path().filename(),
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // demo.pak as the build packs it, from the demo's script folder.
        home.write("game/demo.pak", testsupport::DemoScriptPak(source));
        // The localisation files beside the program, as the build copies them.
        fs::path demo = fs::path(source) / "demo";
        for (const auto& entry : fs::recursive_directory_iterator(demo))
            if (entry.path().extension() == ".json" &&
                entry.path().string().find("/tables/") == std::string::npos) {
                std::ifstream in(entry.path(), std::ios::binary);
                home.write("game/" + fs::relative(entry.path(), demo).string(),
                           std::string((std::istreambuf_iterator<char>(in)), {}));
            }
        // The locale and fonts come from the localisation file written above.
        quillon::StaticInitialise();
        // Text at once, no fades: the pictures are taken as soon as the page is up.
        RegWriteDword(12, u"main", u"TextSpeed");
        RegWriteDword(0, u"main", u"AdvEffectEnable");
        program::InstallServices();
    }
    void TearDown() override { SetStartupServices(nullptr); }

  public:
    static std::vector<fs::path> Screenshots() {
        std::vector<fs::path> out;
        fs::path ss = fs::path(std::getenv("XDG_DATA_HOME")) / "Orvendale" / "velmorra_2_trial" / "ss";
        if (fs::exists(ss))
            for (const auto& e : fs::directory_iterator(ss))
                out.push_back(e.path());
        std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
            return fs::last_write_time(a) < fs::last_write_time(b);
        });
        return out;
    }
    static std::vector<uint32_t> Pixels(const fs::path& file, uint32_t* w, uint32_t* h) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        d3dxpic::Picture pic;
        std::string error;
        EXPECT_TRUE(d3dxpic::DecodePicture(bytes.data(), bytes.size(), &pic, &error)) << error;
        std::vector<uint32_t> argb((size_t)pic.width * pic.height);
        d3dxpic::ReadArgb(pic.format, pic.Level(0, 0),
                          d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(pic.format), pic.width), pic.width,
                          pic.height, argb.data());
        *w = pic.width;
        *h = pic.height;
        return argb;
    }
    testsupport::TempDir home;
};

// The test's script of the run, stepped by a timer on the window thread.
int g_step = 0;
int g_ticks = 0;
uint32_t g_frameAtStep = 0;

// The step at which a run's tick limit closed the program (-1 while none did): a run that stalls says which
// step it waited at.
int g_stalledAtStep = -1;

void CloseAtTickLimit(int limit) {
    if (g_ticks <= limit)
        return;
    if (g_stalledAtStep < 0)
        g_stalledAtStep = g_step;
    PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
}

// Runs the program stepped by `tick` every 100 ms until a step closes it.
void RunStepped(TIMERPROC tick) {
    g_step = 0;
    g_ticks = 0;
    g_frameAtStep = 0;
    g_stalledAtStep = -1;
    SetTimer(nullptr, 0, 100, tick);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(g_stalledAtStep, -1) << "the run stalled at step " << g_stalledAtStep << "\n" << LogText();
}

void PushMouse(bool down) {
    testsupport::PushClickAt(640, 650, down);
}

// Shift goes with Print Screen (the screenshot command's dump of the scenario state).
void PushKey(SDL_Scancode code, SDL_Keycode sym, bool down) {
    testsupport::PushKey(code, sym, down, code == SDL_SCANCODE_PRINTSCREEN ? KMOD_LSHIFT : KMOD_NONE);
}

// Waits a few drawn frames after a step before acting on it.
bool Settled() {
    return g_frame.drawCount >= g_frameAtStep + 10;
}

// The log shows the mark and a few frames have been drawn since the last step.
bool SettledAfter(const std::string& log, const char* mark) {
    return log.find(mark) != std::string::npos && Settled();
}

void Next() {
    ++g_step;
    g_frameAtStep = g_frame.drawCount;
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    switch (g_step) {
    case 0:
        if (SettledAfter(log, "[demo] top")) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0); // F12
            Next();
        }
        break;
    case 1:
        if (Settled()) {
            PushMouse(true);
            Next();
        }
        break;
    case 2:
        PushMouse(false);
        Next();
        break;
    case 3:
        if (SettledAfter(log, "[demo] page 1")) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0);
            Next();
        }
        break;
    case 4:
        if (Settled()) {
            // Shift stays down until the Print Screen release has been handled (key states follow the queue).
            PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
            PushKey(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, true);
            PushKey(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, false);
            Next();
        }
        break;
    case 5:
        if (Settled()) {
            PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
            Next();
        }
        break;
    default:
        if (log.find("ScriptStack: ") != std::string::npos)
            PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
        break;
    }
    CloseAtTickLimit(600);
}

// Runs the program through the test's steps; the screenshots of the opening page and of the story's page.
void RunOpening(std::vector<uint32_t>* first, std::vector<uint32_t>* second) {
    RunStepped(&Tick);
    std::string log = LogText();
    EXPECT_NE(log.find("[demo] top"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] page 1"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] music 1"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] voice 1"), std::string::npos) << log;
    EXPECT_NE(log.find("ScriptStack: 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;

    std::vector<fs::path> shots = DemoOpeningTest::Screenshots();
    ASSERT_EQ(shots.size(), 2u);
    uint32_t w = 0, h = 0, w2 = 0, h2 = 0;
    *first = DemoOpeningTest::Pixels(shots[0], &w, &h);
    *second = DemoOpeningTest::Pixels(shots[1], &w2, &h2);
    ASSERT_EQ(w, 1280u);
    ASSERT_EQ(h, 720u);
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(shots[0], keep, fs::copy_options::overwrite_existing);
}

constexpr uint32_t kTitleViolet = 0x1E1440, kTitleGold = 0xD8B040, kRoomWall = 0x6E5034;

// Every channel within a small tolerance.
bool Near(uint32_t p, uint32_t rgb) {
    for (int shift : {16, 8, 0})
        if (std::abs((int)((p >> shift) & 0xFF) - (int)((rgb >> shift) & 0xFF)) > 6)
            return false;
    return true;
}

// The backlog run: into the story's second page, a wheel-up there opens the backlog, Escape closes it;
// a screenshot of the page, of the backlog and of the page again.
void PushWheel(int notches) {
    testsupport::PushWheel(notches);
}

void BacklogTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    auto shot = [] { PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0); };
    switch (g_step) {
    case 0:
    case 2:
        if (SettledAfter(log, g_step == 0 ? "[demo] top" : "[demo] page 1")) {
            PushMouse(true);
            Next();
        }
        break;
    case 1:
    case 3:
        PushMouse(false);
        Next();
        break;
    case 4:
        if (SettledAfter(log, "[demo] page 2")) {
            shot();
            Next();
        }
        break;
    case 5:
        if (Settled()) {
            // Two notches up: beyond the wheel's threshold of one.
            PushWheel(2);
            Next();
        }
        break;
    case 6:
        if (Settled()) {
            shot();
            Next();
        }
        break;
    case 7:
        if (Settled()) {
            PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
            Next();
        }
        break;
    case 8:
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
        Next();
        break;
    case 9:
        if (Settled()) {
            shot();
            Next();
        }
        break;
    default:
        if (Settled())
            PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
        break;
    }
    CloseAtTickLimit(900);
}

bool Bright(uint32_t p) {
    return ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) > 160;
}

TEST_F(DemoOpeningTest, TheOpeningShowsItsPageAndAClickLeadsIntoTheStory) {
    std::vector<uint32_t> first, second;
    RunOpening(&first, &second);
    ASSERT_EQ(first.size(), 1280u * 720u);
    ASSERT_EQ(second.size(), first.size());
    // Window 0's text rectangle: bright text. Above the message window the title picture shows its gold disc
    // on violet with the fireflies' glow; after the click the room's wall covers it and the fireflies are
    // gone.
    int text = 0, changed = 0, fireflies = 0, afterClick = 0;
    for (uint32_t y = 584; y < 720; ++y)
        for (uint32_t x = 262; x < 1072; ++x) {
            size_t i = (size_t)y * 1280 + x;
            text += Bright(first[i]);
            changed += (first[i] & 0xFFFFFF) != (second[i] & 0xFFFFFF);
        }
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 1280; ++x) {
            const size_t i = (size_t)y * 1280 + x;
            fireflies += !Near(first[i], kTitleViolet) && !Near(first[i], kTitleGold);
            afterClick += !Near(second[i], kRoomWall);
        }
    EXPECT_GT(text, 100);
    EXPECT_GT(changed, 100) << "the story's page replaced the opening's";
    int disc = 0;
    for (int dy : {-40, 0, 40})
        for (int dx : {-40, 0, 40})
            disc += Near(first[(size_t)(260 + dy) * 1280 + 640 + dx], kTitleGold);
    EXPECT_GE(disc, 6) << "the title's disc";
    EXPECT_TRUE(Near(second[(size_t)120 * 1280 + 640], kRoomWall))
        << std::hex << second[(size_t)120 * 1280 + 640];
    EXPECT_GT(fireflies, 20) << "fireflies over the title";
    EXPECT_EQ(afterClick, 0) << "the room covers the title and the fireflies left";
}

TEST_F(DemoOpeningTest, WithTheDemoSpritesTheWindowHasItsBackFrameButtonsAndCursor) {
    std::vector<uint32_t> first, second;
    RunOpening(&first, &second);
    ASSERT_EQ(first.size(), 1280u * 720u);
    auto at = [&](int x, int y) { return first[(size_t)y * 1280 + x] & 0xFFFFFF; };
    // The back picture tints the bottom band blue; the frame's top line lies above it.
    const uint32_t back = at(100, 560);
    EXPECT_GT(back & 0xFF, (back >> 16) & 0xFF) << std::hex << back;
    int line = 0, buttons = 0, cursor = 0, text = 0;
    for (int x = 0; x < 1280; ++x)
        line += Bright(first[(size_t)498 * 1280 + x]);
    EXPECT_GT(line, 1000) << "the frame's top line";
    // The eight buttons at the lower right, each with its label.
    for (int y = 692; y < 716; ++y)
        for (int x = 744; x < 1272; ++x)
            buttons += Bright(first[(size_t)y * 1280 + x]);
    EXPECT_GT(buttons, 200);
    // The enter cursor at the frame's point 0, the page's text below the name plate.
    for (int y = 658; y < 670; ++y)
        for (int x = 1172; x < 1188; ++x)
            cursor += Bright(first[(size_t)y * 1280 + x]);
    EXPECT_GT(cursor, 20);
    for (int y = 560; y < 690; ++y)
        for (int x = 262; x < 1072; ++x)
            text += Bright(first[(size_t)y * 1280 + x]);
    EXPECT_GT(text, 100);
}

// Steps 0-10 of the runs that answer page 3's question: clicks through "top" and the story's two pages, then
// Down and Enter in the choice menu (with `menuShot`, a screenshot of the menu first). False once these steps
// are done and the caller's own steps (from 11 on) take over.
bool StepThroughTheQuestion(const std::string& log, bool menuShot) {
    static const char* const kPages[] = {"[demo] top", "[demo] page 1", "[demo] page 2"};
    switch (g_step) {
    case 0:
    case 2:
    case 4:
        if (SettledAfter(log, kPages[g_step / 2])) {
            PushMouse(true);
            Next();
        }
        return true;
    case 1:
    case 3:
    case 5:
        PushMouse(false);
        Next();
        return true;
    case 6:
        if (SettledAfter(log, "[demo] page 3")) {
            if (menuShot)
                PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0);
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

// The choice run: through the story's first two pages to the question of page 3; a screenshot with the
// choice menu, then Down and Enter answer "Stay in the room" and a screenshot of the answer's page.
void ChoiceTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    auto shot = [] { PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0); };
    CloseAtTickLimit(900);
    if (StepThroughTheQuestion(log, true))
        return;
    switch (g_step) {
    case 11:
        if (SettledAfter(log, "[demo] choice")) {
            shot();
            Next();
        }
        break;
    default:
        if (Settled())
            PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
        break;
    }
}

TEST_F(DemoOpeningTest, DownThenEnterInThePageThreeChoiceKeepsTheRoom) {
    RunStepped(&ChoiceTick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] page 3"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] choice 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u) << log;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> menu = Pixels(shots[0], &w, &h), answer = Pixels(shots[1], &w, &h);
    ASSERT_EQ(menu.size(), 1280u * 720u);
    ASSERT_EQ(answer.size(), menu.size());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(shots[0], keep, fs::copy_options::overwrite_existing);
    // The menu stands in the middle of the room's wall; after the answer the wall is whole again.
    int menuPixels = 0, menuText = 0, wallAfter = 0;
    for (uint32_t y = 240; y < 480; ++y)
        for (uint32_t x = 320; x < 960; ++x) {
            const size_t i = (size_t)y * 1280 + x;
            menuPixels += !Near(menu[i], kRoomWall);
            menuText += Bright(menu[i]);
        }
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 1280; ++x)
            wallAfter += !Near(answer[(size_t)y * 1280 + x], kRoomWall);
    EXPECT_GT(menuPixels, 2000) << "the choice menu's frame";
    EXPECT_GT(menuText, 100) << "the answers' text";
    EXPECT_TRUE(Near(menu[(size_t)60 * 1280 + 640], kRoomWall)) << std::hex << menu[(size_t)60 * 1280 + 640];
    EXPECT_EQ(wallAfter, 0) << "answer 1 keeps the room and the menu has gone";
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// What the File menu and the frame buttons are told on page 4: saving allowed, and whether a quick save
// exists before and after the quick save.
struct {
    bool allowedOnPage4 = false, quickSaveBefore = true, quickSaveAfter = false;
} g_saving;

// The save-point run: through the question (Down and Enter) to page 4, a screenshot, a quick save and a quick
// load (the game restarts at the save point and replays up to page 4), a second screenshot; then page 5 and
// back to "top".
void SavePointTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    auto shot = [] { PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0); };
    CloseAtTickLimit(1200);
    if (StepThroughTheQuestion(log, false))
        return;
    switch (g_step) {
    case 12:
    case 19:
    case 21:
        PushMouse(false);
        Next();
        break;
    case 11: // the answer's page; a click leads to the save point
        if (SettledAfter(log, "[demo] choice")) {
            PushMouse(true);
            Next();
        }
        break;
    case 13:
        if (SettledAfter(log, "[demo] page 4")) {
            shot();
            Next();
        }
        break;
    case 14:
        if (Settled()) {
            g_saving.allowedOnPage4 = ShellServices().SaveAllowed();
            g_saving.quickSaveBefore = ShellServices().QuickSaveExists();
            PostMessageA(GetMainWindow(), WM_COMMAND, 40400, 0); // quick save
            Next();
        }
        break;
    case 15:
        if (Settled()) {
            g_saving.quickSaveAfter = ShellServices().QuickSaveExists();
            PostMessageA(GetMainWindow(), WM_COMMAND, 40200, 0); // quick load
            Next();
        }
        break;
    case 16:
        if (CountOf(log, "[demo] page 4") >= 2 && Settled()) {
            shot();
            Next();
        }
        break;
    case 17:
        if (Settled())
            Next();
        break;
    case 18:
        if (Settled()) {
            PushMouse(true);
            Next();
        }
        break;
    case 20:
        if (SettledAfter(log, "[demo] page 5")) {
            PushMouse(true);
            Next();
        }
        break;
    default:
        if (CountOf(log, "[demo] top") >= 2 && Settled())
            PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
        break;
    }
}

TEST_F(DemoOpeningTest, AQuickSaveOnTheSavePointPageLoadsBackByReplayWithTheSamePicture) {
    RunStepped(&SavePointTick);
    const std::string log = LogText();
    EXPECT_TRUE(g_saving.allowedOnPage4) << "the story allows saving";
    EXPECT_FALSE(g_saving.quickSaveBefore);
    EXPECT_TRUE(g_saving.quickSaveAfter) << "quick load is offered once the quick save exists";
    EXPECT_NE(log.find("[demo] choice 1"), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "[demo] page 4"), 2u) << "once played, once replayed by the load\n" << log;
    EXPECT_NE(log.find("[demo] page 5"), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "[demo] top"), 2u) << "page 5 leads back to the title\n" << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Replay:"), std::string::npos) << "the replay reached its page\n" << log;
    std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u) << log;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> saved = Pixels(shots[0], &w, &h), loaded = Pixels(shots[1], &w, &h);
    ASSERT_EQ(saved.size(), 1280u * 720u);
    ASSERT_EQ(loaded.size(), saved.size());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT")) {
        fs::copy_file(shots[0], std::string(keep) + ".saved.png", fs::copy_options::overwrite_existing);
        fs::copy_file(shots[1], std::string(keep) + ".loaded.png", fs::copy_options::overwrite_existing);
    }
    // The loaded page looks like the saved one: the room, the name and page 4's text. Left out: the enter
    // cursor at the frame's point 0, which bobs, and the frame's button bar, whose quick-load button lights
    // up once the quick save exists.
    size_t differing = 0, text = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        const size_t x = i % 1280, y = i / 1280;
        if ((x >= 1160 && x < 1200 && y >= 640 && y < 690) || (x >= 740 && y >= 690))
            continue;
        differing += !Near(saved[i], loaded[i] & 0xFFFFFF);
        text += y >= 480 && Bright(saved[i]);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(text, 100u) << "page 4's text";
    EXPECT_TRUE(Near(saved[(size_t)60 * 1280 + 640], kRoomWall))
        << std::hex << saved[(size_t)60 * 1280 + 640];
}

TEST_F(DemoOpeningTest, AWheelUpOnTheSecondPageOpensTheBacklogAndEscapeBringsThePageBack) {
    RunStepped(&BacklogTick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] voice 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 3u) << log;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> page = Pixels(shots[0], &w, &h), backlog = Pixels(shots[1], &w, &h),
                                again = Pixels(shots[2], &w, &h);
    ASSERT_EQ(page.size(), 1280u * 720u);
    ASSERT_EQ(backlog.size(), page.size());
    ASSERT_EQ(again.size(), page.size());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
        fs::copy_file(shots[1], keep, fs::copy_options::overwrite_existing);
    auto luminance = [](const std::vector<uint32_t>& p, int x0, int y0, int x1, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = p[(size_t)y * 1280 + x];
                sum += 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
            }
        return sum / ((x1 - x0) * (y1 - y0));
    };
    // The message back below the backlog's third row: darker behind the backlog's cover.
    EXPECT_LT(luminance(backlog, 20, 505, 120, 535), luminance(page, 20, 505, 120, 535) - 3);
    // The voice mark: yellow left of the text column, beside the row Mirelle spoke.
    auto yellow = [](uint32_t c) {
        return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 100;
    };
    int marks = 0, marksBefore = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 120; x < 262; ++x) {
            marks += yellow(backlog[(size_t)y * 1280 + x]);
            marksBefore += yellow(page[(size_t)y * 1280 + x]);
        }
    EXPECT_GT(marks, 10);
    EXPECT_EQ(marksBefore, 0);
    // Escape: the page is back as it was.
    int text = 0, differ = 0;
    for (uint32_t y = 584; y < 720; ++y)
        for (uint32_t x = 262; x < 1072; ++x) {
            const size_t i = (size_t)y * 1280 + x;
            text += Bright(again[i]);
            differ += (again[i] & 0xFFFFFF) != (page[i] & 0xFFFFFF);
        }
    EXPECT_GT(text, 100);
    EXPECT_LT(differ, 200);
}

} // namespace

namespace {

// The characters' run: the face beside Mirelle's page, then on the second page Ilsa's stand picture and
// Mirelle's Live2D stand; once her idle motion has rested, a click on her answers with a voice and a nod.
constexpr int kMirelleX = 960, kMirelleY = 324; // slot 5

int g_ticksAtStep = 0;

void CharactersTick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    auto next = [] {
        Next();
        g_ticksAtStep = g_ticks;
    };
    switch (g_step) {
    case 0:
    case 3:
        if (SettledAfter(log, g_step == 0 ? "[demo] top" : "[demo] page 1")) {
            if (g_step == 3)
                PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0); // F12: the face
            PushMouse(true);
            next();
        }
        break;
    case 1:
    case 4:
        PushMouse(false);
        next();
        break;
    case 2:
        next();
        break;
    case 5:
        if (SettledAfter(log, "[demo] page 2")) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 41005, 0); // F12: the stands
            next();
        }
        break;
    case 6:
        // The idle motion (3 s) must have rested: at least 4.5 s of wall time and of frame time (frames step
        // the model by at most 1/15 s each).
        if (g_ticks - g_ticksAtStep >= 45 && g_frame.drawCount >= g_frameAtStep + 70) {
            testsupport::PushClickAt(kMirelleX, kMirelleY, true);
            next();
        }
        break;
    case 7:
        testsupport::PushClickAt(kMirelleX, kMirelleY, false);
        next();
        break;
    default:
        if (SettledAfter(log, "[APP]touch"))
            PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
        break;
    }
    CloseAtTickLimit(900);
}

TEST_F(DemoOpeningTest, MirellesFaceAndTheStandsShowAndATouchOnHerAnswers) {
    RunStepped(&CharactersTick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] l2d ok"), std::string::npos) << log;
    EXPECT_NE(log.find("[APP]touch s_Mirelle Body: voice La0002, motion Nod started"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u) << log;
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> page1 = Pixels(shots[0], &w, &h), page2 = Pixels(shots[1], &w, &h);
    ASSERT_EQ(page1.size(), 1280u * 720u);
    ASSERT_EQ(page2.size(), page1.size());
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT")) {
        fs::copy_file(shots[0], std::string(keep) + ".page1.png", fs::copy_options::overwrite_existing);
        fs::copy_file(shots[1], std::string(keep) + ".page2.png", fs::copy_options::overwrite_existing);
    }
    constexpr uint32_t kSkin = 0xF2D2BE, kMirelleHair = 0x6A3C8C, kMirelleDress = 0x8E5CC2,
                       kIlsaHair = 0xC8783C, kIlsaDress = 0x3C8E5C;
    auto at = [](const std::vector<uint32_t>& p, int x, int y) { return p[(size_t)y * 1280 + x] & 0xFFFFFF; };
    // Page 1: Mirelle's face at the interface's bottom-left corner, beside the text.
    EXPECT_TRUE(Near(at(page1, 64, 670), kSkin)) << std::hex << at(page1, 64, 670);
    EXPECT_TRUE(Near(at(page1, 64, 620), kMirelleHair)) << std::hex << at(page1, 64, 620);
    // Page 2: Ilsa's stand picture around slot 4 (320, 324), Mirelle's model around slot 5 (960, 324), both
    // at scale 0.8; the room's wall between them.
    EXPECT_TRUE(Near(at(page2, 320, 400), kIlsaDress)) << std::hex << at(page2, 320, 400);
    EXPECT_TRUE(Near(at(page2, 320, 175), kIlsaHair)) << std::hex << at(page2, 320, 175);
    EXPECT_TRUE(Near(at(page2, kMirelleX, 400), kMirelleDress)) << std::hex << at(page2, kMirelleX, 400);
    EXPECT_TRUE(Near(at(page2, kMirelleX, 175), kMirelleHair)) << std::hex << at(page2, kMirelleX, 175);
    EXPECT_TRUE(Near(at(page2, 640, 200), kRoomWall)) << std::hex << at(page2, 640, 200);
}

} // namespace
