// The presentation's actor registry: making, caching, finding and removing actors, geometry that outlives
// them, unit sizes through the battle link, motion questions, preloads, the camera regard, and the commands
// and waiters on units' actors.
#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/puppet/implement_t.h"
#include "data/MasterTables.h"
#include "scene/driver.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Registry_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;
using puppettest::RecordingHolders;

const char kRows[] = R"([
    {"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 2},
    {"race": 2, "kind": 83, "sprite_no": 2, "scale": 1.0, "width": 2, "height": 0.5},
    {"race": 5, "kind": 83, "sprite_no": 5, "scale": 1.0, "width": "NaN", "height": "NaN"}
])";

class ActorRegistryTest : public ::testing::Test {
  protected:
    ActorRegistryTest() : stage(kRows, {{117, "1.25"}, {118, "1.5"}}) {}
    implement_t& Registry() { return *stage.handle.implement; }

    testsupport::LogCapture log;
    RecordingHolders holders;
    battletest::ActorStage stage;
};

TEST_F(ActorRegistryTest, OnlyUnitInitialisersOfKnownRacesMakeActors) {
    struct other_init_t : actor_init_t {};
    other_init_t other;
    unit_actor_init_t zero, unknown;
    unknown.unit = 5;
    unknown.race = 99;
    zero.race = 1;
    for (const actor_init_t* init :
         std::initializer_list<const actor_init_t*>{nullptr, &other, &zero, &unknown})
        EXPECT_FALSE(Registry().create_actor(init));
    EXPECT_EQ(Registry().actors_revision, 0);
    std::shared_ptr<actor_t> first = stage.Make(7, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(Registry().actors_revision, 1);
    // A second actor of the unit replaces the first in the map; the first lives where it is held.
    std::shared_ptr<actor_t> second = stage.Make(7, 2);
    EXPECT_EQ(Registry().actors_revision, 2);
    EXPECT_EQ(Registry().find_actor(7), second);
    EXPECT_EQ(first->race, 1);
    EXPECT_FALSE(Registry().find_actor(0));
}

TEST_F(ActorRegistryTest, AlternatingLookupsHitTheCache) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1), b = stage.Make(2, 1), c = stage.Make(3, 1);
    EXPECT_EQ(Registry().find_actor(1), a);
    EXPECT_EQ(Registry().find_actor(2), b);
    // From here the map is not asked: the two most recent units answer from the cache.
    Registry().actors.erase(1);
    Registry().actors.erase(2);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Registry().find_actor(1), a);
        EXPECT_EQ(Registry().actor_cache[0].unit, 1);
        EXPECT_EQ(Registry().find_actor(2), b);
        EXPECT_EQ(Registry().actor_cache[0].unit, 2);
    }
    EXPECT_EQ(Registry().find_actor(3), c);
    EXPECT_EQ(Registry().actor_cache[1].unit, 2) << "the most recent entry moves down";
    EXPECT_FALSE(Registry().find_actor(1)) << "dropped from the cache, gone from the map";
    EXPECT_EQ(Registry().actor_cache[0].unit, 3) << "a miss leaves the cache";
    // An entry whose actor died is passed over.
    c.reset();
    Registry().actors.erase(3);
    EXPECT_FALSE(Registry().find_actor(3));
}

TEST_F(ActorRegistryTest, ARemovedActorAnswersWhileItLivesThenItsSnapshotDoes) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {3, 3});
    std::shared_ptr<actor_t> held = Registry().find_actor(1); // as a running command holds it
    a.reset();
    Registry().remove_actor(1);
    EXPECT_FALSE(Registry().find_actor(1));
    EXPECT_EQ(Registry().actor_cache[0].unit, 0);
    EXPECT_EQ(Registry().find_informer(1), held.get());
    EXPECT_FLOAT_EQ(held->puppet->impl->fade, 1.0f);
    held->puppet->update_now(0.0);
    EXPECT_FLOAT_EQ(held->puppet->impl->fade, 0.0f) << "hidden for good";
    EXPECT_TRUE(std::isnan(Registry().actor_position(1).x));
    const D3DXVECTOR3 shown = held->display_position();
    held.reset();
    const action_informer_t* left = Registry().find_informer(1);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->display_position(), shown);
    EXPECT_FALSE(Registry().find_informer(2)) << "never had an actor";
    Registry().remove_actor(2); // without an actor: nothing to do
    Registry().remove_actor(0);
}

