// The demo's first battle played to its end in the real program under Xvfb, with every service the game
// installs: the boss hurt to its last life point, the player walks up to it with the arrow keys, turns to it
// and strikes with Return until it falls (a screenshot as its death plays; the death reaches the script once
// and its actor leaves the stage). The hound was the first floor's one enemy, so the script's labels count
// the floor cleared, the battle ends with the way down as its result and the cave's label lays the next
// floor out and runs its battle. (The descent to the last floor, whose boss's defeat wins the battle, is
// played headless through the same wiring: walking three floors by input is too long for a window test.
// DemoCaveFloors_window_test.cpp goes down by the battle console's advance word instead.)
#include "app/MainLoop.h"
#include "battle/control/btMain.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/screen_point.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dynamic_log_t.h"
#include "battle/interface/hud/radar_t.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/actions/floor_detection.h"
#include "battle/stratum/radar.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/support/camp/CampProgram.h"
#include "tests/support/camp/DemoBattleProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DemoBattleEnd_window_test {

namespace {

using namespace camprun;

bool g_keyDown = false;
SDL_Scancode g_keyCode = SDL_SCANCODE_RETURN;
SDL_Keycode g_keySym = SDLK_RETURN;
uint32_t g_pressTurn = 0;
int g_pressTick = 0, g_strikes = 0;
// The result of the boss's battle as its last frames held it.
int g_wonResult = -1, g_wonValue = 0;
std::vector<std::u16string> g_battleLog; // the battle log's lines, last seen
// The boss's id and the stage of its battle (held weakly: the next floor's battle numbers its units afresh
// and may take the same memory), the tick at which it left the battle's units, whether a screenshot was
// taken as its death played, and whether a drawn frame of its battle showed it fallen with its actor gone.
int32_t g_bossId = 0;
std::weak_ptr<quillon::Interface::implement_t> g_bossStage;
int g_bossFellTick = -1;
bool g_deathShot = false, g_bossActorGone = false;

// The boss's battle while it runs: the current battle, still on the stage it had when the boss was found.
quillon::battle::system_t* BossBattle(quillon::Interface::implement_t& stage) {
    quillon::battle::system_t* battle = g_bossId != 0 ? quillon::battle::current_battle() : nullptr;
    return battle && battle->presentation && battle->presentation->implement == &stage ? battle : nullptr;
}

// After every drawn frame: the boss's actor leaves the stage once the boss has fallen, and the battle's
// result is set; the battle then ends within a frame or two and the next floor's battle clears the result,
// so the steps' ticks can miss both. Each frame of the boss's battle is looked at instead.
void WatchTheBossLeave(void*) {
    const std::shared_ptr<quillon::Interface::implement_t> stage = g_bossStage.lock();
    if (!stage)
        return;
    const quillon::battle::system_t* battle = BossBattle(*stage);
    if (!battle)
        return;
    if (!battle->units.count(g_bossId) && !stage->find_actor(g_bossId))
        g_bossActorGone = true;
    if (const auto& result = quillon::data::last_result(); result.code != -1) {
        g_wonResult = result.code;
        g_wonValue = result.value;
    }
}

void PlayTick(HWND, UINT, UINT_PTR, DWORD) {
    using namespace quillon::battle;
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoCave(log)) {
        CloseAtTickLimit(1500);
        return;
    }
    // The battle log as the battle shows it.
    if (g_step >= 17)
        if (std::vector<std::u16string> lines = BattleLogLines(); !lines.empty())
            g_battleLog = std::move(lines);
    // A screenshot as the boss's death plays, a few ticks after the strike took it off the floor.
    if (const std::shared_ptr<quillon::Interface::implement_t> stage = g_bossStage.lock())
        if (system_t* battle = BossBattle(*stage)) {
            if (g_bossFellTick < 0 && !battle->units.count(g_bossId))
                g_bossFellTick = g_ticks;
            if (!g_deathShot && g_bossFellTick >= 0 && g_ticks >= g_bossFellTick + 4) {
                Shot();
                g_deathShot = true;
            }
        }
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] battle start") && PlayerReady()) {
            if (const auto boss = Boss()) {
                boss->set_life(1.0, false);
                g_bossId = boss->id;
                if (system_t* battle = current_battle(); battle && battle->presentation)
                    g_bossStage = battle->presentation->owner;
            }
            Next();
        }
        break;
    case 17:
        if (g_keyDown) {
            // Let go once the program has answered the press (the turn moved on), or after two hundred drawn
            // frames: a held direction walks only once it has been held a while past the frame that first saw
            // it, which on a loaded machine takes longer than a tick.
            if (Snapshot().turn == g_pressTurn && g_frame.drawCount < steppedrun::g_frameAtStep + 200 &&
                log.find("[demo] floor cleared") == std::string::npos)
                break;
            PushKey(g_keyCode, g_keySym, false);
            g_keyDown = false;
            break;
        }
        if (log.find("[demo] floor cleared") != std::string::npos) {
            Next();
            break;
        }
        // One press a turn: the last one has been carried out (or was refused a while ago).
        if (!PlayerReady() || !Settled() || (Snapshot().turn == g_pressTurn && g_ticks < g_pressTick + 30))
            break;
        SetPlayerHp(30.0);
        if (const auto boss = Boss()) {
            system_t* battle = current_battle();
            const auto player = battle ? battle->player() : nullptr;
            const auto controller =
                battle ? std::dynamic_pointer_cast<main_t>(battle->player_controller.lock()) : nullptr;
            if (!player || !controller)
                break;
            // Beside the boss: face it (a turn costs nothing) and strike; else swing in place while it comes.
            const int facing =
                FacingToward(boss->area.low.x - player->area.low.x, boss->area.low.y - player->area.low.y);
            g_keyCode = SDL_SCANCODE_RETURN;
            g_keySym = SDLK_RETURN;
            if (facing >= 0) {
                controller->turn_player(facing);
                ++g_strikes;
            } else {
                // Toward the boss, a cell at a time, with the arrow keys.
                const arrow_key_t arrow = ArrowFor(StepToward(boss->area.low.x, boss->area.low.y, true));
                if (arrow.code != SDL_SCANCODE_UNKNOWN) {
                    g_keyCode = arrow.code;
                    g_keySym = arrow.sym;
                }
            }
        }
        g_pressTurn = Snapshot().turn;
        g_pressTick = g_ticks;
        // Settled() counts the frames drawn from here on; the step stays.
        Next();
        --g_step;
        PushKey(g_keyCode, g_keySym, true);
        g_keyDown = true;
        break;
    case 18:
        if (const size_t floor = log.find(" floor 22");
            floor != std::string::npos && Settled() &&
            log.find("[demo] battle start", floor) != std::string::npos)
            CloseNow();
        break;
    default:
        break;
    }
    CloseAtTickLimit(1500);
}

