// Actors on a stage core with recording puppet bodies: footprints and placement, the height fade, fixed
// facings, timed opacity, appearance changes, the model light hook, snapshots, hugs and take-along holders.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/hug_t.h"
#include "battle/interface/actor/take_along.h"
#include "battle/interface/puppet/implement_t.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/platform/FakeDevice.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace Actor_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;
using puppettest::RecordingHolder;
using puppettest::RecordingHolders;

// 1 a sprite; 2 fixed facing; 3 a standing motion, floating, radar kind 3, hover 0.9; 4 a model; 5 NaN sizes;
// 6 never in field time; 7 a hug spot of distance 2, height 1, roll 30 degrees.
const char kRows[] = R"([
    {"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "centre_height": 2, "depth": 0.5, "hover": 0.5,
     "width": 1, "height": 2, "hug_offset": [1, 0, "NaN", "NaN", 0]},
    {"race": 2, "kind": 83, "sprite_no": 2, "scale": 1.0, "width": 1, "height": 1, "flags": 8},
    {"race": 3, "kind": 83, "sprite_no": 3, "standing_motion": "wave", "scale": 2.0, "hover": 0.9, "width": 2,
     "height": 1, "flags": 20},
    {"race": 4, "kind": 77, "model_name": "beast", "scale": 1.0, "width": 1, "height": 1},
    {"race": 5, "kind": 83, "sprite_no": 5, "scale": 1.0, "width": "NaN", "height": "NaN"},
    {"race": 6, "kind": 83, "sprite_no": 6, "scale": 1.0, "width": 1, "height": 1, "flags": 128},
    {"race": 7, "kind": 83, "sprite_no": 7, "scale": 1.0, "width": 1, "height": 1, "hug_offset": [2, 1, 3, 4, 30]}
])";

class ActorTest : public ::testing::Test {
  protected:
    ActorTest() : stage(kRows, {{232, "0.3"}, {233, "0.3"}, {234, "0.5"}}) {}

    RecordingHolder& Body(const std::shared_ptr<actor_t>& actor) {
        return RecordingHolders::Of(*actor->puppet->impl);
    }
    static float Fade(const std::shared_ptr<actor_t>& actor) {
        actor->puppet->update_now(0.0);
        return actor->puppet->impl->fade;
    }

    testsupport::LogCapture log;
    RecordingHolders holders;
    battletest::ActorStage stage;
};

TEST_F(ActorTest, FootprintsCentreTheBodyAndThePuppetStandsThere) {
    const struct {
        int32_t size;
        D3DXVECTOR3 offset;
    } cases[] = {{1, {0, 0, 0}}, {2, {2.5f, 0, -2.5f}}, {3, {5, 0, -5}}};
    int32_t unit = 1;
    for (const auto& c : cases) {
        std::shared_ptr<actor_t> a = stage.Make(unit++, 1, {3, 4}, -1, c.size);
        ASSERT_TRUE(a);
        const D3DXVECTOR3 cell = stratum::grid_to_world({3.0f, 4.0f});
        EXPECT_EQ(a->offset, c.offset) << c.size;
        EXPECT_EQ(a->position(), cell);
        EXPECT_EQ(a->display_position(), cell + c.offset);
        EXPECT_EQ(a->puppet->impl->position, cell + c.offset);
    }
    // The body's look from its row: centre height by the unit scale, depth, marker and forward base.
    std::shared_ptr<actor_t> a = stage.Make(9, 1);
    EXPECT_EQ(a->puppet->impl->centre_offset, D3DXVECTOR3(0.0f, 2.0f, 0.5f));
    EXPECT_FLOAT_EQ(a->puppet->impl->sprite_marker, 0.01f);
    EXPECT_FLOAT_EQ(a->puppet->impl->forward_base, 0.5f);
    // An unset cell leaves the actor at the origin.
    std::shared_ptr<actor_t> nowhere = stage.Make(10, 1, stratum::unset_point);
    EXPECT_EQ(nowhere->position(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(nowhere->marker_state.point, stratum::unset_point);
    EXPECT_EQ(a->marker_state.point, (stratum::grid_point{2, 2}));
}

TEST_F(ActorTest, HeightsAboveTenFadeTheActorOut) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1);
    const D3DXVECTOR3 base = a->position();
    const struct {
        float height;
        bool factor;
        double value;
    } cases[] = {{10, false, 1.0}, {20, true, 0.5}, {30, true, 0.0}, {35, true, 0.0}, {5, false, 1.0}};
    for (const auto& c : cases) {
        a->set_position(base + D3DXVECTOR3(0, c.height, 0));
        EXPECT_EQ(bool(a->height_alpha), c.factor) << c.height;
        if (a->height_alpha) {
            EXPECT_DOUBLE_EQ(*a->height_alpha, c.value) << c.height;
        }
        EXPECT_FLOAT_EQ(Fade(a), float(c.value)) << c.height;
    }
    // The same position again changes nothing: the puppet keeps where something else put it.
    a->puppet->impl->position = D3DXVECTOR3(1, 2, 3);
    a->set_position(a->position());
    EXPECT_EQ(a->puppet->impl->position, D3DXVECTOR3(1, 2, 3));
}

