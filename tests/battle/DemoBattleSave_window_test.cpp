// A game saved in the middle of the demo's cave battle under Xvfb: the player takes a step, the battle's
// idle save refreshes the game's save image, the quick save writes it, and the quick load brings the battle
// back on the same floor, the player on the cell it had reached and the turn it had counted, ready to act.
#include "app/WndProc.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/SaveImage.h"
#include "data/SaveSlots.h"
#include "tests/support/battle/BattleProgram.h"

#include <string>

namespace DemoBattleSave_window_test {

namespace {

using namespace battlerun;

// Where the battle stood at one moment.
struct battle_snapshot_t {
    bool valid = false;
    int x = -1, y = -1, facing = -1;
    uint32_t turn = 0;
    int32_t floor_word = 0, floor_serial = 0;
    size_t units = 0, objects = 0;
};
battle_snapshot_t g_start, g_saved, g_loaded;

battle_snapshot_t Snapshot() {
    using namespace quillon;
    battle_snapshot_t s;
    battle::system_t* battle = battle::current_battle();
    if (!battle || !battle->player())
        return s;
    const auto player = battle->player();
    s.valid = true;
    s.x = player->area.low.x;
    s.y = player->area.low.y;
    s.facing = player->dir;
    s.turn = battle->turn.element[4];
    s.floor_word = data::ivalue_at(6);
    s.floor_serial = data::ivalue_at(7);
    s.units = battle->units.size();
    s.objects = battle->lowers.entries.size();
    return s;
}

bool PlayerReady() {
    quillon::battle::system_t* battle = quillon::battle::current_battle();
    return battle && battle->player_ready();
}

bool g_savePending = true;

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoCave(log)) {
        CloseAtTickLimit(1200);
        return;
    }
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] battle start") && PlayerReady()) {
            g_start = Snapshot();
            Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
        }
        break;
    case 17: {
        const battle_snapshot_t now = Snapshot();
        ReleaseWhen(now.facing != g_start.facing || now.x != g_start.x || now.turn != g_start.turn,
                    SDL_SCANCODE_RIGHT, SDLK_RIGHT);
        break;
    }
    case 18:
        // The step's turn is over and the player may act again: the idle save has run.
        if (PlayerReady() && Settled() && Snapshot().turn > g_start.turn) {
            g_saved = Snapshot();
            g_savePending = quillon::battle::battle_globals().save_pending;
            PostMessageA(GetMainWindow(), WM_COMMAND, 40400, 0); // quick save
            Next();
        }
        break;
    case 19:
        if (Settled()) {
            PostMessageA(GetMainWindow(), WM_COMMAND, 40200, 0); // quick load
            Next();
        }
        break;
    case 20:
        if (SettledAfter(log, "[demo] battle restored") && PlayerReady()) {
            g_loaded = Snapshot();
            CloseNow();
        }
        break;
    default:
        break;
    }
    CloseAtTickLimit(1200);
}

using DemoBattleSaveTest = BattleProgramTest;

TEST_F(DemoBattleSaveTest, AQuickSaveInTheCaveLoadsBackOntoTheSameFloorWhereThePlayerStood) {
    g_pressed = false;
    g_savePending = true;
    RunStepped(&Tick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] battle start"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    // The cave's boss was framed once the battle ran, and not again when the saved battle came back.
    ASSERT_NE(log.find("[demo] boss framed"), std::string::npos) << log;
    EXPECT_LT(log.find("[demo] battle start"), log.find("[demo] boss framed")) << log;
    EXPECT_EQ(steppedrun::CountOf(log, "[demo] boss framed"), 1u) << log;
    EXPECT_NE(log.find("[demo] cave traps"), std::string::npos) << log;
    EXPECT_EQ(log.find("enemy 0"), std::string::npos) << "the boss was placed\n" << log;
    ASSERT_TRUE(g_start.valid && g_saved.valid) << log;
    EXPECT_FALSE(g_savePending) << "the idle save ran once the player could act";
    EXPECT_GT(g_saved.turn, g_start.turn);

    // The quick save slot holds the cave: its label starts the battle again from the saved record.
    quillon::data::SaveImage image;
    ASSERT_TRUE(quillon::data::ReadSaveFile(quillon::data::SlotFilePath(0).c_str(), 0, image)) << log;
    EXPECT_EQ(image.header.label(), "cave");

    ASSERT_TRUE(g_loaded.valid) << "the battle never came back\n" << log;
    EXPECT_EQ(steppedrun::CountOf(log, "[demo] battle start"), 2u) << log;
    EXPECT_EQ(g_loaded.floor_word, g_saved.floor_word);
    EXPECT_EQ(g_loaded.floor_serial, g_saved.floor_serial);
    EXPECT_EQ(g_loaded.x, g_saved.x);
    EXPECT_EQ(g_loaded.y, g_saved.y);
    EXPECT_EQ(g_loaded.facing, g_saved.facing);
    EXPECT_EQ(g_loaded.turn, g_saved.turn);
    EXPECT_EQ(g_loaded.units, g_saved.units);
    EXPECT_EQ(g_loaded.objects, g_saved.objects);
}

} // namespace

} // namespace DemoBattleSave_window_test
