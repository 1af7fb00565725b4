// The act sequencer's presentation commands reach the handle: a unit's actor is placed, turned, animated,
// shown and handed objects, and the camera is aimed at cells, grid points and areas and shaken.
#include "app/Settings.h"
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/act/moves.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/fader.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "battle/interface/puppet/locater_t.h"
#include "data/MasterTables.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/effects/RecordingCatalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace commands_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ActCommands : public ::testing::Test {
  protected:
    ActCommands() {
        stratum::set_grid_size(10, 10);
        actor = stage.Make(1, 1, {2, 2}, 0);
    }
    ~ActCommands() override {
        actor.reset();
        stratum::clear_grid_size();
    }
    const Interface::interface_t& H() { return stage.handle; }
    void Run(const driver::node_ptr& command) {
        H().driver()->push(command);
        ASSERT_TRUE(command->finished);
    }
    const graphic::raw_camera_t& Camera() { return *stage.layer.impl->view->camera; }

    puppettest::RecordingHolders holders;
    battletest::ActorStage stage{R"([{"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1,
        "height": 4}])"};
    std::shared_ptr<Interface::actor_t> actor;
};

TEST_F(ActCommands, AnImmediateMovePutsTheActorOnItsCellFacingItsDirection) {
    play_orders(stage.handle, {std::make_shared<imm_move_t>(1, stratum::grid_point{4, 1}, 2)});
    stage.Step(0.1);
    const D3DXVECTOR3 cell = stratum::grid_to_world({4.0f, 1.0f});
    EXPECT_FLOAT_EQ(actor->position().x, cell.x);
    EXPECT_FLOAT_EQ(actor->position().z, cell.z);
    EXPECT_FLOAT_EQ(actor->facing.y, 3.1415927f / 2) << "direction 2";

    Run(cmd::place_actor_at(H(), 1, {6.0f, 3.0f}, 2.5f));
    const D3DXVECTOR3 point = stratum::grid_to_world({6.0f, 3.0f});
    EXPECT_FLOAT_EQ(actor->position().x, point.x);
    EXPECT_FLOAT_EQ(actor->position().y, 2.5f);
    Run(cmd::place_actor(H(), 1, {1, 1}));
    EXPECT_FLOAT_EQ(actor->position().x, stratum::grid_to_world({1.0f, 1.0f}).x);
}

TEST_F(ActCommands, MotionsShowsAndHandedObjectsStayWithTheActor) {
    puppettest::RecordingHolders::Of(*actor->puppet->impl).lengths["RUN"] = 0.5;
    auto owner = std::make_shared<int>(0);
    auto keep = std::make_shared<int>(1);
    Run(cmd::motion(H(), 1, 111, owner, keep, false));
    EXPECT_EQ(actor->one_shot_motions, std::vector<std::shared_ptr<void>>{keep});
    const auto current = actor->puppet->impl->current_passive.lock();
    ASSERT_TRUE(current);
    EXPECT_STREQ(current->name.c_str(), "RUN");
    EXPECT_EQ(current->priority, 111);

    auto once = std::make_shared<int>(2);
    Run(cmd::play_motion(H(), 1, "RUN", 0, false, kNaN, once));
    EXPECT_EQ(actor->one_shot_motions, std::vector<std::shared_ptr<void>>{once});
    auto by_id = std::make_shared<int>(3);
    Run(cmd::motion_by_id(H(), 1, 6, kNaN, by_id));
    EXPECT_EQ(actor->one_shot_motions, std::vector<std::shared_ptr<void>>{by_id});

    auto held = std::make_shared<int>(4);
    Run(cmd::make_actor_callback(H(), 1, held));
    EXPECT_EQ(actor->held_objects, std::vector<std::shared_ptr<void>>{held});

    auto hiding = std::make_shared<int>(5), showing = std::make_shared<int>(6);
    Run(H().hide(1, hiding, true, true, 0, 0.0));
    EXPECT_TRUE(H().has_active_modifier(1));
    Run(cmd::show_actor(H(), 1, showing));
    EXPECT_FALSE(H().has_active_modifier(1)) << "the show stands in front of the hide while its token lives";
    showing.reset();
    EXPECT_TRUE(H().has_active_modifier(1));

    Run(cmd::footer(H(), 1, u"Name"));
    EXPECT_TRUE(actor->footer);
    Run(cmd::scale_actor(H(), 1, 0.5f, 0.0));
    EXPECT_FLOAT_EQ(actor->base_scale, 0.5f);
}