TEST_F(ActorTest, FixedFacingsLieBetween210And330DegreesInTenDegreeSteps) {
    actor_t::seed_facing(0x1234567);
    std::set<int> seen;
    std::vector<float> first;
    for (int32_t unit = 1; unit <= 200; ++unit) {
        std::shared_ptr<actor_t> a = stage.Make(unit, 2);
        const double degrees = a->yaw * 180.0 / std::numbers::pi;
        ASSERT_GE(degrees, 209.99);
        ASSERT_LE(degrees, 330.01);
        const int step = int(std::lround(degrees));
        EXPECT_EQ(step % 10, 0) << degrees;
        seen.insert(step);
        EXPECT_FLOAT_EQ(a->puppet->impl->holder->target_facing, a->yaw) << "no direction: the yaw alone";
        if (unit <= 5)
            first.push_back(a->yaw);
    }
    EXPECT_EQ(seen.size(), 13u);
    // The seed fixes the draws; a direction turns on top of the yaw.
    actor_t::seed_facing(0x1234567);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(stage.Make(300 + int32_t(i), 2)->yaw, first[i]);
    std::shared_ptr<actor_t> east = stage.Make(400, 2, {2, 2}, 2);
    EXPECT_FLOAT_EQ(east->puppet->impl->holder->target_facing, east->yaw + 6.2831855f * 0.25f);
    EXPECT_FLOAT_EQ(stage.Make(401, 1, {2, 2}, 2)->puppet->impl->holder->target_facing, 6.2831855f * 0.25f);
    EXPECT_FLOAT_EQ(east->facing.y, east->puppet->impl->holder->target_facing);
}

TEST_F(ActorTest, TimedOpacityFadesHoldsAndReturns) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1);
    const size_t owned = stage.core->owned->size();
    a->time_alpha(0.5, 2.0, 0.0, 1.0);
    EXPECT_FLOAT_EQ(Fade(a), 1.0f);
    const double expected[] = {0.5, 0.5, 0.5, 0.5, 0.625, 0.75, 0.875, 1.0};
    for (double e : expected) {
        stage.Step(0.25);
        EXPECT_FLOAT_EQ(Fade(a), float(e));
    }
    stage.Step(0.0);
    stage.Step(0.1, false);
    EXPECT_EQ(stage.core->owned->size(), owned + 1) << "still and non-live steps change nothing";
    stage.Step(0.25);
    EXPECT_EQ(stage.core->owned->size(), owned) << "the factor released, the timer gone";
    EXPECT_FLOAT_EQ(Fade(a), 1.0f);
    EXPECT_FALSE(a->puppet->impl->fade_sources) << "no fade source left";

    // Fading in to 0 over 1 s and out over 1 s of 4.
    a->time_alpha(0.0, 4.0, 1.0, 1.0);
    stage.Step(0.5);
    EXPECT_FLOAT_EQ(Fade(a), 0.5f);
}

