// The demo's first battle in the real program under Xvfb, with every service the game installs (the camp's
// give the new game its items, valets and shortcut): clicks and keys lead from the title through the garden
// answer to the garden gate, whose "Enter the cave" builds the cave's floor with Mirelle, its traps, items
// and one enemy and runs the battle over the script. An F12 screenshot shows the floor with the floor's
// title and the camera resting on the boss; three seconds later the title has gone from the picture. The
// player's step swings the camera back onto the player (a third screenshot). Then the player takes a step to
// the right with the arrow key and attacks with Return, each a turn of its own; then it uses the demo's
// quake, which costs its MP and DP and takes a turn of its own. With the ring lying underfoot, the menu key
// opens the command column, whose floor row opens the floor menu (a screenshot), whose first command picks
// the ring up and wears it; hurt, the player presses shortcut key 1 and the healing tonic gives life back.
// The cave hands out three scrolls on keys 2 to 4: the Blink Scroll puts the player on another cell, the
// Dusk Scroll darkens the floor and the Seeker's Lens lets the player sense the floor's items and traps, each
// a turn of its own. It hands out a stack of Glass Tonics too, and the Whetstone Scroll on key 5, which hones
// the blade once the player wears it (and the Hush Scroll on key 6, which DemoFloorAlerts_window_test.cpp
// reads). Held Left Shift shows the oblique guide's yellow rays at the player (a screenshot), and End steps
// the radar to its next mode, which changes the radar's corner of the screen (two screenshots).
// DemoBattleEnd_window_test.cpp plays the same battle to its end.
#include "app/MainLoop.h"
#include "battle/control/btMain.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/screen_point.h"
#include "battle/interface/hud/caption_drawer.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dynamic_log_t.h"
#include "battle/interface/hud/radar_t.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/actions/floor_detection.h"
#include "battle/logic/defeat_services.h"
#include "battle/stratum/CRogueMap.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/radar.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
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
#include <optional>
#include <string>
#include <vector>

