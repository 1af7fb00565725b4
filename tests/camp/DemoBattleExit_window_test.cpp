// Leaving the demo's cave by its exit in the real program under Xvfb: from the title through the garden
// answer into the cave; once the player may act, a stop of the cave's exit row lies on a free cell beside
// the player and the arrow key walks onto it. The exit asks whether to leave (a screenshot shows the
// question over the floor); Up and Return answer yes, the player takes the leaving pose, the battle ends
// with the exit's result and no win, the script is on top again and the story goes on with page 4.
#include "battle/btProcess.h"
#include "battle/btSystem.h"
#include "battle/logic/cell_entry.h"
#include "battle/stratum/grid.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/support/camp/CampProgram.h"

#include <array>
#include <cstdio>

namespace {

using namespace camprun;

constexpr int32_t kExitRow = 0x01000010;
constexpr int32_t kExitCode = int32_t(0x80000001u);

// The arrow key that walks toward a direction, with the direction.
struct arrow_t {
    int32_t direction;
    SDL_Scancode code;
    SDL_Keycode sym;
};
arrow_t g_arrow{-1, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
int32_t g_result_kind = 0, g_result_value = 0;
// Where the exit lies and whether the player stood on it when the question was shown.
quillon::stratum::grid_point g_exit_cell{-1, -1};
bool g_on_exit = false;
int g_retries = 0;

bool PlayerOnExit() {
    using namespace quillon::battle;
    system_t* battle = current_battle();
    return battle && battle->player() && battle->player()->area.low.x == g_exit_cell.x &&
           battle->player()->area.low.y == g_exit_cell.y;
}

bool PlayerReady() {
    using namespace quillon::battle;
    system_t* battle = current_battle();
    return battle && battle->player_ready();
}

// An exit stop on the first free cell beside the player that an arrow key walks to; its arrow.
arrow_t LayExitBesidePlayer() {
    using namespace quillon;
    battle::system_t* battle = battle::current_battle();
    const std::shared_ptr<battle::unit::player_unit_t> player = battle ? battle->player() : nullptr;
    const std::optional<info::unitinf_t> row = info::unit_row(kExitRow);
    if (!player || !row)
        return {-1, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
    const std::array<arrow_t, 4> arrows{{{2, SDL_SCANCODE_RIGHT, SDLK_RIGHT},
                                         {6, SDL_SCANCODE_LEFT, SDLK_LEFT},
                                         {4, SDL_SCANCODE_DOWN, SDLK_DOWN},
                                         {0, SDL_SCANCODE_UP, SDLK_UP}}};
    for (const arrow_t& arrow : arrows) {
        if (!battle::logic::can_step(*player, arrow.direction, 0))
            continue;
        const stratum::grid_point step = stratum::direction_offset(arrow.direction);
        const stratum::grid_point cell{player->area.low.x + step.x, player->area.low.y + step.y};
        battle->lowers.refresh_index();
        if (!battle->lowers.collect_in_rect({cell, {cell.x + 1, cell.y + 1}}).empty())
            continue;
        if (battle->add_lower(*row, cell, kExitCode, 1, battle->presentation->driver())) {
            g_exit_cell = cell;
            return arrow;
        }
    }
    return {-1, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoCave(log)) {
        CloseAtTickLimit(900);
        return;
    }
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] battle start") && PlayerReady() && Settled()) {
            g_arrow = LayExitBesidePlayer();
            if (g_arrow.direction < 0) {
                CloseNow();
                return;
            }
            Next();
        }
        break;
    case 17:
        // The player may act: a press now is not lost.
        if (PlayerReady() && Settled())
            Next();
        break;
    case 18:
        if (PlayerReady() && Settled())
            Key(g_arrow.code, g_arrow.sym); // onto the exit
        break;
    case 19:
        Key(g_arrow.code, g_arrow.sym);
        break;
    case 20:
        // The question stands over the floor once the step has been shown; a press the busy program lost
        // is given again.
        if (Settled()) {
            g_on_exit = PlayerOnExit();
            if (!g_on_exit && PlayerReady() && g_retries < 3) {
                ++g_retries;
                g_step = 18;
                break;
            }
            Shot();
            Next();
        }
        break;
    case 21:
    case 22:
        Key(SDL_SCANCODE_UP, SDLK_UP); // from "No" to the yes row
        break;
    case 23:
    case 24:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        break;
    case 25:
        g_result_kind = quillon::data::last_result().code;
        g_result_value = quillon::data::last_result().value;
        if (log.find("[demo] page 4") != std::string::npos)
            CloseNow();
        break;
    default:
        break;
    }
    CloseAtTickLimit(1200);
}

using DemoBattleExitTest = GameProgramTest;

TEST_F(DemoBattleExitTest, AYesAtTheCavesExitEndsTheBattleAndTheStoryGoesOn) {
    g_pressed = false;
    g_arrow = {-1, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN};
    g_result_kind = g_result_value = 0;
    g_exit_cell = {-1, -1};
    g_on_exit = false;
    g_retries = 0;
    RunStepped(&Tick);
    const std::string log = LogText();
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT")) {
        std::printf("%s\n", log.c_str());
        for (const steppedrun::fs::path& shot : Screenshots())
            steppedrun::fs::copy_file(shot, std::string(keep) + "-" + shot.filename().string(),
                                      steppedrun::fs::copy_options::overwrite_existing);
    }
    ASSERT_NE(log.find("[demo] battle start"), std::string::npos) << log;
    ASSERT_GE(g_arrow.direction, 0) << "no free cell beside the player";
    EXPECT_TRUE(g_on_exit) << "the step onto the exit at " << g_exit_cell.x << "," << g_exit_cell.y;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;

    // The battle ended through the exit, not by a win, and the script went on past it.
    const size_t end = log.find("[demo] battle end");
    ASSERT_NE(end, std::string::npos) << "result " << g_result_kind << " " << g_result_value;
    EXPECT_EQ(log.find("[demo] battle won"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] page 4", end), std::string::npos) << log;
    EXPECT_EQ(g_result_kind, 4);
    EXPECT_EQ(g_result_value, kExitCode);

    // The question box: its light rows stand in the middle of the screen over the floor.
    const std::vector<steppedrun::fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 1u);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> question = Pixels(shots[0], &w, &h);
    ASSERT_EQ(w, 1280u);
    int light = 0;
    for (uint32_t y = 260; y < 460; ++y)
        for (uint32_t x = 400; x < 880; ++x)
            light += Near(question[y * w + x], 0xFFFFFF, 40);
    EXPECT_GT(light, 200) << "the question's text";
}

} // namespace