TEST_F(ActorTest, ScalingMovesTheBaseScaleAndFactorsMultiplyIn) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1);
    std::shared_ptr<float> twice = a->add_scale_factor(2.0f);
    EXPECT_FLOAT_EQ(a->puppet->impl->vertical_factor, 2.0f);
    a->scale(4.0f, 1.0); // from the current factor 2
    stage.Step(0.5);
    EXPECT_FLOAT_EQ(a->base_scale, 3.0f);
    EXPECT_FLOAT_EQ(a->puppet->impl->horizontal_factor, 6.0f);
    stage.Step(0.5);
    EXPECT_FLOAT_EQ(a->base_scale, 4.0f);
    twice.reset();
    a->refresh_scale();
    EXPECT_FLOAT_EQ(a->puppet->impl->vertical_factor, 4.0f);
    EXPECT_TRUE(a->scale_factors.empty());
}

TEST_F(ActorTest, StandingMotionsRequestByIdAndEnd) {
    RecordingHolders::Lengths() = {{"STAND", 1.0},  {"BASIC", 1.0},  {"WAVE", 1.0},
                                   {"FREEZE", 1.0}, {"HUNGRY", 1.0}, {"RUN", 1.0}};
    std::shared_ptr<actor_t> a = stage.Make(1, 3);
    stage.Step(0.01);
    EXPECT_NE(Body(a).Plays().find("WAVE"), std::string::npos) << "the row's standing motion, upper-cased";
    a->one_shot_motions.push_back(std::make_shared<int>(0));
    a->set_passive(2, true, false);
    stage.Step(0.01);
    EXPECT_NE(Body(a).Plays().find("HUNGRY"), std::string::npos);
    EXPECT_TRUE(a->one_shot_motions.empty());
    const std::weak_ptr<void> token = a->passives->at(2);
    a->set_passive(2, true, false);
    EXPECT_EQ(a->passives->at(2), token.lock()) << "kept";
    a->set_passive(2, true, true);
    EXPECT_TRUE(token.expired()) << "restarted";
    a->set_passive(2, false, false);
    EXPECT_EQ(a->passives->count(2), 0u);
    std::shared_ptr<actor_t> b = stage.Make(2, 1);
    b->set_passive(5, false, false); // no map yet
    EXPECT_FALSE(b->passives);
    RecordingHolders::Lengths().clear();
}

TEST_F(ActorTest, AppearanceChangesCarryTheBodyOverOrOnlyTheOpacity) {
    std::shared_ptr<actor_t> a = stage.Make(1, 1, {2, 2}, 2);
    a->marker_state.raw_kind = 4;
    puppet::implement_t* old = a->puppet->impl;
    old->holder->target_facing = 1.25f;
    old->forward_base = 0.7f;
    old->update_forward_offset();
    std::shared_ptr<double> faded = a->add_alpha_factor(0.5);
    auto colour =
        std::make_shared<const puppet::colour_source_t>(puppet::colour_source_t{1.0f, 0.5f, 0.5f, 1.0f});
    a->puppet->add_colour_sources({colour});
    auto token = std::make_shared<int>(0);
    a->take_along(token, true);
    const D3DXVECTOR3 where = old->position;

    a->change_appearance(3, 2.0f, 1.0f, 0);
    ASSERT_NE(a->puppet->impl, old);
    puppet::implement_t* now = a->puppet->impl;
    EXPECT_EQ(a->race, 3);
    EXPECT_FLOAT_EQ(a->relative_scale, 2.0f);
    EXPECT_EQ(now->position, where);
    EXPECT_FLOAT_EQ(now->holder->target_facing, 1.25f);
    EXPECT_FLOAT_EQ(now->forward_base, 0.7f) << "the old forward offset, not the new row's hover";
    EXPECT_FLOAT_EQ(Fade(a), 0.5f) << "the fade sources came along";
    EXPECT_EQ(now->colour, D3DCOLOR_ARGB(255, 255, 128, 128));
    EXPECT_TRUE(now->is_inverted()) << "the time stop came along";
    EXPECT_TRUE(a->is_passive_stopped());
    EXPECT_EQ(a->marker_state.kind, 4) << "kind 0 restores the raw kind";
    EXPECT_FLOAT_EQ(a->body_width(), 2.0f * 5.0f * 2.0f);

    // The same race and scale: only the opacity.
    a->change_appearance(3, 2.0f, 0.25f, 9);
    EXPECT_EQ(a->puppet->impl, now);
    ASSERT_TRUE(a->appearance_alpha);
    EXPECT_DOUBLE_EQ(*a->appearance_alpha, 0.25);
    EXPECT_EQ(a->marker_state.kind, 9);
    a->change_appearance(3, 2.0f, 1.0f, 0);
    EXPECT_FALSE(a->appearance_alpha);
    // A race without row changes nothing at all.
    a->change_appearance(42, 1.0f, 0.5f, 2);
    EXPECT_EQ(a->puppet->impl, now);
    EXPECT_EQ(a->marker_state.kind, 4);
}