struct units_t : battle_link_t {
    std::optional<battle_unit_look_t> find_unit(int32_t unit) override {
        switch (unit) {
        case 50:
            return battle_unit_look_t{1, 0, 0};
        case 51:
            return battle_unit_look_t{1, 0x08, 0};
        case 52:
            return battle_unit_look_t{2, 0x04, 0x04};
        case 53:
            return battle_unit_look_t{5, 0, 0};
        case 54:
            return battle_unit_look_t{99, 0, 0};
        default:
            return std::nullopt;
        }
    }
};

TEST_F(ActorRegistryTest, UnitSizesComeFromActorsSnapshotsOrTheBattlesUnits) {
    set_battle_link(std::make_shared<units_t>());
    std::shared_ptr<actor_t> big = stage.Make(1, 2);
    std::shared_ptr<float> twice = big->add_scale_factor(2.0f);
    const struct {
        int32_t unit;
        unit_size_t size;
    } cases[] = {
        {1, {1.0f, 2 * 5 * 2.0f, 0.5f * 2.0f, true}}, // the actor: factors apply
        {50, {1.0f, 5.0f, 2.0f, true}},               // no actor: the row at factors 1
        {51, {1.25f, 5.0f, 2.0f, true}},              // first flag bits 2 or 3: entry 117
        {52, {1.5f, 10.0f, 0.5f, true}},              // second flag bit 2 wins: entry 118
        {53, {1.0f, 5.0f, 1.0f, true}},               // NaN sizes: one cell
        {54, {}},                                     // a race without row
        {55, {}},                                     // no such unit
    };
    for (const auto& c : cases) {
        const unit_size_t got = Registry().unit_size(c.unit);
        EXPECT_EQ(got.valid, c.size.valid) << c.unit;
        EXPECT_FLOAT_EQ(got.scale, c.size.scale) << c.unit;
        EXPECT_FLOAT_EQ(got.width, c.size.width) << c.unit;
        EXPECT_FLOAT_EQ(got.height, c.size.height) << c.unit;
    }
    set_battle_link(nullptr);
    EXPECT_FALSE(Registry().unit_size(50).valid) << "the default link has no units";
}

