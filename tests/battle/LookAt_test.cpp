// The scripts' camera looks: the target worked out for the living bosses (their cells' bounding sphere,
// offsets and height) or for the player, the look's light, the view angle widened on wide screens, the
// orbit's two forms and the long-move mark, the skip input, and _BTL_LookBoss's arguments.
#include "battle/api/BattleServices.h"
#include "battle/stratum/grid.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "scene/graphic_records.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <cmath>

namespace LookAt_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using look_request_t = system_t::look_request_t;

constexpr double kBase = 16.0 / 9.0;

class LookAt : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btUnit", "unit", R"([
            {"id": 10, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]},
            {"id": 50, "type": 12, "placement": 1, "stats": [20, 0, 6, 4]}])");
        UseGrid(40, 40);
        system_t& b = Battle();
        b.impl->view->camera = graphic::make_camera(0.25f, 0.75f, 80.0f, 0.0f, 0.0f, 0.0f);
    }
    // A boss (flag bit 9) on the rectangle from (x, z) of w × h cells with a life.
    std::shared_ptr<battletest::BenchUnit> Boss(int32_t x, int32_t z, int32_t w, int32_t h,
                                                double life = 50.0, uint32_t type = 0x300) {
        auto unit = AddUnit(50, x, z, type);
        unit->area = {{x, z}, {x + w, z + h}};
        unit->life_value = life;
        return unit;
    }
    static look_request_t Bosses() {
        look_request_t r;
        r.mode = 1;
        return r;
    }
};