TEST_F(ActorTest, TheLightHookPutsBackOnlyWhatItChanged) {
    testsupport::FakeDevice device;
    std::shared_ptr<actor_t> a = stage.Make(1, 4);
    EXPECT_TRUE(a->puppet->impl->render_callback) << "a model gets the hook";
    EXPECT_FALSE(stage.Make(2, 1)->puppet->impl->render_callback) << "a sprite does not";
    const struct {
        bool active, light_on;
        DWORD ambient;
        std::vector<std::string> changes; // Set calls, before then after
    } cases[] = {
        {true,
         true,
         0x10,
         {"LightEnable(3, 0)", "SetRenderState(139, 4282400832)", "SetRenderState(139, 16)",
          "LightEnable(3, 1)"}},
        {true, false, 0x10, {"SetRenderState(139, 4282400832)", "SetRenderState(139, 16)"}},
        {true, true, 0xFF404040, {"LightEnable(3, 0)", "LightEnable(3, 1)"}},
        {true, false, 0xFF404040, {}},
        {false, true, 0x10, {}},
    };
    for (const auto& c : cases) {
        device.lightEnabled[3] = c.light_on;
        device.renderStates[D3DRS_AMBIENT] = c.ambient;
        device.ClearCalls();
        a->switch_stage_light(&device, c.active, 3, 0xFF404040, true);
        a->switch_stage_light(&device, c.active, 3, 0xFF404040, false);
        std::vector<std::string> sets;
        for (const std::string& call : device.calls)
            if (call.rfind("Get", 0) != 0)
                sets.push_back(call);
        EXPECT_EQ(sets, c.changes) << c.active << c.light_on << c.ambient;
        EXPECT_EQ(device.lightEnabled[3], c.light_on);
        EXPECT_EQ(device.renderStates[D3DRS_AMBIENT], c.ambient);
    }
}

TEST_F(ActorTest, ADestroyedActorLeavesItsSnapshotOnce) {
    std::shared_ptr<actor_t> a = stage.Make(1, 3, {4, 4}, -1, 2);
    const D3DXVECTOR3 shown = a->display_position();
    const float width = a->body_width();
    stage.handle.implement->remove_actor(1);
    a.reset();
    residua_t& left = *stage.handle.implement->residua;
    ASSERT_EQ(left.count(1), 1u);
    EXPECT_EQ(left.at(1).display_position(), shown);
    EXPECT_FLOAT_EQ(left.at(1).body_width(), width);
    ASSERT_TRUE(left.at(1).row());
    EXPECT_EQ(left.at(1).row()->race(), 3);
    // A second actor of the unit leaves no second snapshot.
    stage.Make(1, 1, {9, 9});
    stage.handle.implement->remove_actor(1);
    EXPECT_EQ(left.at(1).display_position(), shown);
}

// ---- hugs ----

class HugTest : public ActorTest {
  protected:
    void SetUp() override {
        holder = stage.Make(1, 1, {2, 2});
        partner = stage.Make(2, 1, {6, 2});
    }
    D3DXVECTOR3 Placed() const { return partner->puppet->impl->position; }

    std::shared_ptr<actor_t> holder, partner;
};