TEST_F(ActorRegistryTest, ExtentsAndMotionsOfAUnitsPuppet) {
    RecordingHolders::Lengths() = {{"STAND", 1.5}, {"BASIC", 2.0}, {"DAMAGE", 0.4}};
    stage.Make(1, 1);
    EXPECT_EQ(stage.handle.actor_extent(1, 0.5f), D3DXVECTOR2(5.0f, 2.5f));
    EXPECT_EQ(stage.handle.actor_extent(2, 0.5f), D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_DOUBLE_EQ(stage.handle.motion_length(1, "DAMAGE"), 0.4);
    EXPECT_DOUBLE_EQ(stage.handle.motion_length(1, 11), 0.4) << "motion id 11 names DAMAGE";
    EXPECT_DOUBLE_EQ(stage.handle.motion_info(1, "STAND").length, 1.5);
    EXPECT_DOUBLE_EQ(stage.handle.motion_length(2, "DAMAGE"), 0.0);
    EXPECT_DOUBLE_EQ(stage.handle.motion_info(2, "STAND").length, 0.0);
    EXPECT_DOUBLE_EQ(stage.handle.race_motion_info(2, "DAMAGE").length, 0.4) << "from the race's preload";
    EXPECT_DOUBLE_EQ(stage.handle.race_motion_info(99, "DAMAGE").length, 0.0);
    RecordingHolders::Lengths().clear();
}

TEST_F(ActorRegistryTest, PreloadsAreHiddenAndRetryUnknownRaces) {
    const size_t advancers = stage.core->advancers->size();
    std::shared_ptr<preload_t> one = Registry().preload_puppet(1);
    ASSERT_TRUE(one && one->puppet);
    EXPECT_EQ(Registry().preload_puppet(1), one);
    EXPECT_EQ(one->puppet->impl->position, D3DXVECTOR3(0.0f, -1000.0f, 0.0f));
    ASSERT_TRUE(one->alpha);
    EXPECT_DOUBLE_EQ(*one->alpha, 0.0);
    EXPECT_EQ(stage.core->advancers->size(), advancers) << "never advanced or drawn by the core";
    EXPECT_FALSE(Registry().preload_puppet(9));
    stage.files.set(u"btActor", testsupport::fld_from_json(battletest::kActorLayout,
                                                           R"([{"race": 9, "kind": 83, "scale": 1.0}])"));
    info::invalidate_master_table(u"btActor");
    EXPECT_TRUE(Registry().preload_puppet(9)) << "tried again";
    Registry().preload({9, 1, 42});
    EXPECT_EQ(Registry().puppet_cache->size(), 3u);
    std::vector<std::shared_ptr<void>> kept;
    implement_t::acquire_load_accelerator(kept);
    implement_t::acquire_load_accelerator(kept);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], kept[1]) << "one shared storage";
}

class CameraRegardTest : public ActorRegistryTest {
  protected:
    graphic::raw_camera_t& Seen() { return stage.layer.impl->view->working->camera(); }
    D3DXVECTOR3 Target() {
        const graphic::raw_camera_t& c = *stage.layer.impl->view->camera;
        return D3DXVECTOR3(c.x, c.y, c.z);
    }
    D3DXVECTOR3 Lags() {
        const float* l = stage.layer.impl->view->working->camera_lags();
        return D3DXVECTOR3(l[0], l[1], l[2]);
    }
    void Look(const D3DXVECTOR3& p) { Seen().x = p.x, Seen().y = p.y, Seen().z = p.z; }
};

TEST_F(CameraRegardTest, AnActorAtTheLookAtPointLocksTheCamera) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1);
    Look(a->display_position() + D3DXVECTOR3(0.0005f, 0, 0));
    Registry().regard_unit(1);
    EXPECT_EQ(Registry().follow_state, 1);
    EXPECT_TRUE(Registry().regard_idle());
    a->set_position(a->position() + D3DXVECTOR3(20, 0, 0));
    Registry().update_regard();
    EXPECT_EQ(Target(), a->display_position()) << "snapped, however far";
    EXPECT_EQ(Lags(), D3DXVECTOR3(0, 0, 0));
    // Regarding it again keeps the lock; a hold suspends the follow and undecides it.
    Registry().regard_unit(1);
    EXPECT_EQ(Registry().follow_state, 1);
    auto hold = std::make_shared<int>(0);
    Registry().regard_holds.push_back(hold);
    EXPECT_FALSE(Registry().regard_idle());
    Registry().update_regard();
    EXPECT_EQ(Registry().follow_state, 0);
    hold.reset();
    EXPECT_TRUE(Registry().regard_idle());
    Registry().regard_unit(99);
    EXPECT_FALSE(Registry().regard_idle()) << "no actor: no regard";
}

