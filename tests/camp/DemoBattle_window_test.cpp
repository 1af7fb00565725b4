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
// the blade once the player wears it. Held Left Shift shows the oblique guide's yellow rays at the player (a
// screenshot), and End steps the radar to its next mode, which changes the radar's corner of the screen (two
// screenshots). A second run plays the battle to its end: the boss hurt to its last life point, the player
// walks up to it with the arrow keys, turns to it and strikes with Return until it falls (a screenshot as its
// death plays; the death reaches the script once and its actor leaves the stage); the hound was the first
// floor's one enemy, so the script's labels count the floor cleared, the battle ends with the way down as its
// result and the cave's label lays the next floor out and runs its battle. (The descent to the last floor,
// whose boss's defeat wins the battle, is played headless through the same wiring: walking three floors by
// input is too long for a window test.)
#include "battle/control/btMain.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/screen_point.h"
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

int g_shotTick = 0;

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

// The player's cell and facing and the battle's turn counter at one moment.
struct turn_snapshot_t {
    int x = -1, y = -1, facing = -1;
    uint32_t turn = 0;
    bool valid = false;
    int mp = -1;
    float dp = -1.0f;
};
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

turn_snapshot_t Snapshot() {
    using namespace quillon::battle;
    turn_snapshot_t s;
    system_t* battle = current_battle();
    if (!battle || !battle->player())
        return s;
    const auto player = battle->player();
    s = {player->area.low.x, player->area.low.y, player->dir, battle->turn.element[4], true,
         player->mp(),       player->stored_dp()};
    return s;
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
std::shared_ptr<quillon::battle::unit::unit_t> Boss();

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

// The player's life, set first when `hp` is not negative.
double SetPlayerHp(double hp) {
    using namespace quillon;
    if (hp >= 0.0)
        data::status().edit().hp = hp;
    return data::status().get().hp;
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

// The controller exists and takes the player's input.
bool PlayerReady() {
    using namespace quillon::battle;
    system_t* battle = current_battle();
    return battle && battle->player_ready();
}

// The battle log's lines as the battle keeps them (its history outlasts the lines on the screen); empty
// without a battle.
std::vector<std::u16string> BattleLogLines() {
    using namespace quillon::battle;
    std::vector<std::u16string> lines;
    if (system_t* battle = current_battle(); battle && battle->presentation &&
                                             battle->presentation->implement &&
                                             battle->presentation->implement->cockpit_raw)
        for (const auto& entry : battle->presentation->implement->cockpit_raw->log_history())
            lines.emplace_back(entry.text.c_str());
    return lines;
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
            g_shotTick = g_ticks;
            Next();
        }
        break;
    case 17:
        // The title stands for 3 s of the battle's time.
        if (g_ticks > g_shotTick + 45 && Settled()) {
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
        Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        break;
    case 27:
    case 28:
        Key(SDL_SCANCODE_DOWN, SDLK_DOWN); // from the belongings to what lies underfoot
        break;
    case 29:
    case 30:
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // the floor menu opens on the ring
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
        Key(SDL_SCANCODE_RETURN, SDLK_RETURN); // its first command: pick it up and wear it
        break;
    case 34:
        if (PlayerReady() && Settled()) {
            g_worn = RingWorn();
            g_wornTurn = Snapshot();
            g_logAfterMenu = ScrollingLog();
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
    g_floor = {};
    g_newGame = {};
    g_worn = false;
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
    EXPECT_EQ(g_newGame.held, 9)
        << "the new game's four, the cave's three scrolls, the Whetstone Scroll and the Glass Tonics";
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
    EXPECT_TRUE(g_worn) << "the ring from the floor menu";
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

// ---- the battle played to its end ----

std::shared_ptr<quillon::battle::unit::unit_t> Boss() {
    using namespace quillon::battle;
    if (system_t* battle = current_battle())
        for (const auto& [id, unit] : battle->units)
            if (unit && (unit->type & 0xFF00) && unit->life() >= 1.0)
                return unit;
    return nullptr;
}

// The facing from one cell toward a neighbouring one (0 toward smaller y, then clockwise), -1 when not next
// to each other.
int FacingToward(int dx, int dy) {
    static const int table[3][3] = {{7, 0, 1}, {6, -1, 2}, {5, 4, 3}};
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1)
        return -1;
    return table[dy + 1][dx + 1];
}

// The first step of the shortest four-way walk over open cells from the player to a cell beside the boss,
// around units and the floor's traps and exits: (dx, dy), or (0, 0) without a way.
std::pair<int, int> StepTowardBoss(const quillon::battle::unit::unit_t& boss) {
    using namespace quillon;
    battle::system_t* battle = battle::current_battle();
    if (!battle || !battle->player() || !battle->field_view || !battle->field_view->floor)
        return {0, 0};
    const ROGUE::CRogueMap& map = battle->field_view->floor->map;
    const int w = int(stratum::grid_width), h = int(stratum::grid_height);
    if (w <= 0 || h <= 0 || map.cells.size() < size_t(w * h))
        return {0, 0};
    std::vector<char> blocked(size_t(w * h), 0);
    for (int i = 0; i < w * h; ++i)
        blocked[size_t(i)] = map.cells[size_t(i)].kind == ROGUE::cell_wall;
    for (const auto& [id, unit] : battle->units)
        if (unit && unit->area.low.x >= 0 && unit->area.low.x < w && unit->area.low.y >= 0 &&
            unit->area.low.y < h)
            blocked[size_t(unit->area.low.y * w + unit->area.low.x)] = 1;
    for (const auto& [cell, object] : battle->lowers.entries)
        if (dynamic_cast<battle::unit::ltrap_t*>(object.get()) && cell >= 0 && cell < w * h)
            blocked[size_t(cell)] = 1;
    const auto player = battle->player();
    const int start = player->area.low.y * w + player->area.low.x;
    std::vector<int> from(size_t(w * h), -1);
    std::vector<int> queue{start};
    from[size_t(start)] = start;
    for (size_t q = 0; q < queue.size(); ++q) {
        const int at = queue[q], x = at % w, y = at / w;
        if (FacingToward(boss.area.low.x - x, boss.area.low.y - y) >= 0) {
            int step = at;
            while (from[size_t(step)] != start && step != start)
                step = from[size_t(step)];
            return {step % w - start % w, step / w - start / w};
        }
        const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& m : moves) {
            const int nx = x + m[0], ny = y + m[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            const int next = ny * w + nx;
            if (blocked[size_t(next)] || from[size_t(next)] != -1)
                continue;
            from[size_t(next)] = at;
            queue.push_back(next);
        }
    }
    return {0, 0};
}

bool g_keyDown = false;
SDL_Scancode g_keyCode = SDL_SCANCODE_RETURN;
SDL_Keycode g_keySym = SDLK_RETURN;
uint32_t g_pressTurn = 0;
int g_pressTick = 0, g_strikes = 0, g_wonResult = -1, g_wonValue = 0;
std::vector<std::u16string> g_battleLog; // the battle log's lines, last seen
// The boss's id, the tick at which it left the battle's units, whether a screenshot was taken as its death
// played, and whether its actor had left the stage after its death was told to the script.
int32_t g_bossId = 0;
quillon::battle::system_t* g_bossBattle = nullptr;
int g_bossFellTick = -1;
bool g_deathShot = false, g_bossActorGone = false;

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
    // Only the battle the boss fell in: the next floor's battle numbers its units afresh.
    if (system_t* battle = g_bossId != 0 && g_step >= 17 ? current_battle() : nullptr;
        battle && battle == g_bossBattle && battle->presentation && battle->presentation->implement) {
        // A screenshot as the boss's death plays, a few ticks after the strike took it off the floor.
        if (g_bossFellTick < 0 && !battle->units.count(g_bossId))
            g_bossFellTick = g_ticks;
        if (!g_deathShot && g_bossFellTick >= 0 && g_ticks >= g_bossFellTick + 4) {
            Shot();
            g_deathShot = true;
        }
        if (log.find("[demo] kill") != std::string::npos &&
            !battle->presentation->implement->find_actor(g_bossId))
            g_bossActorGone = true;
    }
    switch (g_step) {
    case 16:
        if (SettledAfter(log, "[demo] battle start") && PlayerReady()) {
            if (const auto boss = Boss()) {
                boss->set_life(1.0, false);
                g_bossId = boss->id;
                g_bossBattle = current_battle();
            }
            Next();
        }
        break;
    case 17:
        if (g_keyDown) {
            PushKey(g_keyCode, g_keySym, false);
            g_keyDown = false;
            break;
        }
        if (log.find("[demo] floor cleared") != std::string::npos) {
            g_wonResult = quillon::data::last_result().code;
            g_wonValue = quillon::data::last_result().value;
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
                const std::pair<int, int> step = StepTowardBoss(*boss);
                const struct {
                    int dx, dy;
                    SDL_Scancode code;
                    SDL_Keycode sym;
                } arrows[] = {{1, 0, SDL_SCANCODE_RIGHT, SDLK_RIGHT},
                              {-1, 0, SDL_SCANCODE_LEFT, SDLK_LEFT},
                              {0, 1, SDL_SCANCODE_DOWN, SDLK_DOWN},
                              {0, -1, SDL_SCANCODE_UP, SDLK_UP}};
                for (const auto& a : arrows)
                    if (a.dx == step.first && a.dy == step.second) {
                        g_keyCode = a.code;
                        g_keySym = a.sym;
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

TEST_F(DemoBattleTest, TheBossFallsToThePlayersStrikesAndTheScriptTakesThePartyDown) {
    g_pressed = false;
    g_keyDown = false;
    g_pressTurn = 0;
    g_pressTick = g_strikes = 0;
    g_wonResult = -1;
    g_wonValue = 0;
    g_battleLog.clear();
    g_bossId = 0;
    g_bossBattle = nullptr;
    g_bossFellTick = -1;
    g_deathShot = g_bossActorGone = false;
    RunStepped(&PlayTick);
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

} // namespace DemoBattle_window_test