TEST_F(ActCommands, TheCameraGoesToAreasPointsAndCellsAndShakes) {
    struct camera_case_t {
        const char* name;
        driver::node_ptr command;
        D3DXVECTOR3 expected;
    };
    const D3DXVECTOR3 area = stratum::rect_to_world({{4, 1}, {6, 3}});
    const D3DXVECTOR3 point = stratum::grid_to_world({3.5f, 2.0f});
    const D3DXVECTOR3 cell = stratum::grid_to_world({7.0f, 6.0f});
    const camera_case_t cases[] = {
        {"area", cmd::set_camera_cell(H(), 1, {{4, 1}, {6, 3}}, kNaN), area},
        {"raised area", cmd::set_camera_cell(H(), 1, {{4, 1}, {6, 3}}, 2.0), area + D3DXVECTOR3(0, 2, 0)},
        {"point", cmd::set_camera_at(H(), 1, {3.5f, 2.0f}, kNaN), D3DXVECTOR3(point.x, 0, point.z)},
        {"cell", cmd::set_camera_at_cell(H(), 1, {7, 6}, 3.0, 0.0), D3DXVECTOR3(cell.x, 3, cell.z)},
        {"unset cell", cmd::set_camera_at_cell(H(), 1, stratum::unset_point, 3.0, 0.0),
         D3DXVECTOR3(cell.x, 3, cell.z)},
        {"cell at no height", cmd::set_camera_at_cell(H(), 0, {7, 6}, kNaN, 0.0),
         D3DXVECTOR3(cell.x, 0, cell.z)},
    };
    for (const camera_case_t& c : cases) {
        Run(c.command);
        EXPECT_FLOAT_EQ(Camera().x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(Camera().y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(Camera().z, c.expected.z) << c.name;
    }
    EXPECT_EQ(stage.layer.impl->target_lags, D3DXVECTOR3(0, 0, 0)) << "the cell's own lag";

    Run(cmd::shake(H(), 1.5f, 0.4));
    ASSERT_EQ(stage.layer.impl->view->shakes.size(), 1u);
    EXPECT_EQ(stage.layer.impl->view->shakes[0].value, 1.5f);
    EXPECT_EQ(stage.layer.impl->view->shakes[0].duration, 0.4);

    const int32_t skip = g_settings.btlSkipEnable;
    g_settings.btlSkipEnable = 0;
    auto state = core::core_t::state_maker_t::get_or_create();
    auto token = std::make_shared<int>(0);
    Run(cmd::hold_boost(H(), token));
    EXPECT_TRUE(state->boost_held()) << "no fast-forward while the token lives";
    token.reset();
    EXPECT_FALSE(state->boost_held());
    g_settings.btlSkipEnable = skip;
}

// A point of a body that stands still at one place.
class StillLocater : public puppet::locater_t {
  public:
    const D3DXMATRIX* matrix() override { return nullptr; }
    const D3DXVECTOR3* position() override { return &at; }
    const D3DXVECTOR3* direction() override { return nullptr; }
    const D3DXVECTOR3* scale() override { return nullptr; }
    const D3DXQUATERNION* rotation() override { return nullptr; }
    const D3DXVECTOR3* translation() override { return nullptr; }
    bool decompose(D3DXVECTOR3*, D3DXQUATERNION*, D3DXVECTOR3*) override { return false; }
    std::unique_ptr<locater_t> clone() override { return std::make_unique<StillLocater>(*this); }
    D3DXVECTOR3 at{1.0f, 2.0f, 3.0f};
};

class ActEffectCommand : public effecttest::EffectTest {
  protected:
    // Points are pulled a little toward the camera; the lists lie cells apart.
    static void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, int32_t row) {
        EXPECT_NEAR(a.x, b.x, 1.0f) << row;
        EXPECT_NEAR(a.y, b.y, 1.0f) << row;
        EXPECT_NEAR(a.z, b.z, 1.0f) << row;
    }
    void SetUp() override {
        EffectTest::SetUp();
        SetEffectCatalog(&catalog);
        // The acting unit's type 7: a body three times the standard height.
        stage = std::make_unique<battletest::ActorStage>(
            R"([{"race": 7, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 3}])");
        stratum::set_grid_size(10, 10);
        // Row 1 aims at the first point list, row 2 at the second, row 3 at the cells, row 4 at the origin.
        stage->files.set(u"btEffect", battletest::BenchTable("effect", R"([
            {"id": 1, "effect": 101, "scale": 1}, {"id": 2, "effect": 101, "flags1": 32, "scale": 1},
            {"id": 3, "effect": 101, "flags1": 16, "scale": 1},
            {"id": 4, "effect": 101, "flags0": 16, "flags2": 16, "from_height": 1, "scale": 1}])"));
        info::invalidate_master_table(u"btEffect");
    }
    void TearDown() override {
        stage.reset();
        stratum::clear_grid_size();
        info::invalidate_master_table(u"btEffect");
        SetEffectCatalog(nullptr);
        EffectTest::TearDown();
    }

    effecttest::RecordingCatalog catalog;
    std::unique_ptr<battletest::ActorStage> stage;
};

TEST_F(ActEffectCommand, TheEffectRowRunsFromTheOriginToTheSourcesTargetsOrCells) {
    const effect_origin_t origin{{{2, 2}, {3, 3}}, 7, 0x0201};
    struct row_case_t {
        int32_t row;
        D3DXVECTOR3 target;
    };
    const row_case_t cases[] = {{1, stratum::grid_to_world({5.0f, 2.0f})},
                                {2, stratum::grid_to_world({7.0f, 7.0f})},
                                {3, stratum::grid_to_world({1.0f, 8.0f})}};
    for (const row_case_t& c : cases) {
        catalog.requests.clear();
        const driver::node_ptr command = cmd::effect_command(stage->handle, c.row, origin, 2, {{5.0f, 2.0f}},
                                                             {{7.0f, 7.0f}}, {{1, 8}}, nullptr);
        stage->handle.driver()->push(command);
        ASSERT_EQ(catalog.requests.size(), 1u) << c.row;
        // The request's target is the origin side, its position the target side.
        ExpectNear(catalog.requests[0].target, stratum::grid_to_world({2.0f, 2.0f}), c.row);
        ExpectNear(catalog.requests[0].position, c.target, c.row);
    }
    // The origin's unit type is the race whose height raises the origin point.
    catalog.requests.clear();
    stage->handle.driver()->push(cmd::effect_command(stage->handle, 4, origin, 2, {}, {}, {}, nullptr));
    ASSERT_EQ(catalog.requests.size(), 1u);
    EXPECT_NEAR(catalog.requests[0].target.y, 15.0f, 1.0f);

    // A locater holder: the origin-side point follows it.
    catalog.requests.clear();
    auto locater = std::make_shared<StillLocater>();
    stage->handle.driver()->push(cmd::effect_command(stage->handle, 1, origin, 2, {{5.0f, 2.0f}}, {}, {},
                                                     std::shared_ptr<puppet::locater_t>(locater)));
    ASSERT_EQ(catalog.requests.size(), 1u);
    ExpectNear(catalog.requests[0].target, locater->at, 1);
}

} // namespace

} // namespace commands_test