TEST_F(CameraRegardTest, AFarActorIsApproachedWithTheLayersLagsAndLedWhileItMoves) {
    stage.layer.impl->set_camera_target(0, 0, 0, D3DXVECTOR3(8, 8, 8));
    Registry().default_lags = D3DXVECTOR3(8, 8, 8);
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {4, 0});
    Look(a->display_position() + D3DXVECTOR3(30, 0, 0));
    Registry().regard_unit(1);
    EXPECT_EQ(Registry().follow_state, -1);
    Registry().update_regard();
    EXPECT_EQ(Target(), a->display_position());
    EXPECT_EQ(Lags(), D3DXVECTOR3(8, 8, 8)) << "far: the default lags";
    Look(a->display_position() + D3DXVECTOR3(0, 0, 1.25f));
    Registry().update_regard();
    EXPECT_EQ(Lags(), D3DXVECTOR3(4, 4, 4)) << "near: scaled by the root of distance over 5";
    Look(a->display_position() + D3DXVECTOR3(0, 0, 0.05f));
    Registry().update_regard();
    EXPECT_EQ(Lags(), D3DXVECTOR3(2, 2, 2)) << "at least a quarter";
    // A moving target is led by 2.5 units along its move; the lead ends with the move.
    auto move = std::make_shared<int>(0);
    a->move_tokens.push_back(move);
    const D3DXVECTOR3 before = a->display_position();
    a->set_position(a->position() + D3DXVECTOR3(10, 0, 0));
    Registry().update_regard();
    EXPECT_TRUE(Registry().follow_moving);
    EXPECT_NEAR(Target().x, a->display_position().x + 2.5f, 1e-5f);
    EXPECT_NEAR(Target().z, a->display_position().z, 1e-5f);
    (void)before;
    move.reset();
    Registry().update_regard();
    EXPECT_FALSE(Registry().follow_moving);
    EXPECT_EQ(Target(), a->display_position());
}

TEST_F(CameraRegardTest, TheScopeOffsetIsTheProjectedDistanceFromTheLookAtPoint) {
    core::view_snapshot_t saved = core::view_snapshot;
    core::view_snapshot.viewport = D3DVIEWPORT9{0, 0, 1280, 720, 0.0f, 1.0f};
    D3DXVECTOR3 eye(0, 50, -50), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&core::view_snapshot.view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&core::view_snapshot.projection, 0.785f, 16.0f / 9.0f, 1.0f, 1000.0f);
    EXPECT_EQ(Registry().regard_screen_offset(), D3DXVECTOR2(0, 0)) << "no scope target";
    std::shared_ptr<actor_t> a = stage.Make(1, 1);
    Registry().scope_target = a;
    Look(a->display_position());
    EXPECT_EQ(Registry().regard_screen_offset(), D3DXVECTOR2(0, 0)) << "on the look-at point";
    Look(a->display_position() + D3DXVECTOR3(-5, 0, 0));
    const D3DXVECTOR2 offset = Registry().regard_screen_offset();
    EXPECT_GT(offset.x, 10.0f) << "to the right of the look-at point";
    EXPECT_NEAR(offset.y, 0.0f, 1.0f);
    core::view_snapshot = saved;
}

// ---- commands on actors ----

// A command on one or several units that runs until told to stop.
struct busy_t : sustained_command_t, has_actor_t {
    busy_t(implement_t* i, int32_t unit) : sustained_command_t(i), has_actor_t(unit) {}
    void advance(const inputter::state_t&) override {}
};
struct busy_many_t : sustained_command_t, has_actors_t {
    busy_many_t(implement_t* i, std::vector<int32_t> units) : sustained_command_t(i), has_actors_t(units) {}
    void advance(const inputter::state_t&) override {}
};