void ExpectPoint(const D3DXVECTOR3& got, const D3DXVECTOR3& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

TEST_F(LookAt, TheBossesCentreIsTheMiddleOfTheirCellsRaisedByTheHeightInCells) {
    Boss(10, 20, 2, 2);
    look_request_t r = Bosses();
    r.height = 2.0;
    const system_t::look_plan_t plan = Battle().plan_look(r, kBase, false);
    ASSERT_TRUE(plan.aimed);
    ExpectPoint(plan.target, stratum::grid_to_world_raised({10.5f, 20.5f}, 10.0f));
    EXPECT_EQ(plan.follow, 0);

    // Offsets of 0 or NaN move nothing; others move the centre in cells; no height stands on the floor.
    struct offset_t {
        double x, z;
        float cx, cz;
    };
    for (const offset_t& o : {offset_t{0.0, NAN, 10.5f, 20.5f}, offset_t{2.0, -1.0, 12.5f, 19.5f}}) {
        r = Bosses();
        r.x = o.x;
        r.z = o.z;
        ExpectPoint(Battle().plan_look(r, kBase, false).target,
                    stratum::grid_to_world_raised(stratum::float_point{o.cx, o.cz}, 0.0f));
    }

    // A second boss moves the sphere's centre, the mean of the corner points; a dead boss and a plain enemy
    // count for nothing.
    Boss(14, 20, 1, 1);
    Boss(30, 30, 1, 1, 0.5);
    Boss(0, 0, 1, 1, 50.0, 0x100);
    ExpectPoint(Battle().plan_look(Bosses(), kBase, false).target, stratum::grid_to_world({12.25f, 20.25f}));
}

TEST_F(LookAt, NoLivingBossEndsTheLookAfterTheRegardAndTheLight) {
    Boss(3, 3, 1, 1, 0.9);
    look_request_t r = Bosses();
    r.light = 0.5;
    EXPECT_FALSE(Battle().plan_look(r, kBase, false).aimed);
    EXPECT_FALSE(Battle().look_at(r));
    EXPECT_TRUE(Battle().look_light) << "the light was issued before the target failed";
}

TEST_F(LookAt, ThePlayerLookReplacesTheGivenCoordinatesAndFollowsThePlayer) {
    system_t& b = Battle();
    look_request_t r;
    ExpectPoint(b.plan_look(r, kBase, false).target, {0.0f, 0.0f, 0.0f}); // no player
    auto player = AddPlayer(10, 6, 7);
    b.cached_player = player;
    r.x = 3.0;
    const system_t::look_plan_t plan = b.plan_look(r, kBase, false);
    const D3DXVECTOR3 at = stratum::rect_to_world(player->area);
    ExpectPoint(plan.target, {3.0f, at.y, at.z});
    EXPECT_EQ(plan.follow, player->id);
}

TEST_F(LookAt, TheLightIsAWhitePointLightReachingTheSquaredDistance) {
    look_request_t r;
    r.light = 0.75;
    r.distance = 12.0;
    D3DLIGHT9 l = Battle().plan_look(r, kBase, false).light;
    EXPECT_EQ(l.Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(l.Diffuse.r, 0.75f);
    EXPECT_FLOAT_EQ(l.Diffuse.b, 0.75f);
    EXPECT_FLOAT_EQ(l.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(l.Specular.r, 0.0f);
    EXPECT_TRUE(std::isnan(l.Position.x) && std::isnan(l.Position.z));
    EXPECT_FLOAT_EQ(l.Range, 144.0f);
    EXPECT_EQ(std::tuple(l.Attenuation0, l.Attenuation1, l.Attenuation2), std::tuple(0.0f, 1.0f, 0.0f));

    r.distance = NAN; // the camera's own distance
    EXPECT_FLOAT_EQ(Battle().plan_look(r, kBase, false).light.Range, 6400.0f);
    r.distance = 1e30; // capped at the square root of the largest float
    EXPECT_FLOAT_EQ(Battle().plan_look(r, kBase, false).light.Range, 1.8446743e19f * 1.8446743e19f);
    r.light = NAN;
    EXPECT_FALSE(Battle().plan_look(r, kBase, false).lit);
}

TEST_F(LookAt, TheViewAngleWidensOnlyOnScreensWiderThanTheBase) {
    EXPECT_NEAR(widened_view_angle(0.6, kBase * 256.0 / 81.0), 0.9, 1e-12);
    EXPECT_DOUBLE_EQ(widened_view_angle(0.6, kBase), 0.6);
    EXPECT_DOUBLE_EQ(widened_view_angle(0.6, 4.0 / 3.0), 0.6);
    EXPECT_GT(widened_view_angle(0.6, 21.0 / 9.0), 0.6);
    look_request_t r;
    r.view_angle = 0.6;
    const system_t::look_plan_t plan = Battle().plan_look(r, kBase * 256.0 / 81.0, false);
    EXPECT_TRUE(plan.has_view_angle);
    EXPECT_NEAR(plan.view_angle, 0.9f, 1e-6);
}

TEST_F(LookAt, TheOrbitTakesTheMissingValuesFromTheCameraAndALongMoveIsRemembered) {
    struct case_t {
        double time;
        bool skip;
        float planned_time;
        bool joint;
    } cases[] = {{1.0, false, 1.0f, false}, {1.5, false, 1.5f, true}, {1.5, true, 0.0f, false}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.time);
        look_request_t r;
        r.first_angle = 0.5;
        r.time = c.time;
        const system_t::look_plan_t plan = Battle().plan_look(r, kBase, c.skip);
        ASSERT_TRUE(plan.orbit);
        EXPECT_FLOAT_EQ(plan.time, c.planned_time);
        EXPECT_EQ(plan.joint_orbit, c.joint);
        EXPECT_EQ(std::tuple(plan.yaw, plan.pitch, plan.distance), std::tuple(0.5f, 0.75f, 80.0f));
    }
    look_request_t none;
    none.time = 2.0;
    EXPECT_FALSE(Battle().plan_look(none, kBase, false).orbit) << "all three NaN";

    // The long move marks the battle for the return to the player; a short one leaves the mark alone.
    system_t& b = Battle();
    look_request_t r;
    r.distance = 40.0;
    r.time = 1.0;
    EXPECT_TRUE(b.look_at(r));
    EXPECT_FALSE(b.look_moved);
    r.time = 3.0;
    EXPECT_TRUE(b.look_at(r));
    EXPECT_TRUE(b.look_moved);
}

TEST_F(LookAt, ALitLookKeepsOneLightTokenAcrossLooks) {
    system_t& b = Battle();
    look_request_t r;
    r.light = 1.0;
    EXPECT_TRUE(b.look_at(r));
    const std::shared_ptr<int32_t> first = b.look_light;
    ASSERT_TRUE(first);
    EXPECT_TRUE(b.look_at(r));
    EXPECT_EQ(b.look_light, first);
}

class LookBossScript : public LookAt {
  protected:
    void SetUp() override {
        LookAt::SetUp();
        battle.reset();
        Script::SetBattleDataBinder(&bind_battle_script);
        Start({});
    }
    void TearDown() override {
        release_battle_process();
        Script::SetBattleDataBinder(nullptr);
        LookAt::TearDown();
    }
};

TEST_F(LookBossScript, TheFunctionChecksItsArgumentsAndAnswersWhetherItLooked) {
    EXPECT_EQ(Eval("return _BTL_LookBoss(1, 0, 0, 0)"), "false") << "no battle";
    ASSERT_TRUE(create_battle(false, false));
    current_battle()->impl->view->camera = graphic::make_camera(0.25f, 0.75f, 80.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Eval("return _BTL_LookBoss(1, 0, 0, 0)"), "false") << "no boss";
    EXPECT_EQ(Eval("local n = 0/0 return _BTL_LookBoss(0, n, n, n, 30, n, 60, 45, n, 1.5)"), "true");
    EXPECT_TRUE(current_battle()->look_moved);
    EXPECT_FALSE(Run("_BTL_LookBoss(0, 0, 0)")) << "four numbers first";
    EXPECT_FALSE(Run("_BTL_LookBoss(0, 0, 'a', 0)"));
    EXPECT_FALSE(Run("_BTL_LookBoss(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)")) << "at most ten";
    EXPECT_TRUE(Run("_BTL_LookBoss(0, 0, 0, 0, nil, nil, 5)"));
}

} // namespace

} // namespace LookAt_test