TEST_F(HugTest, ThePartnerHopsInThreeUnitsHighAtTheMiddle) {
    partner->begin_hug(holder.get(), false);
    const D3DXVECTOR3 from = partner->puppet->impl->position;
    stage.Frame(0.075);
    EXPECT_EQ(Placed(), from) << "the first frame starts the hop";
    stage.Frame(0.075);
    const std::shared_ptr<actor_t::hug_t> hug = partner->hug.lock();
    ASSERT_TRUE(hug);
    const D3DXVECTOR3 spot = holder->position() + D3DXVECTOR3(0, 0, 5); // facing 0, distance 1 cell
    EXPECT_NEAR(Placed().y, 2.25f, 1e-5f);
    EXPECT_NEAR(Placed().x, from.x + (spot.x - from.x) * 0.25f, 1e-4f);
    stage.Frame(0.075);
    EXPECT_NEAR(Placed().y, 3.0f, 1e-5f);
    stage.Frame(0.15);
    stage.Frame(0.0);
    EXPECT_EQ(hug->state, actor_t::hug_t::holding);
    EXPECT_NEAR(Placed().x, spot.x, 1e-4f);
    EXPECT_NEAR(Placed().z, spot.z, 1e-4f);
    EXPECT_FLOAT_EQ(partner->puppet->impl->pivot_height, -0.5f) << "the configured pivot, negated";
    EXPECT_FLOAT_EQ(partner->puppet->impl->holder->target_facing, -std::numbers::pi_v<float>);
    // Held: its own moves leave the puppet at the spot; the radar follows the hug.
    EXPECT_TRUE(partner->is_hug_held());
    partner->set_position(partner->position() + D3DXVECTOR3(5, 0, 0));
    EXPECT_NEAR(Placed().x, spot.x, 1e-4f);
    ASSERT_FALSE(partner->radar_anchors.empty());
    EXPECT_EQ(*partner->radar_anchors.back().lock(), Placed());
}

TEST_F(HugTest, TheSpotFollowsTheHoldersScaleAndFacing) {
    RecordingHolder& body = Body(holder);
    const struct {
        float facing;
        float scale;
        float partner_facing;
        float distance;
    } cases[] = {
        {0.0f, 1.0f, -std::numbers::pi_v<float>, 5.0f},
        {-0.5f, 1.0f, std::numbers::pi_v<float> - 0.5f, 5.0f},
        {0.0f, 2.0f, -std::numbers::pi_v<float>, 5.0f * std::numbers::sqrt2_v<float>},
    };
    partner->attach_hug(holder.get());
    std::shared_ptr<float> factor;
    for (const auto& c : cases) {
        body.target_facing = c.facing;
        factor = holder->add_scale_factor(c.scale);
        stage.Frame(0.0); // the holder's puppet takes the scale
        stage.Frame(0.0);
        const D3DXVECTOR3 d = Placed() - holder->display_position();
        EXPECT_NEAR(std::hypot(d.x, d.z), c.distance, 1e-4f) << c.facing << " " << c.scale;
        EXPECT_NEAR(std::atan2(d.x, d.z), c.facing, 1e-5f);
        EXPECT_NEAR(partner->puppet->impl->holder->target_facing, c.partner_facing, 1e-6f);
    }
}

TEST_F(HugTest, BeginningAgainKeepsOrReplacesTheHug) {
    partner->begin_hug(holder.get(), false);
    std::shared_ptr<actor_t::hug_t> first = partner->hug.lock();
    stage.Frame(0.1);
    partner->begin_hug(holder.get(), true);
    EXPECT_EQ(partner->hug.lock(), first) << "the same holder keeps the first hug";
    EXPECT_EQ(first->state, actor_t::hug_t::hopping_in);
    std::shared_ptr<actor_t> other = stage.Make(3, 1, {9, 9});
    partner->begin_hug(other.get(), true);
    EXPECT_EQ(first->state, actor_t::hug_t::done) << "ended at once";
    EXPECT_NE(partner->hug.lock(), first);
    stage.Frame(0.0);
    EXPECT_EQ(partner->hug.lock()->state, actor_t::hug_t::holding)
        << "an instant hug holds from its first frame";
}