using DemoBattleTest = GameProgramTest;

TEST_F(DemoBattleTest, TheBossFallsToThePlayersStrikesAndTheScriptTakesThePartyDown) {
    g_pressed = false;
    g_keyDown = false;
    g_pressTurn = 0;
    g_pressTick = g_strikes = 0;
    g_wonResult = -1;
    g_wonValue = 0;
    g_battleLog.clear();
    g_bossId = 0;
    g_bossStage.reset();
    g_bossFellTick = -1;
    g_deathShot = g_bossActorGone = false;
    AddPostDrawCallback(&WatchTheBossLeave, nullptr);
    RunStepped(&PlayTick);
    RemovePostDrawCallback(&WatchTheBossLeave, nullptr);
    g_bossStage.reset();
    const std::string log = LogText();
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;
    EXPECT_GT(g_strikes, 0) << "the boss never came next to the player";
    // The boss's defeat was handed to the script's "kill" label, which found no enemy left on the first floor
    // and opened the way down; no win on a floor above the last.
    const size_t kill = log.find("[demo] kill 536875008"), cleared = log.find("[demo] floor cleared");
    ASSERT_NE(kill, std::string::npos) << log;
    ASSERT_NE(cleared, std::string::npos) << log;
    EXPECT_LT(kill, cleared);
    EXPECT_EQ(log.find("[demo] battle won"), std::string::npos) << log;
    // The boss's death is shown once: one event for the script, and its actor leaves the stage.
    EXPECT_EQ(log.find("[demo] kill", kill + 1), std::string::npos) << log;
    EXPECT_TRUE(g_bossActorGone) << "the fallen boss's actor stayed on the stage";
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"); keep && !Screenshots().empty())
        steppedrun::fs::copy_file(Screenshots().back(), std::string(keep) + "-boss-falls.bmp",
                                  steppedrun::fs::copy_options::overwrite_existing);
    EXPECT_EQ(g_wonResult, 4) << "the cleared floor's result";
    EXPECT_EQ(g_wonValue, int32_t(0x80000001u)) << "the way down";
    // The strike's damage to the boss is told in the battle log by the boss's name.
    EXPECT_TRUE(std::any_of(g_battleLog.begin(), g_battleLog.end(),
                            [](const std::u16string& line) {
                                return line.find(u"Cave Hound") != std::u16string::npos &&
                                       line.find(u" damage") != std::u16string::npos;
                            }))
        << "no line tells the damage the boss took (" << g_battleLog.size() << " lines)";
    // The ended battle hands the game back to the cave's label, which lays the next floor out and runs it.
    const size_t end = log.find("[demo] battle end 4 -2147483647");
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(cleared, end);
    const size_t next = log.find(" floor 22", end);
    ASSERT_NE(next, std::string::npos) << log;
    EXPECT_NE(log.find("[demo] battle start", next), std::string::npos) << log;
}
} // namespace

} // namespace DemoBattleEnd_window_test
