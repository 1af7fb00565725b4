// The act sequencer on the demo stage in the real program window under Xvfb.
// A whole action played through the order player: the demo beast attacks a unit and a small beast; the
// unit recoils at the hit and the small beast, beaten, falls dead and fades out without a scenario event.
// Then one action of the beast brings a unit's actor falling in from above, throws an item over four cells
// and scatters two objects from a cell, and a death order fells the beast. The screenshots show the
// targets before, at the hit and after the death, the item in the air, everything where it landed and the
// beast gone.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/context_t.h"
#include "battle/act/unit_orders.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/puppet/attachments.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/commands.h"
#include "battle/interface/gauge_change.h"
#include "battle/interface/puppet/implement_t.h"
#include "qlib/StaticInit.h"
#include "tests/battle/DemoStageScene.h"
#include "tests/support/app/WindowProgram.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace DemoActs_window_test {

namespace {

using namespace quillon;
using namespace demostage;

struct act_scene_t : stage_base_t {
    std::vector<std::shared_ptr<battle::act::order_t>> played; // kept until the scene goes
    ~act_scene_t() { played.clear(); }
};
using startup_t = stage_startup_t<act_scene_t>;

std::filesystem::path g_folder;
int g_shots = 0;
std::vector<std::vector<uint32_t>> g_read;

act_scene_t* Scene() {
    return startup_t::scene.get();
}

void Shoot() {
    if (testsupport::SaveBackBuffer(g_folder / ("shot" + std::to_string(g_shots) + ".png")))
        ++g_shots;
}

bool Enter(int32_t unit, int32_t race, stratum::grid_point cell, int32_t direction) {
    Interface::unit_actor_init_t init;
    init.unit = unit;
    init.race = race;
    init.cell = cell;
    init.direction = direction;
    init.shadow_darkness = 60.0;
    return Scene()->handle.implement->create_actor(&init) != nullptr;
}

std::shared_ptr<Interface::actor_t> Actor(int32_t unit) {
    return Scene()->handle.implement->find_actor(unit);
}

std::string Playing(int32_t unit) {
    const std::shared_ptr<Interface::actor_t> a = Actor(unit);
    const auto current = a ? a->puppet->impl->current_passive.lock() : nullptr;
    return current ? current->name.c_str() : "";
}

float Height(int32_t unit) {
    const std::shared_ptr<Interface::actor_t> a = Actor(unit);
    return a ? a->puppet->impl->world_position.y : 0.0f;
}

POINT AboveCell(stratum::grid_point cell, float height) {
    return Project(stratum::grid_to_world(stratum::to_float_point(cell)) + D3DXVECTOR3(0, height, 0));
}

bool Idle() {
    const Interface::interface_t& h = Scene()->handle;
    return h.driver()->detail->empty() && h.driver2()->detail->empty();
}

// The unit's actor stands on the cell: on its ground point within a hundredth of a cell.
bool StandsOn(int32_t unit, stratum::grid_point cell) {
    const std::shared_ptr<Interface::actor_t> a = Actor(unit);
    if (!a)
        return false;
    const D3DXVECTOR3 at = a->position(), want = stratum::grid_to_world(stratum::to_float_point(cell));
    return std::hypot(at.x - want.x, at.z - want.z) < 0.05f && std::abs(at.y - want.y) < 0.5f;
}

std::shared_ptr<Interface::gauge_change_t> Loss(double from, double to, double max) {
    auto change = std::make_shared<Interface::gauge_change_t>();
    change->from = from;
    change->to = to;
    change->max = max;
    change->delta = to - from;
    return change;
}

battle::act::subject_t Target(int32_t id, stratum::grid_point cell, uint32_t group) {
    battle::act::subject_t s;
    s.id = id;
    s.row_id = 0x100100 + id;
    s.group = group;
    s.area = s.area_now = stratum::cell_rect(cell);
    s.facing = 6;
    s.count_a = 2;
    return s;
}

// The beast's action (the demo's normal attack) from its cell facing right.
std::shared_ptr<battle::act::action_t> BeastAction(stratum::grid_point cell) {
    auto action = std::make_shared<battle::act::action_t>();
    action->user.id = 1;
    action->user.row_id = 0x100001;
    action->user.group = 0x100;
    action->user.area = action->user.area_now = stratum::cell_rect(cell);
    action->user.direction = 2;
    action->motion_id = 0x23000001;
    action->action_serial = 50;
    action->count = 2;
    return action;
}

void Play(std::shared_ptr<battle::act::order_t> order) {
    Scene()->played.push_back(order);
    battle::act::play_orders(Scene()->handle, {std::move(order)});
}

// Runs the program until `shots` screenshots are taken or the scene fails (its steps in `after_draw`), then
// reads the screenshots into `g_read`; answers the log, empty with `failed` set when the scene failed.
std::string RunStage(const char* name, int shots, void (*after_draw)(void*), bool& failed) {
    testsupport::TempDir home;
    testsupport::UseProgramHome(home.path(), VELMORRA_GAME_DIR);
    quillon::StaticInitialise();
    g_folder = home.path();
    g_shots = 0;
    g_read.clear();
    startup_t startup;
    static int wanted;
    static bool* failing;
    wanted = shots;
    failing = &failed;
    failed = false;
    const bool closed = testsupport::RunProgramUntil(
        startup,
        [] {
            *failing = Scene() && !Scene()->loaded;
            return *failing || g_shots == wanted;
        },
        after_draw);
    Interface::set_battle_link(nullptr);
    const std::string log = testsupport::ReadLogInFolder(home.path());
    EXPECT_TRUE(closed) << log;
    for (int i = 0; i < g_shots; ++i) {
        const std::filesystem::path shot = home.path() / ("shot" + std::to_string(i) + ".png");
        g_read.push_back(Read(shot));
        if (const char* keep = std::getenv("VELMORRA_KEEP_SCREENSHOT"))
            std::filesystem::copy_file(shot, std::string(keep) + name + std::to_string(i) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    return log;
}

// ---- a whole action: the hit and the beaten target's fall ----

namespace whole {

// The small beast stands clear of the other two, so its going shows whatever pose the unit holds.
constexpr stratum::grid_point kBeast{3, 7}, kUnit{4, 7}, kSmall{7, 7};
// What a run saw; each run starts from a new record.
struct seen_t {
    int start = 0, hit = 0, gone = 0;
    bool attacked = false, fell = false;
    POINT unit_at{}, small_at{};
};
seen_t g_seen;

void AfterDraw(void*) {
    act_scene_t* scene = Scene();
    if (!scene || !scene->loaded)
        return;
    const int f = scene->frames;
    if (f == 6) {
        scene->loaded = Enter(1, 1, kBeast, 2) && Enter(2, 2, kUnit, 6) && Enter(3, 5, kSmall, 6);
        // The beast holds its blade in slot 0: its attack shows it.
        if (scene->loaded)
            Actor(1)->puppet->impl->attach_accessory(0, puppet::wide_t(u"ENEMY\\DEMOSWORD"));
    }
    if (f == 20) {
        g_seen.unit_at = AboveCell(kUnit, 8.0f);
        g_seen.small_at = AboveCell(kSmall, 2.0f);
        Shoot();
        std::shared_ptr<battle::act::action_t> action = BeastAction(kBeast);
        battle::act::subject_t hit = Target(2, kUnit, 0x02);
        hit.hp_change = Loss(30, 10, 30);
        battle::act::subject_t beaten = Target(3, kSmall, 0x02); // a valet: its defeat raises no event
        beaten.fate = 1;
        beaten.hp_change = Loss(5, 0, 30);
        action->subjects = {std::move(hit), std::move(beaten)};
        Play(action);
        g_seen.start = f;
    }
    if (g_seen.start == 0)
        return;
    if (const std::shared_ptr<Interface::actor_t> beast = Actor(1)) {
        const puppet::implement_t& body = *beast->puppet->impl;
        g_seen.attacked = g_seen.attacked || (body.accessories && !body.accessories->empty() &&
                                              (*body.accessories)[0] && (*body.accessories)[0]->shown);
    }
    g_seen.fell = g_seen.fell || Playing(3) == "DEAD";
    // The unit recoils at the hit.
    if (g_seen.hit == 0 && Playing(2) == "DAMAGE") {
        g_seen.hit = f;
        Shoot();
    }
    if (g_seen.hit != 0 && g_seen.gone == 0 && !Actor(3) && Idle())
        g_seen.gone = f;
    if (g_seen.gone != 0 && f == g_seen.gone + 2)
        Shoot();
    if (f > g_seen.start + 900)
        scene->loaded = false; // the action never ended
}

} // namespace whole

TEST(DemoActs, AWholeActionHitsOneTargetAndItsBeatenTargetFallsAndFades) {
    whole::g_seen = {};
    bool failed = false;
    const std::string log = RunStage("whole", 3, whole::AfterDraw, failed);
    ASSERT_FALSE(failed) << "the demo field or the actors did not load, or the action never ended\n" << log;
    ASSERT_EQ(g_read.size(), 3u);
    for (const std::vector<uint32_t>& shot : g_read)
        ASSERT_FALSE(shot.empty());
    const std::vector<uint32_t>&before = g_read[0], &hit = g_read[1], &after = g_read[2];
    EXPECT_TRUE(whole::g_seen.attacked) << "the beast played its attack";
    EXPECT_GT(Changed(before, hit, whole::g_seen.unit_at, 40), 200)
        << "the unit recoils at " << whole::g_seen.unit_at.x << "," << whole::g_seen.unit_at.y;
    EXPECT_TRUE(whole::g_seen.fell) << "the beaten beast played its death";
    EXPECT_GT(Changed(before, after, whole::g_seen.small_at, 30), 200)
        << "the beaten beast is gone from " << whole::g_seen.small_at.x << "," << whole::g_seen.small_at.y;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
}

// ---- the act presentations of the state orders: falling in, a throw, a scatter and a death ----

namespace entries {

constexpr stratum::grid_point kBeast{1, 7}, kItem{2, 7}, kLanding{6, 7}, kFallIn{8, 6}, kOrigin{4, 5},
    kScatter[2] = {{3, 6}, {6, 5}};

// The battle's side of a unit entering: unit 5 of race 2 on the cell it is placed on.
class entering_link_t : public Interface::battle_link_t {
  public:
    Interface::unit_stand_t unit_stand(const std::shared_ptr<void>&) override {
        return {5, stratum::cell_rect(cell), 4};
    }
    void run_placed(const std::shared_ptr<void>&, stratum::grid_point placed, int32_t,
                    const std::function<void()>& entry) override {
        cell = placed;
        entry();
    }
    driver::node_ptr enter_unit_actor(const Interface::interface_t& iface, const driver::node_ptr& node,
                                      const std::shared_ptr<void>&) override {
        node->push(
            std::make_shared<Interface::callback_t>(iface.implement, [at = cell] { Enter(5, 2, at, 4); }));
        return node;
    }
    stratum::grid_point cell{};
};

std::shared_ptr<void> g_battle_unit = std::make_shared<int>(0);
// What a run saw; each run starts from a new record.
struct seen_t {
    int start = 0, flying = 0, landed = 0, dying = 0, gone = 0;
    float fall_top = 0.0f, item_top = 0.0f;
    bool item_landed = false, scattered = false, fell_in = false;
    POINT item_at{}, landing_at{}, fall_at{}, beast_at{}, scatter_at[2]{};
};
seen_t g_seen;

void AfterDraw(void*) {
    act_scene_t* scene = Scene();
    if (!scene || !scene->loaded)
        return;
    const int f = scene->frames;
    if (f == 6) {
        Interface::set_battle_link(std::make_shared<entering_link_t>());
        scene->loaded = Enter(1, 1, kBeast, 2) && Enter(7, 5, kItem, 2) && Enter(8, 4, kOrigin, 0) &&
                        Enter(9, 4, kOrigin, 4);
    }
    if (f == 20) {
        g_seen.landing_at = AboveCell(kLanding, 2.0f);
        g_seen.fall_at = AboveCell(kFallIn, 8.0f);
        for (int i = 0; i < 2; ++i)
            g_seen.scatter_at[i] = AboveCell(kScatter[i], 1.5f);
        Shoot();
        std::shared_ptr<battle::act::action_t> action = BeastAction(kBeast);
        auto thrown = std::make_shared<battle::act::throw_info_t>();
        thrown->thrown = 7;
        thrown->distance = 4.0f;
        thrown->start_x = kItem.x, thrown->start_y = kItem.y;
        thrown->end_x = thrown->landing_x = kLanding.x;
        thrown->end_y = thrown->landing_y = kLanding.y;
        thrown->arc_height = 6.0f;
        thrown->flight_factor = 0.5f;
        thrown->flight_ratio = 1.0;
        action->throw_info = thrown;
        auto scatter = std::make_shared<battle::act::scatter_list_t>();
        scatter->origin_x = float(kOrigin.x);
        scatter->origin_y = float(kOrigin.y);
        for (int i = 0; i < 2; ++i) {
            battle::act::scatter_list_t::entry_t e;
            e.unit = 8 + i;
            e.target = kScatter[i];
            scatter->entries.push_back(e);
        }
        action->scatter_list = scatter;
        auto fall = std::make_unique<battle::act::add_actor_t>();
        fall->placement = {g_battle_unit, kFallIn, 4};
        fall->unit = 5;
        fall->hp = fall->max_hp = 20.0;
        fall->kind = 1;
        action->suborders.push_back(std::move(fall));
        Play(action);
        g_seen.start = f;
    }
    if (g_seen.start == 0)
        return;
    g_seen.fall_top = std::max(g_seen.fall_top, Height(5));
    g_seen.item_top = std::max(g_seen.item_top, Height(7));
    // The item high in its flight.
    if (g_seen.flying == 0 && Height(7) > 4.0f) {
        g_seen.flying = f;
        g_seen.item_at = Project(Actor(7)->puppet->impl->world_position);
        Shoot();
    }
    if (g_seen.flying != 0 && g_seen.landed == 0 && f > g_seen.start + 30 && Idle()) {
        g_seen.landed = f;
        g_seen.item_landed = StandsOn(7, kLanding);
        g_seen.scattered = StandsOn(8, kScatter[0]) && StandsOn(9, kScatter[1]);
        g_seen.fell_in = StandsOn(5, kFallIn) && Height(5) < 0.5f;
        g_seen.beast_at = Project(Actor(1)->puppet->impl->world_position + D3DXVECTOR3(0, 6, 0));
        Shoot();
        auto death = std::make_shared<battle::act::dead_to_hide_t>();
        death->target = 1;
        death->row_id = 1;
        death->area = stratum::cell_rect(kBeast);
        death->no_event = true;
        Play(death);
        g_seen.dying = f;
    }
    if (g_seen.dying != 0 && g_seen.gone == 0 && !Actor(1) && Idle())
        g_seen.gone = f;
    if (g_seen.gone != 0 && f == g_seen.gone + 2)
        Shoot();
    if (f > g_seen.start + 1200)
        scene->loaded = false; // something never ended
}

} // namespace entries

TEST(DemoActs, AnActorFallsInAnItemFliesObjectsScatterAndADeathFellsTheBeast) {
    entries::g_seen = {};
    bool failed = false;
    const std::string log = RunStage("entries", 4, entries::AfterDraw, failed);
    ASSERT_FALSE(failed) << "the demo field or the actors did not load, or a presentation never ended\n"
                         << log;
    ASSERT_EQ(g_read.size(), 4u);
    for (const std::vector<uint32_t>& shot : g_read)
        ASSERT_FALSE(shot.empty());
    const std::vector<uint32_t>&before = g_read[0], &flying = g_read[1], &landed = g_read[2],
          &dead = g_read[3];
    // The unit falls in from ten units up and stands on its cell.
    EXPECT_GT(entries::g_seen.fall_top, 5.0f);
    EXPECT_TRUE(entries::g_seen.fell_in);
    EXPECT_GT(Changed(before, landed, entries::g_seen.fall_at, 30), 100)
        << "the fallen-in unit at " << entries::g_seen.fall_at.x << "," << entries::g_seen.fall_at.y;
    // The item arcs high and lands four cells on.
    EXPECT_GT(entries::g_seen.item_top, 4.0f);
    EXPECT_GT(Changed(before, flying, entries::g_seen.item_at, 20), 60)
        << "the item in the air at " << entries::g_seen.item_at.x << "," << entries::g_seen.item_at.y;
    EXPECT_TRUE(entries::g_seen.item_landed);
    EXPECT_GT(Changed(before, landed, entries::g_seen.landing_at, 20), 60) << "the item where it landed";
    // The objects scatter from their cell onto two others.
    EXPECT_TRUE(entries::g_seen.scattered);
    for (const POINT& at : entries::g_seen.scatter_at)
        EXPECT_GT(Changed(before, landed, at, 20), 40) << "a scattered object at " << at.x << "," << at.y;
    // The death order fells the beast: it plays its death and is gone.
    EXPECT_GT(Changed(landed, dead, entries::g_seen.beast_at, 40), 200)
        << "the beast is gone from " << entries::g_seen.beast_at.x << "," << entries::g_seen.beast_at.y;
    EXPECT_EQ(log.find("error:"), std::string::npos) << log;
}

} // namespace

} // namespace DemoActs_window_test