namespace DemoBattle_window_test {

namespace {

using namespace camprun;

// Whether the floor's title was seen standing, and the frame at which it was first seen gone after that (0
// while it stands).
bool g_titleSeen = false;
uint32_t g_titleGoneAt = 0;

// The floor's title has stood, faded out, and the frames since then have been drawn without it.
bool TitleGone() {
    using namespace quillon::battle;
    system_t* battle = current_battle();
    const quillon::Interface::cockpit_t* cockpit =
        battle && battle->presentation ? battle->presentation->implement->cockpit_raw : nullptr;
    const bool idle = cockpit && cockpit->caption_wide &&
                      cockpit->caption_wide->state == quillon::Interface::caption_drawer_t::idle;
    if (!idle) {
        g_titleSeen = true;
        g_titleGoneAt = 0;
    } else if (g_titleSeen && g_titleGoneAt == 0) {
        g_titleGoneAt = g_frame.drawCount;
    }
    return g_titleSeen && idle && g_frame.drawCount >= g_titleGoneAt + 10;
}

// What stood on the floor at the first screenshot: units and floor objects by kind, and those with an actor.
struct floor_count_t {
    int units = 0, enemies = 0, items = 0, traps = 0, shown = 0, objects = 0;
    std::string hidden; // what is not on the stage
};
floor_count_t g_floor;

// What the new game's script gave before the battle: the healing tonics held, the entry of shortcut key 1 and
// the valets on the roster.
constexpr int32_t kTonic = 0x02000001, kRing = 0x02000031, kBlade = 0x02000011;
struct new_game_t {
    int tonics = 0, held = 0, valets = 0;
    std::pair<int32_t, int32_t> key1{-1, -1};
};
new_game_t g_newGame;

void CountFloor() {
    using namespace quillon::battle;
    for (const quillon::data::item_t& item : quillon::data::sections().items.get().items) {
        ++g_newGame.held;
        g_newGame.tonics += item.id == kTonic ? item.count() : 0;
    }
    g_newGame.key1 = quillon::data::shortcut()[0];
    g_newGame.valets = int(quillon::data::dvalet().size());
    system_t* battle = current_battle();
    if (!battle)
        return;
    auto shown = [battle](int32_t id) { return battle->presentation->implement->find_actor(id) != nullptr; };
    for (const auto& [id, unit] : battle->units) {
        ++g_floor.units;
        g_floor.enemies += (unit->type & 0xFF00) ? 1 : 0;
        g_floor.shown += shown(id) ? 1 : 0;
        if (!shown(id))
            g_floor.hidden += " unit " + std::to_string(unit->row_id());
    }
    for (const auto& [cell, object] : battle->lowers.entries) {
        ++g_floor.objects;
        g_floor.items += dynamic_cast<unit::litem_t*>(object.get()) ? 1 : 0;
        g_floor.traps += dynamic_cast<unit::ltrap_t*>(object.get()) ? 1 : 0;
        g_floor.shown += shown(object->id) ? 1 : 0;
        if (!shown(object->id))
            g_floor.hidden += " object " + std::to_string(object->row_id());
    }
}

turn_snapshot_t g_before, g_walked, g_attacked, g_used, g_wornTurn, g_healed, g_blinked, g_darkened, g_sensed,
    g_honed;
// Where a unit's actor stood on the screen at the walked screenshot, by the view the frame was drawn with.
struct screen_spot_t {
    bool valid = false;
    float x = 0.0f, y = 0.0f;
};
screen_spot_t g_playerSpot, g_bossSpot;
// The blade's refine value before and after the Whetstone Scroll (-1: not in the belongings).
int g_bladeBefore = -1, g_bladeAfter = -1;
bool g_dark = false;
uint32_t g_detection = 0;
bool g_worn = false;
// The battle log when the ring should have been worn.
std::string g_linesAtWear;
double g_hp = -1.0, g_hpAfter = -1.0;

// The enemy's cell, facing and life at one moment (x -1 without an enemy).
struct enemy_snapshot_t {
    int x = -1, y = -1, facing = -1;
    double life = 0.0;
    bool operator==(const enemy_snapshot_t&) const = default;
};
enemy_snapshot_t g_enemy_start, g_enemy_end;
double g_player_life_start = 0.0, g_player_life_end = 0.0;

enemy_snapshot_t EnemySnapshot() {
    using namespace quillon::battle;
    enemy_snapshot_t s;
    if (system_t* battle = current_battle())
        for (const auto& [id, unit] : battle->units)
            if (unit && (unit->type & 0xFF00))
                s = {unit->area.low.x, unit->area.low.y, unit->dir, unit->life()};
    return s;
}

double PlayerLife() {
    using namespace quillon::battle;
    system_t* battle = current_battle();
    return battle && battle->player() ? battle->player()->life() : 0.0;
}

// How far (in world units, across the floor) the player's actor stands from the middle of the player's cell;
// -1 without a battle or an actor.
float PlayerActorOffCell() {
    using namespace quillon::battle;
    system_t* battle = current_battle();
    if (!battle || !battle->player() || !battle->presentation || !battle->presentation->implement)
        return -1.0f;
    const auto actor = battle->presentation->implement->find_actor(battle->player()->id);
    if (!actor)
        return -1.0f;
    const D3DXVECTOR3 cell = quillon::stratum::rect_to_world(battle->player()->area),
                      at = actor->display_position();
    return std::hypot(at.x - cell.x, at.z - cell.z);
}
float g_blinkOffCell = -1.0f;

// Where a unit's actor stands on the screen, by the view of the last drawn frame.
screen_spot_t ScreenSpot(int32_t unit) {
    using namespace quillon::battle;
    system_t* battle = current_battle();
    if (!battle || !battle->presentation || !battle->presentation->implement)
        return {};
    const auto actor = battle->presentation->implement->find_actor(unit);
    if (!actor)
        return {};
    D3DXVECTOR3 at;
    quillon::Interface::project_points(&at, &actor->display_position(), 1);
    return {true, at.x, at.y};
}

// The radar's markers drawn last frame: how many (-1 without a radar), how many lie off the floor's radar
// map, and how many of the floor's objects whose marker shows have none on their cell's spot of the map.
struct radar_markers_t {
    int drawn = -1, outside = 0, objects = 0, misplaced = 0;
};
radar_markers_t RadarMarkers() {
    using namespace quillon;
    radar_markers_t m;
    battle::system_t* battle = battle::current_battle();
    const stratum::floor_t* floor = stratum::held_floor();
    if (!battle || !floor || !battle->presentation || !battle->presentation->implement)
        return m;
    const auto& radar = battle->presentation->implement->cockpit_raw->radar;
    if (!radar || radar->mode == 1 || floor->width <= 0)
        return m;
    const std::array<float, 4> map = stratum::radar_destination(floor->map, radar->zoom, radar->mode == 3);
    const float cell = (map[2] - map[0]) / float(floor->width);
    std::vector<std::pair<float, float>> centres;
    for (size_t i = 0; i + 3 < radar->vertices.size(); i += 4)
        centres.emplace_back((radar->vertices[i].x + radar->vertices[i + 3].x) * 0.5f,
                             (radar->vertices[i].y + radar->vertices[i + 3].y) * 0.5f);
    m.drawn = int(centres.size());
    for (const auto& [x, y] : centres)
        m.outside += x < map[0] || x > map[2] || y < map[1] || y > map[3];
    for (const auto& [at, object] : battle->lowers.entries) {
        (void)at;
        const auto actor = battle->presentation->implement->find_actor(object->id);
        if (!actor || !actor->marker_state.visible || !Interface::radar_t::style_of(actor->marker_state.kind))
            continue;
        ++m.objects;
        const stratum::grid_point spot = object->occupied().low;
        const float x = map[0] + (float(spot.x) + 0.5f) * cell, y = map[1] + (float(spot.y) + 0.5f) * cell;
        m.misplaced += std::none_of(centres.begin(), centres.end(), [x, y, cell](const auto& c) {
            return std::fabs(c.first - x) <= cell * 0.5f && std::fabs(c.second - y) <= cell * 0.5f;
        });
    }
    return m;
}
radar_markers_t g_lensMarkers;

// The ring, taken from the belongings and laid on the player's cell.
bool LayRingUnderPlayer() {
    using namespace quillon;
    battle::system_t* battle = battle::current_battle();
    const std::shared_ptr<battle::unit::player_unit_t> player = battle ? battle->player() : nullptr;
    if (!player)
        return false;
    data::item_list_t& bag = data::item_section(data::item_list_id_t::items).edit();
    for (data::item_t& item : bag.items) {
        if (item.id != kRing || !item.info)
            continue;
        const data::item_t ring = item;
        bag.erase(&item, true);
        const battle::system_t::made_lower_t made =
            battle->add_item(info::unitinf_t(ring.info), player->area.low, 6, ring, nullptr);
        if (made.object)
            battle::logic::present_sinking(*battle, made.command, *made.object, 0.5);
        return made.object != nullptr;
    }
    return false;
}

// The ring is in the belongings, worn by the protagonist, and no longer on the floor.
bool RingWorn() {
    using namespace quillon;
    battle::system_t* battle = battle::current_battle();
    if (!battle)
        return false;
    for (const auto& [cell, object] : battle->lowers.entries)
        if (auto* item = dynamic_cast<battle::unit::litem_t*>(object.get()); item && item->item.id == kRing)
            return false;
    for (const data::item_t& item : data::sections().items.get().items)
        if (item.id == kRing)
            return item.owner() == 10;
    return false;
}

// The blade's refine value (-1 when the belongings hold none); `wear` puts it on the protagonist first.
int BladeLevel(bool wear) {
    using namespace quillon;
    data::item_list_t& bag = data::item_section(data::item_list_id_t::items).edit();
    for (data::item_t& item : bag.items)
        if (item.id == kBlade) {
            if (wear && item.owner() != 10) {
                item.owner() = 10;
                bag.mark_changed();
            }
            return item.level();
        }
    return -1;
}

// Whether the controller holds the oblique guide of the show binding, and the radar mode the cockpit shows.
bool g_guideHeld = false;
int32_t g_radarBefore = -1, g_radarAfter = -1;

bool HeldGuideShown() {
    using namespace quillon::battle;
    system_t* battle = current_battle();
    const std::shared_ptr<controller_link_t> link = battle ? battle->player_controller.lock() : nullptr;
    const auto* controller = dynamic_cast<const main_t*>(link.get());
    return controller && controller->held_view;
}

int32_t RadarMode() {
    using namespace quillon::battle;
    system_t* battle = current_battle();
    return battle ? battle->presentation->implement->cockpit_raw->radar_mode() : -1;
}

// The scrolling battle log as the screen shows it: whether one lives, whether it is held, and its opacity.
struct log_view_t {
    bool live = false, held = false;
    double alpha = -1.0;
};
log_view_t ScrollingLog() {
    using namespace quillon::battle;
    log_view_t v;
    system_t* battle = current_battle();
    if (!battle || !battle->presentation || !battle->presentation->implement ||
        !battle->presentation->implement->cockpit_raw)
        return v;
    if (const auto log = battle->presentation->implement->cockpit_raw->current_log.lock())
        v = {true, log->held(), log->alpha};
    return v;
}
log_view_t g_logUnderMenu, g_logAfterMenu;

// The protagonist's item uses as the battle log tells them.
std::vector<std::u16string> g_useLines;

void Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoCave(log)) {
        CloseAtTickLimit(900);
        return;
    }
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] battle start")) {
            CountFloor();
            g_enemy_start = EnemySnapshot();
            g_player_life_start = PlayerLife();
            Shot();
            g_titleSeen = false;
            g_titleGoneAt = 0;
            Next();
        }
        break;
    case 17:
        // The title stands for 3 s of the battle's time, then fades out.
        if (TitleGone() && Settled()) {
            Shot();
            Next();
        }
        break;
    case 18:
        // The player may act once the enemies' turn starts have played: a step to the right.
        if (PlayerReady() && Settled()) {
            g_before = Snapshot();
            Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
        }
        break;
    case 19: {
        const turn_snapshot_t now = Snapshot();
        ReleaseWhen(now.facing != g_before.facing || now.x != g_before.x || now.turn != g_before.turn,
                    SDL_SCANCODE_RIGHT, SDLK_RIGHT);
        break;
    }
    case 20:
        // The step has been shown and the next turn is the player's: a normal attack (Return).
        if (PlayerReady() && Settled()) {
            g_walked = Snapshot();
            if (const quillon::battle::system_t* battle = quillon::battle::current_battle();
                battle && battle->player())
                g_playerSpot = ScreenSpot(battle->player()->id);
            if (const auto boss = Boss())
                g_bossSpot = ScreenSpot(boss->id);
            Shot();
            Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        }
        break;
    case 21:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
        break;
    case 22:
        if (PlayerReady() && Settled()) {
            // Some DP for the quake to cost.
            if (quillon::battle::system_t* battle = quillon::battle::current_battle())
                if (battle->player())
                    battle->player()->set_dp(10.0f);
            g_attacked = Snapshot();
            // The player uses the quake as a command the controller serves in its turn.
            using namespace quillon;
            if (const std::optional<info::skillinf_t> quake = info::skill_row(0x22000009))
                if (battle::system_t* battle = battle::current_battle())
                    battle->control.deferred.push_back(battle::player_request_t{quake->data()});
            Next();
        }
        break;
    case 23:
        if (PlayerReady() && Settled() && Snapshot().turn > g_attacked.turn) {
            g_used = Snapshot();
            g_enemy_end = EnemySnapshot();
            g_player_life_end = PlayerLife();
            // The ring from the belongings comes to lie under the player, and the menu key opens the camp's
            // command column over the battle.
            if (LayRingUnderPlayer())
                Next();
        }
        break;
    case 24:
        // The ring has sunk into place and the player may act again: a press now is not lost.
        if (PlayerReady() && Settled())
            Next();
        break;
    case 25:
    case 26:
        Tap(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE);
        break;
    case 27:
    case 28:
        Tap(SDL_SCANCODE_DOWN, SDLK_DOWN, VK_DOWN); // from the belongings to what lies underfoot
        break;
    case 29:
    case 30:
        Tap(SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN); // the floor menu opens on the ring
        break;
    case 31:
        if (Settled()) {
            g_logUnderMenu = ScrollingLog();
            Shot();
            Next();
        }
        break;
    case 32:
    case 33:
        Tap(SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN); // its first command: pick it up and wear it
        break;
    case 34:
        // Wearing the ring takes the player's turn: the turn after the quake's has ended once it is worn.
        if (PlayerReady() && Settled() && Snapshot().turn > g_used.turn) {
            g_worn = RingWorn();
            g_wornTurn = Snapshot();
            g_logAfterMenu = ScrollingLog();
            g_linesAtWear.clear();
            for (const std::u16string& line : BattleLogLines()) {
                for (char16_t c : line)
                    g_linesAtWear += c < 128 ? char(c) : '?';
                g_linesAtWear += '\n';
            }
            // Hurt, the player uses the healing tonic of shortcut key 1.
            g_hp = SetPlayerHp(10.0);
            Next();
        }
        break;
    case 35:
    case 36:
        Key(SDL_SCANCODE_1, SDLK_1);
        break;
    case 37:
        if (PlayerReady() && Settled() && Snapshot().turn > g_wornTurn.turn) {
            g_healed = Snapshot();
            g_hpAfter = SetPlayerHp(-1.0);
            Next();
        }
        break;
    case 38:
    case 39:
        Key(SDL_SCANCODE_2, SDLK_2); // the Blink Scroll
        break;
    case 40:
        if (PlayerReady() && Settled() && Snapshot().turn > g_healed.turn) {
            g_blinked = Snapshot();
            g_blinkOffCell = PlayerActorOffCell();
            Shot();
            Next();
        }
        break;
    case 41:
    case 42:
        Key(SDL_SCANCODE_3, SDLK_3); // the Dusk Scroll
        break;
    case 43:
        if (PlayerReady() && Settled() && Snapshot().turn > g_blinked.turn) {
            g_darkened = Snapshot();
            if (quillon::battle::system_t* battle = quillon::battle::current_battle())
                g_dark = bool(battle->condition_record.dkfh);
            Shot();
            Next();
        }
        break;
    case 44:
    case 45:
        Key(SDL_SCANCODE_4, SDLK_4); // the Seeker's Lens
        break;
    case 46:
        if (PlayerReady() && Settled() && Snapshot().turn > g_darkened.turn) {
            g_sensed = Snapshot();
            if (quillon::battle::system_t* battle = quillon::battle::current_battle())
                g_detection = quillon::battle::logic::lasting_detection(battle->condition_record);
            // The protagonist wears the blade for the Whetstone Scroll to hone.
            g_bladeBefore = BladeLevel(true);
            g_lensMarkers = RadarMarkers();
            Shot();
            Next();
        }
        break;
    case 47:
    case 48:
        Key(SDL_SCANCODE_5, SDLK_5); // the Whetstone Scroll
        break;
    case 49:
        if (PlayerReady() && Settled() && Snapshot().turn > g_sensed.turn) {
            g_honed = Snapshot();
            g_bladeAfter = BladeLevel(false);
            for (std::u16string& line : BattleLogLines())
                if (line.find(u" uses ") != std::u16string::npos)
                    g_useLines.push_back(std::move(line));
            Next();
        }
        break;
    case 50:
        // Holding Left Shift shows the floor's grid lines and the oblique guide at the player's cell.
        if (PlayerReady() && Settled()) {
            PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
            Next();
        }
        break;
    case 51:
        if (Settled()) {
            g_guideHeld = HeldGuideShown();
            Shot();
            Next();
        }
        break;
    case 52:
        if (Screenshots().size() == 8) {
            PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
            Next();
        }
        break;
    case 53:
        // The radar before and after End steps it forward.
        if (PlayerReady() && Settled()) {
            g_radarBefore = RadarMode();
            Shot();
            Next();
        }
        break;
    case 54:
    case 55:
        if (Screenshots().size() == 9)
            Key(SDL_SCANCODE_END, SDLK_END);
        break;
    case 56:
        if (Settled()) {
            g_radarAfter = RadarMode();
            Shot();
            Next();
        }
        break;
    default:
        if (Screenshots().size() == 10)
            CloseNow();
        break;
    }
    CloseAtTickLimit(900);
}

