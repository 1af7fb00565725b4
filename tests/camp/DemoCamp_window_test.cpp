// The demo's camp visit in the real program under Xvfb: keys and clicks lead from the title through the
// garden answer to the outing, whose "Rest at the camp" opens the camp over the script; an F12 screenshot
// shows the command column over the camp background; the belongings open, are organised, and the blade is
// equipped (its equipper icon appears in the second screenshot); the list backs out and the close row ends
// the camp, whose leave mode the script logs.
#include "tests/support/camp/CampProgram.h"

namespace {

using namespace camprun;

constexpr uint32_t kSky = 0x1C2A4A, kFire = 0xE08030, kIcon = 0xFF40C0;

// Each press takes two steps: the press once things have settled, then the release.
bool g_pressed = false;

bool Key(SDL_Scancode code, SDL_Keycode sym) {
    if (!g_pressed && !Settled())
        return false;
    g_pressed = !g_pressed;
    PushKey(code, sym, g_pressed);
    Next();
    return true;
}

bool Click(const std::string& log, const char* mark) {
    if (!g_pressed && !SettledAfter(log, mark))
        return false;
    g_pressed = !g_pressed;
    PushClick(640, 650, g_pressed);
    Next();
    return true;
}

bool KeyAfter(const std::string& log, const char* mark, SDL_Scancode code, SDL_Keycode sym) {
    if (!g_pressed && log.find(mark) == std::string::npos)
        return false;
    return Key(code, sym);
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    switch (g_step) {
    case 0:
    case 1:
        Click(log, "[demo] top");
        break;
    case 2:
    case 3:
        Click(log, "[demo] page 1");
        break;
    case 4:
    case 5:
        Click(log, "[demo] page 2");
        break;
    case 6:
    case 7:
        KeyAfter(log, "[demo] page 3", SDL_SCANCODE_RETURN, SDLK_RETURN); // the garden
        break;
    case 8:
    case 9:
        Click(log, "[demo] choice 0");
        break;
    case 10:
    case 11:
        KeyAfter(log, "[demo] outing", SDL_SCANCODE_RETURN, SDLK_RETURN); // rest at the camp
        break;
    case 12:
        if (SettledAfter(log, "[demo] camp open")) {
            Shot();
            Next();
        }
        break;
    case 13:
    case 14:
        if (Screenshots().size() == 1)
            Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // belongings
        break;
    case 15:
    case 16:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // organise
        break;
    case 17:
    case 18:
    case 19:
    case 20:
        Key(SDL_SCANCODE_DOWN, SDLK_DOWN); // past the tonics to the blade
        break;
    case 21:
    case 22:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // the blade's commands
        break;
    case 23:
    case 24:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // equip
        break;
    case 25:
        if (Settled()) {
            Shot();
            Next();
        }
        break;
    case 26:
    case 27:
        if (Screenshots().size() == 2)
            Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); // back to the command column
        break;
    case 28:
    case 29:
        Key(SDL_SCANCODE_UP, SDLK_UP); // around to the close row
        break;
    case 30:
    case 31:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        break;
    default:
        if (log.find("[demo] camp closed") != std::string::npos)
            CloseNow();
        break;
    }
    CloseAtTickLimit(900);
}

size_t CountNear(const std::vector<uint32_t>& p, uint32_t w, int x0, int y0, int x1, int y1, uint32_t rgb,
                 int tolerance) {
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += Near(p[size_t(y) * w + size_t(x)], rgb, tolerance);
    return n;
}

using DemoCampTest = CampProgramTest;

TEST_F(DemoCampTest, TheCampVisitEquipsTheBladeAndClosesWithItsLeaveMode) {
    g_pressed = false;
    RunStepped(&Tick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] outing"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] camp open"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] camp closed 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;

    const std::vector<fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 2u);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> camp = Pixels(shots[0], &w, &h);
    ASSERT_EQ(w, 1280u);
    ASSERT_EQ(h, 720u);
    EXPECT_TRUE(Near(camp[60 * w + 1100], kSky)) << std::hex << camp[60 * w + 1100];
    EXPECT_TRUE(Near(camp[540 * w + 640], kFire)) << std::hex << camp[540 * w + 640];
    // The command column stands over the sky at its top left.
    EXPECT_LT(CountNear(camp, w, 75, 140, 260, 300, kSky, 6), size_t(185 * 160 / 2));

    const std::vector<uint32_t> equipped = Pixels(shots[1], &w, &h);
    EXPECT_GT(CountNear(equipped, w, 0, 100, 1280, 600, kIcon, 24), 20u) << "the equipper's icon";
    EXPECT_EQ(CountNear(camp, w, 0, 100, 1280, 600, kIcon, 24), 0u);
}

} // namespace