TEST_F(HugTest, EndingHopsHomeAndTheHugLeaves) {
    RecordingHolders::Lengths() = {{"STAND", 1.0}, {"BASIC", 1.0}, {"HUG", 1.0}, {"HUG_OFF", 0.5}};
    std::shared_ptr<actor_t> p = stage.Make(4, 1, {6, 2}), spot = stage.Make(5, 7, {2, 6});
    p->attach_hug(spot.get()); // the holder's row gives the spot and its roll
    stage.Frame(0.0);
    EXPECT_NE(Body(p).Plays().find("HUG"), std::string::npos);
    EXPECT_FLOAT_EQ(p->puppet->impl->tilt, -30.0f * 0.017453292f);
    std::shared_ptr<actor_t::hug_t> hug = p->hug.lock();
    const size_t owned = stage.core->owned->size();
    hug->end(false);
    EXPECT_NE(Body(p).Plays().find("HUG_OFF"), std::string::npos) << Body(p).Plays();
    EXPECT_FALSE(hug->hug_request);
    stage.Frame(0.15);
    stage.Frame(0.15);
    EXPECT_NEAR(p->puppet->impl->tilt, -30.0f * 0.017453292f * 0.5f, 1e-6f);
    stage.Frame(0.15);
    EXPECT_EQ(hug->state, actor_t::hug_t::done);
    hug.reset();
    stage.Frame(0.0);
    EXPECT_TRUE(p->hug.expired());
    EXPECT_EQ(stage.core->owned->size(), owned - 1);
    EXPECT_EQ(p->puppet->impl->position, p->display_position());
    EXPECT_TRUE(p->radar_anchors.empty() || p->radar_anchors.back().expired());
    RecordingHolders::Lengths().clear();
}

TEST_F(HugTest, AHugWhosePartnerGoesStillEnds) {
    partner->begin_hug(holder.get(), false);
    std::weak_ptr<actor_t::hug_t> hug = partner->hug;
    stage.Frame(0.1);
    partner.reset(); // its destruction ends the hug the normal way
    stage.handle.implement->remove_actor(2);
    for (int i = 0; i < 5; ++i)
        stage.Frame(0.1);
    EXPECT_TRUE(hug.expired());
    holder.reset();
}

// ---- take-along holders ----

TEST_F(ActorTest, TakeAlongTokensStackTheNewestOnTop) {
    RecordingHolders::Lengths() = {{"STAND", 1.0}, {"BASIC", 1.0}, {"FREEZE", 1.0}};
    std::shared_ptr<actor_t> a = stage.Make(1, 1);
    a->take_along(nullptr, true); // nothing
    EXPECT_TRUE(a->invert_holder.expired());
    auto older = std::make_shared<int>(0), newer = std::make_shared<int>(1);
    a->take_along(older, true);
    stage.Step(0.01);
    EXPECT_NE(Body(a).Plays().find("FREEZE"), std::string::npos);
    EXPECT_TRUE(a->puppet->impl->is_inverted());
    EXPECT_TRUE(a->is_passive_stopped());
    a->take_along(newer, false);
    EXPECT_FALSE(a->puppet->impl->is_inverted()) << "the newer token draws normally";
    EXPECT_FALSE(a->is_passive_stopped());
    older.reset();
    stage.Step(0.01);
    ASSERT_FALSE(a->invert_holder.expired());
    EXPECT_EQ(a->invert_holder.lock()->entries.size(), 2u) << "kept below a live newer entry";
    EXPECT_TRUE(a->stop_holder.expired()) << "its one entry expired: the freeze ends";
    newer.reset();
    stage.Step(0.01);
    EXPECT_TRUE(a->invert_holder.expired()) << "the driver let go of the emptied holder";
    EXPECT_TRUE(a->stop_holder.expired());
    EXPECT_FALSE(a->is_passive_stopped());
    EXPECT_FALSE(a->puppet->impl->is_inverted());
    // A later token makes a new holder.
    auto again = std::make_shared<int>(2);
    a->take_along(again, true);
    EXPECT_TRUE(a->is_passive_stopped());
    RecordingHolders::Lengths().clear();
}

TEST_F(ActorTest, ActorsMadeDuringATimeStopTakeItAlongInFieldTime) {
    auto stop = std::make_shared<int>(0);
    stage.handle.implement->time_stop_holder = stop;
    EXPECT_TRUE(stage.Make(1, 1, {2, 2}, -1, 1, true)->is_passive_stopped());
    EXPECT_FALSE(stage.Make(2, 1, {2, 2}, -1, 1, false)->is_passive_stopped()) << "not a field-time unit";
    EXPECT_FALSE(stage.Make(3, 6, {2, 2}, -1, 1, true)->is_passive_stopped()) << "a row never in field time";
    stop.reset();
    EXPECT_FALSE(stage.Make(4, 1, {2, 2}, -1, 1, true)->is_passive_stopped());
}

} // namespace

} // namespace Actor_test