TEST_F(ActorRegistryTest, WaitersSelectTheUnitsCommandsAndEveryOddWait) {
    auto odd = std::make_shared<int>(0);
    const driver::node_ptr nodes[] = {
        std::make_shared<busy_t>(&Registry(), 1),
        std::make_shared<busy_many_t>(&Registry(), std::vector<int32_t>{4, 3}),
        stage.handle.wait_odd(odd),
        stage.handle.wait_watch(odd),
    };
    const struct {
        std::vector<int32_t> units;
        std::vector<bool> selected;
    } cases[] = {
        {{1}, {true, false, true, false}},    {{3}, {false, true, true, false}},
        {{7}, {false, false, true, false}},   {{2, 4}, {false, true, true, false}},
        {{9, 1}, {true, false, true, false}},
    };
    for (const auto& c : cases)
        for (size_t i = 0; i < std::size(nodes); ++i) {
            const bool got =
                c.units.size() == 1 ? is_actor_t{c.units[0]}(*nodes[i]) : is_actors_t(c.units)(*nodes[i]);
            EXPECT_EQ(got, c.selected[i]) << "units " << c.units[0] << " node " << i;
            // The containers' kept walks offer a join over units only the nodes its keys name.
            driver::join_keys_t keys;
            actor_join_keys(*nodes[i], keys);
            const bool named = keys.always || std::any_of(c.units.begin(), c.units.end(), [&keys](int32_t u) {
                                   return std::find(keys.keys.begin(), keys.keys.end(), u) != keys.keys.end();
                               });
            EXPECT_EQ(named, c.selected[i]) << "keys of node " << i << " for units " << c.units[0];
        }
    nodes[2]->finish();
    EXPECT_FALSE(is_actor_t{7}(*nodes[2])) << "a finished odd wait holds nobody";
}

TEST_F(ActorRegistryTest, UnitWaitersWaitOnTheirContainer) {
    auto busy = std::make_shared<busy_t>(&Registry(), 1);
    auto odd = std::make_shared<int>(0);
    stage.handle.driver()->push(busy);
    stage.handle.driver2()->push(stage.handle.wait_odd(odd));
    // A waiter's end shows through a flag set after it (waiters are not held: chain ends count while alive).
    auto done = [this](const driver::node_ptr& waiter) {
        auto flag = std::make_shared<bool>(false);
        waiter->push(stage.handle.callback([flag] { *flag = true; }));
        return flag;
    };
    struct entry_t {
        int32_t unit;
        double x;
    } table[] = {{5, 0.0}, {1, 0.0}};
    const auto own = done(stage.handle.visit_actor_commands(1)),
               other = done(stage.handle.visit_actor_commands(2)),
               side = done(stage.handle.visit_actor_commands2(2)),
               strided = done(stage.handle.visit_units_commands(&table[0].unit, 2, sizeof(entry_t))),
               missed = done(stage.handle.visit_units_commands(std::vector<int32_t>{5, 6}));
    stage.Step();
    EXPECT_FALSE(*own);
    EXPECT_TRUE(*other);
    EXPECT_FALSE(*side) << "the odd wait on the second container holds every unit there";
    EXPECT_FALSE(*strided);
    EXPECT_TRUE(*missed);
    busy->finish();
    busy.reset();
    odd.reset();
    stage.Step();
    stage.Step();
    EXPECT_TRUE(*own);
    EXPECT_TRUE(*side);
    EXPECT_TRUE(*strided);
}

TEST_F(ActorRegistryTest, ActorCallbacksRunOnTheActorOrFinishWithout) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1);
    std::vector<int32_t> seen;
    driver::node_ptr with =
        stage.handle.actor_callback(1, [&](actor_t& actor) { seen.push_back(actor.unit); });
    driver::node_ptr without =
        stage.handle.actor_callback(2, [&](actor_t& actor) { seen.push_back(actor.unit); });
    stage.handle.driver()->push(with);
    stage.handle.driver()->push(without);
    stage.handle.driver()->push(stage.handle.actor_callback(1, nullptr));
    EXPECT_EQ(seen, std::vector<int32_t>{1});
    EXPECT_TRUE(with->finished && without->finished);
    auto object = std::make_shared<int>(3);
    std::weak_ptr<int> watched = object;
    stage.handle.driver()->push(make_actor_callback(&Registry(), 1, std::move(object)));
    stage.handle.driver()->push(make_actor_callback(&Registry(), 1, nullptr));
    ASSERT_EQ(a->held_objects.size(), 1u);
    a.reset();
    Registry().remove_actor(1);
    EXPECT_TRUE(watched.expired()) << "kept as long as the actor";
}

} // namespace

} // namespace Registry_test