// Pixels of the boss's dark green body and of the player's blue shirt in the middle of a picture.
struct middle_t {
    int boss = 0, player = 0;
};

middle_t Middle(const std::vector<uint32_t>& p, uint32_t w) {
    middle_t m;
    for (uint32_t y = 200; y < 460; ++y)
        for (uint32_t x = 520; x < 760; ++x) {
            const uint32_t c = p[y * w + x];
            const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            m.boss += g < 80 && g > r + 8 && g > b + 10;
            m.player += Near(c, 0x4070A0, 20);
        }
    return m;
}

using DemoBattleTest = GameProgramTest;

TEST_F(DemoBattleTest, TheCaveShowsItsFloorWithTheTitleThatThenGoes) {
    g_pressed = false;
    g_titleSeen = false;
    g_titleGoneAt = 0;
    g_floor = {};
    g_newGame = {};
    g_worn = false;
    g_linesAtWear.clear();
    g_hp = g_hpAfter = -1.0;
    g_wornTurn = g_healed = {};
    g_blinkOffCell = -1.0f;
    g_lensMarkers = {};
    g_logUnderMenu = g_logAfterMenu = {};
    g_useLines.clear();
    RunStepped(&Tick);
    const std::string log = LogText();
    EXPECT_NE(log.find("[demo] outing"), std::string::npos) << log;
    EXPECT_NE(log.find("[demo] battle start"), std::string::npos) << log;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
    // The new game's script gave its items, valets and shortcut without a script error.
    EXPECT_EQ(log.find("SCRIPT"), std::string::npos) << log;

    // The new game gave the blade, the shield, three tonics and the ring, the two valets of the roster (who
    // the cave's label takes Brannoc along) and the tonic on shortcut key 1.
    EXPECT_EQ(g_newGame.held, 11)
        << "the new game's four, the cave's three scrolls, the Whetstone Scroll, the Hush Scroll, the "
           "Stillness Scroll and the Glass Tonics";
    EXPECT_EQ(g_newGame.tonics, 3);
    EXPECT_EQ(g_newGame.valets, 2);
    EXPECT_EQ(g_newGame.key1, std::make_pair(kTonic, 0));

    // Mirelle, Brannoc and one enemy, items and traps, each on the stage.
    EXPECT_EQ(g_floor.units, 3);
    EXPECT_EQ(g_floor.enemies, 1);
    EXPECT_GE(g_floor.items, 1);
    EXPECT_GE(g_floor.traps, 1);
    EXPECT_EQ(g_floor.shown, g_floor.units + g_floor.objects) << "not on the stage:" << g_floor.hidden;

    // The player took a step to the right (or turned there when the cell was taken), and attacked in the
    // next turn; each action let the others have their turn.
    ASSERT_TRUE(g_before.valid && g_walked.valid && g_attacked.valid);
    EXPECT_EQ(g_walked.facing, 2);
    EXPECT_EQ(g_walked.y, g_before.y);
    EXPECT_TRUE(g_walked.x == g_before.x + 1 || g_walked.x == g_before.x);
    EXPECT_EQ(g_walked.turn, g_before.turn + 1);
    EXPECT_EQ(g_attacked.turn, g_walked.turn + 1);
    EXPECT_EQ(g_attacked.x, g_walked.x);
    // The quake was carried out: it cost 6 MP (all there was when less) and took a turn.
    ASSERT_TRUE(g_used.valid) << "the quake never ended its turn";
    EXPECT_EQ(g_used.turn, g_attacked.turn + 1);
    EXPECT_EQ(g_used.mp, std::max(g_attacked.mp - 6, 0)) << "from " << g_attacked.mp;
    EXPECT_EQ(g_used.dp, std::max(g_attacked.dp - 4.0f, 0.0f)) << "its 4 DP, from " << g_attacked.dp;

    // The enemy had three turns of its own: it walked, turned to strike or struck the player.
    EXPECT_NE(g_enemy_start.x, -1);
    EXPECT_TRUE(!(g_enemy_end == g_enemy_start) || g_player_life_end < g_player_life_start)
        << "the enemy stood still at (" << g_enemy_end.x << ", " << g_enemy_end.y << ")";
    // The floor menu picked the ring up and the protagonist wore it, which took the turn.
    EXPECT_TRUE(g_worn) << "the ring from the floor menu; the battle log:\n" << g_linesAtWear;
    EXPECT_GT(g_wornTurn.turn, g_used.turn) << "wearing it took a turn";
    // The battle log kept out of sight while the menu's windows stood over its corner, and came back after.
    EXPECT_TRUE(g_logUnderMenu.live) << "the log of the quake's turn";
    EXPECT_TRUE(g_logUnderMenu.held);
    EXPECT_EQ(g_logUnderMenu.alpha, 0.0) << "the log under the menu's status panel";
    EXPECT_TRUE(g_logAfterMenu.live) << "the log of wearing the ring";
    EXPECT_FALSE(g_logAfterMenu.held);
    EXPECT_GT(g_logAfterMenu.alpha, 0.0);
    // Shortcut key 1 used the tonic: life came back and the turn passed.
    ASSERT_TRUE(g_healed.valid) << "key 1 never ended its turn";
    EXPECT_EQ(g_hp, 10.0);
    // The tonic gives back 12 of her 30; the enemy's turn that follows may take some of it again.
    EXPECT_GT(g_hpAfter, g_hp) << "the tonic healed";

    ASSERT_TRUE(g_blinked.valid) << "key 2 never ended its turn";
    EXPECT_FALSE(g_blinked.x == g_healed.x && g_blinked.y == g_healed.y)
        << "the Blink Scroll moved the player";
    EXPECT_LE(std::abs(g_blinked.x - g_healed.x), 3);
    EXPECT_LE(std::abs(g_blinked.y - g_healed.y), 3);
    EXPECT_GE(g_blinkOffCell, 0.0f);
    EXPECT_LT(g_blinkOffCell, 0.1f) << "the player's actor stayed behind on the screen";
    ASSERT_TRUE(g_darkened.valid) << "key 3 never ended its turn";
    EXPECT_TRUE(g_dark) << "the Dusk Scroll darkened the floor";
    ASSERT_TRUE(g_sensed.valid) << "key 4 never ended its turn";
    EXPECT_EQ(g_detection & 0x0E, 0x0Eu) << "the Seeker's Lens senses items, traps and hidden traps";
    // The sensed items and traps show on the radar's map, each on its own cell's spot.
    EXPECT_GT(g_lensMarkers.objects, 0) << "the sensed objects' markers";
    EXPECT_EQ(g_lensMarkers.misplaced, 0) << "markers away from their objects' cells";
    EXPECT_EQ(g_lensMarkers.outside, 0) << "markers off the radar's map, of " << g_lensMarkers.drawn;
    ASSERT_TRUE(g_honed.valid) << "key 5 never ended its turn";
    EXPECT_EQ(g_bladeBefore, 0);
    EXPECT_EQ(g_bladeAfter, 1) << "the Whetstone Scroll honed the worn blade";
    // The tonic and the scrolls are told in the log by their names in the item colour, never by the tag.
    std::string uses;
    for (const std::u16string& line : g_useLines)
        uses += std::string(line.begin(), line.end()) + "\n";
    for (const std::u16string_view line :
         {u"Mirelle[] uses [ffff40]Healing Tonic[].", u"Mirelle[] uses [ffff40]Blink Scroll[].",
          u"Mirelle[] uses [ffff40]Dusk Scroll[].", u"Mirelle[] uses [ffff40]Seeker's Lens[]."})
        EXPECT_TRUE(
            std::any_of(g_useLines.begin(), g_useLines.end(),
                        [line](const std::u16string& l) { return l.find(line) != std::u16string::npos; }))
            << std::string(line.begin(), line.end()) << " is not among\n"
            << uses;
    EXPECT_EQ(uses.find("<item>"), std::string::npos) << uses;

    const std::vector<steppedrun::fs::path> shots = Screenshots();
    ASSERT_EQ(shots.size(), 10u);
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> title = Pixels(shots[0], &w, &h);
    ASSERT_EQ(w, 1280u);
    ASSERT_EQ(h, 720u);
    const std::vector<uint32_t> later = Pixels(shots[1], &w, &h);
    ASSERT_EQ(later.size(), title.size());
    // The title: the floor's name in white letters on the wide band's blue across the top; both gone later.
    auto white = [w](const std::vector<uint32_t>& p) {
        int n = 0;
        for (uint32_t y = 48; y < 78; ++y)
            for (uint32_t x = 540; x < 740; ++x)
                n += Near(p[y * w + x], 0xFFFFFF, 55);
        return n;
    };
    auto band = [w](const std::vector<uint32_t>& p) {
        int n = 0;
        for (uint32_t y = 46; y < 78; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const int r = int((p[y * w + x] >> 16) & 0xFF), g = int((p[y * w + x] >> 8) & 0xFF),
                          b = int(p[y * w + x] & 0xFF);
                n += b > r + 25 && b > g + 15;
            }
        return n;
    };
    EXPECT_GT(white(title), 200) << "the floor's name";
    EXPECT_GT(band(title), 10000) << "the title's band";
    EXPECT_LT(white(later), 20);
    EXPECT_LT(band(later), 2000);
    // The camera swung to the boss as the battle started and rests on it; the player's step brings it back.
    EXPECT_LT(log.find("[demo] battle start"), log.find("[demo] boss framed")) << log;
    const std::vector<uint32_t> walked = Pixels(shots[2], &w, &h);
    ASSERT_EQ(walked.size(), title.size());
    const middle_t on_boss = Middle(title, w), on_player = Middle(walked, w);
    EXPECT_GT(on_boss.boss, 2000) << "the boss in the middle";
    EXPECT_LT(on_boss.player, 100);
    EXPECT_GT(on_player.player, 800) << "the player in the middle";
    // Brannoc, beside the player, wears the same green as the boss: the boss's green is looked for in the
    // middle only where the boss's actor stood in that picture (its body rises above its feet), and the
    // actor itself stood away from the middle the player holds.
    ASSERT_TRUE(g_playerSpot.valid && g_bossSpot.valid);
    EXPECT_NEAR(g_playerSpot.x, 640.0f, 120.0f) << "the player's actor at " << g_playerSpot.y;
    EXPECT_NEAR(g_playerSpot.y, 330.0f, 130.0f) << "the player's actor at " << g_playerSpot.x;
    EXPECT_TRUE(g_bossSpot.x < 520.0f || g_bossSpot.x >= 760.0f || g_bossSpot.y < 200.0f ||
                g_bossSpot.y >= 460.0f)
        << "the boss's actor at " << g_bossSpot.x << "," << g_bossSpot.y;
    int bossGreen = 0;
    for (int y = std::max(200, int(g_bossSpot.y) - 260); y < std::min(460, int(g_bossSpot.y) + 20); ++y)
        for (int x = std::max(520, int(g_bossSpot.x) - 120); x < std::min(760, int(g_bossSpot.x) + 120);
             ++x) {
            const uint32_t c = walked[size_t(y) * w + size_t(x)];
            const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            bossGreen += g < 80 && g > r + 8 && g > b + 10;
        }
    EXPECT_LT(bossGreen, 100) << "the boss's body in the middle";
    // The floor menu stands over the battle's own floor, not over the camp's night sky.
    const std::vector<uint32_t> menu = Pixels(shots[3], &w, &h);
    ASSERT_EQ(menu.size(), title.size());
    int sky = 0;
    for (uint32_t y = 440; y < 560; ++y)
        for (uint32_t x = 400; x < 880; ++x)
            sky += Near(menu[y * w + x], 0x1C2A4A, 12);
    EXPECT_LT(sky, 2000) << "the camp's background";
    // The Dusk Scroll darkened the floor on the screen too: the same view (the player stays where the Blink
    // Scroll put her) is darker above the log a turn later, when the darkness has come down in full, than
    // before it.
    auto brightness = [w](const std::vector<uint32_t>& p) {
        double sum = 0.0;
        for (uint32_t y = 100; y < 560; ++y)
            for (uint32_t x = 0; x < w; ++x)
                sum += ((p[y * w + x] >> 16) & 0xFF) + ((p[y * w + x] >> 8) & 0xFF) + (p[y * w + x] & 0xFF);
        return sum / (460.0 * w * 3.0);
    };
    const std::vector<uint32_t> blinked = Pixels(shots[4], &w, &h), darkened = Pixels(shots[6], &w, &h);
    ASSERT_EQ(blinked.size(), title.size());
    ASSERT_EQ(darkened.size(), title.size());
    EXPECT_LT(brightness(darkened), brightness(blinked) * 0.8)
        << "the floor under the Dusk Scroll's darkness";
    // Left Shift held: the oblique guide's yellow rays run out from the player's corners.
    ASSERT_TRUE(g_guideHeld) << "the show binding's guide";
    auto yellow = [w](const std::vector<uint32_t>& p) {
        int n = 0;
        for (const uint32_t c : p) {
            const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            n += r > 200 && g > 200 && b < 90;
        }
        return n;
    };
    const std::vector<uint32_t> guide = Pixels(shots[7], &w, &h);
    ASSERT_EQ(guide.size(), title.size());
    EXPECT_GT(yellow(guide), yellow(walked) + 300) << "the guide's rays";
    // End stepped the radar to its next mode, and the radar's corner of the screen changed with it.
    EXPECT_NE(g_radarAfter, g_radarBefore);
    const std::vector<uint32_t> radar_before = Pixels(shots[8], &w, &h),
                                radar_after = Pixels(shots[9], &w, &h);
    ASSERT_EQ(radar_before.size(), title.size());
    ASSERT_EQ(radar_after.size(), title.size());
    int radar_changed = 0;
    for (uint32_t y = 560; y < h; ++y)
        for (uint32_t x = 1040; x < w; ++x)
            radar_changed += radar_before[y * w + x] != radar_after[y * w + x];
    EXPECT_GT(radar_changed, 200) << "the radar's picture, mode " << g_radarBefore << " to " << g_radarAfter;
    if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT")) {
        std::printf("%s\n", log.c_str());
        const char* names[] = {"title", "later", "walked", "floor-menu",   "blinked",
                               "dusk",  "lens",  "guide",  "radar-before", "radar-after"};
        for (size_t i = 0; i < shots.size(); ++i)
            steppedrun::fs::copy_file(shots[i], std::string(keep) + "-" + names[i] + ".bmp",
                                      steppedrun::fs::copy_options::overwrite_existing);
    }
}

} // namespace

} // namespace DemoBattle_window_test
