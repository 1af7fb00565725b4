// The demo's cave played down to its boss in the real program under Xvfb, with every service the game
// installs: the cave is entered from the title as a player enters it, its floors laid out from pinned seed
// words and a pinned random state as the headless descent lays them out. Each floor's opening shows its name
// (a screenshot); the battle console's advance word, typed under the Application key, takes the party down to
// the next floor as the stair does, and the cave's label lays that floor out with Mirelle and Brannoc. On the
// second floor, once its title has gone, the valet's panel stands under the player's and the radar in its
// corner (a screenshot). On the last floor the victory word strikes down every enemy, the Deepwarden among
// them: its defeat wins the battle and the story goes on. The pictures' HUD parts are compared with goldens,
// and the log has no error line. (Walking three floors by key edges takes far too long for a window test; the
// headless descent plays them on recorded input.)
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "qlib/Xorshift.h"
#include "tests/support/app/SteppedRun.h"
#include "tests/support/camp/CampProgram.h"
#include "tests/support/camp/DemoBattleProbe.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/SdlEvents.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace DemoCaveFloors_window_test {

namespace {

using namespace camprun;

constexpr int32_t kDeepwarden = 0x20001140;
// A fixed random state for the program (the headless descent's first seed) and fixed seed words for the
// dungeon (those the headless descent's second cave is laid out from).
constexpr std::array<uint32_t, 4> kSeed{0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du};
constexpr std::array<int32_t, 4> kWords{0x13579BDF, 0x2468ACE0, 0x0F1E2D3C, 0x4B5A6978};

// What the run saw: the floor serial of each opening, whether Brannoc stood on each, whether the Deepwarden
// stood on the cave's floors and whether it fell.
struct seen_t {
    std::vector<int32_t> floors;
    std::vector<bool> valet;
    bool boss = false, boss_fell = false;
};
seen_t g_seen;
int g_shotTick = 0;
// How often the log told the label of the word being typed before it was typed.
size_t g_toldBefore = 0;

// The cave's floors from fixed seeds, set before the cave is entered.
void PinTheCave() {
    quillon::Xorshift::global_state = {kSeed[0], kSeed[1], kSeed[2], kSeed[3]};
    for (int32_t k = 0; k < 4; ++k)
        quillon::data::set_ivalue(8 + k, kWords[size_t(k)]);
}

// What stands on the floor just opened.
void SeeFloor() {
    quillon::battle::system_t* battle = quillon::battle::current_battle();
    g_seen.floors.push_back(quillon::data::ivalue_at(7));
    bool valet = false;
    if (battle)
        for (const auto& [id, unit] : battle->units) {
            valet = valet || (unit && unit->row_id() == 0x20000001);
            g_seen.boss = g_seen.boss || (unit && unit->row_id() == kDeepwarden);
        }
    g_seen.valet.push_back(valet);
}

bool DeepwardenStands() {
    quillon::battle::system_t* battle = quillon::battle::current_battle();
    if (!battle)
        return false;
    for (const auto& [id, unit] : battle->units)
        if (unit && unit->row_id() == kDeepwarden)
            return true;
    return false;
}

// A console word typed under the Application key over three steps (from `step`): the key held once the player
// may act, the word, the key let go once the console has told the word in the log. Answers whether it took
// the tick.
bool TypeWord(int step, const std::string& log, const char* word, const char* label) {
    if (g_step == step) {
        if (PlayerReady() && Settled()) {
            g_toldBefore = steppedrun::CountOf(log, label);
            PushKey(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, true);
            Next();
        }
    } else if (g_step == step + 1) {
        testsupport::PushText(word);
        Next();
    } else if (g_step == step + 2) {
        if (steppedrun::CountOf(log, label) > g_toldBefore) {
            PushKey(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, false);
            Next();
        }
    } else {
        return false;
    }
    return true;
}

// The floor whose battle started `count` times in all has been drawn a few frames: its opening, while the
// floor's title stands.
bool FloorOpened(const std::string& log, size_t count) {
    return steppedrun::CountOf(log, "[demo] battle start") >= count && Settled();
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    // Pinned once the new game has drawn its own words, before Return enters the cave.
    if (g_step == 14 && g_seen.floors.empty() && !g_pressed)
        PinTheCave();
    if (WalkIntoCave(log)) {
        CloseAtTickLimit(1200);
        return;
    }
    switch (g_step) {
    case 16:
        if (FloorOpened(log, 1)) {
            SeeFloor();
            Shot();
            Next();
        }
        break;
    case 20:
        if (FloorOpened(log, 2)) {
            SeeFloor();
            Shot();
            g_shotTick = g_ticks;
            Next();
        }
        break;
    case 21:
        // The title stands for 3 s of the battle's time: the HUD once it has gone.
        if (g_ticks > g_shotTick + 45 && Settled()) {
            Shot();
            Next();
        }
        break;
    case 25:
        if (FloorOpened(log, 3)) {
            SeeFloor();
            Shot();
            Next();
        }
        break;
    case 29:
        // The victory word's blows fell the Deepwarden: its defeat ends the battle as a win.
        if (!DeepwardenStands())
            g_seen.boss_fell = true;
        if (log.find("[demo] battle end 2") != std::string::npos && Settled())
            CloseNow();
        break;
    default:
        // Down the stair twice, then the victory word.
        if (!TypeWord(17, log, "qznx", "@QZNX") && !TypeWord(22, log, "qznx", "@QZNX"))
            TypeWord(26, log, "qzw", "@QZW");
        break;
    }
    CloseAtTickLimit(1200);
}

using DemoCaveFloorsTest = GameProgramTest;

TEST_F(DemoCaveFloorsTest, TheCaveOpensEachFloorWithItsValetAndEndsInTheDeepwardensDefeat) {
    g_seen = {};
    g_pressed = false;
    g_toldBefore = 0;
    RunStepped(&Tick);
    const std::string log = LogText();
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;

    EXPECT_EQ(g_seen.floors, (std::vector<int32_t>{21, 22, 23})) << log;
    EXPECT_EQ(g_seen.valet, (std::vector<bool>{true, true, true})) << "Brannoc came down with the party";
    EXPECT_TRUE(g_seen.boss) << "the Deepwarden stood on the last floor";
    EXPECT_TRUE(g_seen.boss_fell) << log;
    EXPECT_NE(log.find("[demo] battle end 2"), std::string::npos) << "the boss's defeat won the battle\n"
                                                                  << log;
    EXPECT_NE(log.find("[demo] kill 536875328"), std::string::npos)
        << "the Deepwarden's defeat reached the script";

    const std::vector<steppedrun::fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 4u);
    // Each floor's name in white letters on the title band across the top (the floor under the band moves
    // with the camera's swing, so the letters are counted rather than compared).
    // The screenshot of each floor's opening, with the floor's place in the run.
    const std::pair<size_t, size_t> openings[] = {{0, 0}, {1, 1}, {3, 2}};
    for (const auto& [shot, floor] : openings) {
        uint32_t w = 0, h = 0;
        const std::vector<uint32_t> p = Pixels(shots[shot], &w, &h);
        ASSERT_EQ(p.size(), size_t(1280 * 720));
        int white = 0;
        for (uint32_t y = 48; y < 78; ++y)
            for (uint32_t x = 540; x < 740; ++x)
                white += Near(p[y * w + x], 0xFFFFFF, 55);
        EXPECT_GT(white, 200) << "the name of floor " << 21 + floor;
    }
    // The second floor's HUD: the player's panel with Brannoc's under it in the top left corner, and the
    // radar in the lower right.
    testsupport::ExpectGoldenScreenshotArea(shots[2].string(), 1280, 720, "camp", "cave_floor_22_panels.png",
                                            0, 0, 320, 150);
    testsupport::ExpectGoldenScreenshotArea(shots[2].string(), 1280, 720, "camp", "cave_floor_22_radar.png",
                                            1040, 560, 240, 160);
}

} // namespace

} // namespace DemoCaveFloors_window_test
