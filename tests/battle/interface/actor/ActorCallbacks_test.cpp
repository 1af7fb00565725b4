// The handle's one-shot commands on actors with the recording effect catalog, the camera at the origin
// looking down +z on a 10 x 10 grid (cell (5, y) lies on the screen's centre lines): chains over an erased
// actor, scaling, tokens, puppet parts, the visibility fader and the death fade, turning, placing, motions,
// warps and the vanishing puff.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/fader.h"
#include "battle/interface/actor/footer.h"
#include "battle/interface/actor/markers.h"
#include "battle/interface/actor/voices.h"
#include "battle/interface/actor/warp.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/attachments.h"
#include "battle/interface/puppet/implement_t.h"
#include "scene/driver.h"
#include "scene/has_3d.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/effects/RecordingCatalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ActorCallbacks_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char kRows[] = R"([
    {"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 4},
    {"race": 2, "kind": 77, "sprite_no": 1, "model_name": "BLADE", "scale": 1.0, "width": 1, "height": 4}
])";

struct HeardSounds : sound_services_t {
    void play_sound(const char16_t* name) override { played.emplace_back(name); }
    std::vector<std::u16string> played;
};

class ActorCallbacksTest : public effecttest::EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        SetEffectCatalog(&catalog);
        stage = std::make_unique<battletest::ActorStage>(kRows);
        stratum::set_grid_size(10, 10);
        core::update_view_snapshot();
        set_sound_services_for_testing(sounds);
    }
    void TearDown() override {
        set_sound_services_for_testing(nullptr);
        reset_footer_tokens();
        stage.reset();
        stratum::clear_grid_size();
        SetEffectCatalog(nullptr);
        EffectTest::TearDown();
    }
    const interface_t& H() { return stage->handle; }
    void Run(const driver::node_ptr& command) {
        H().driver()->push(command);
        ASSERT_TRUE(command->finished);
    }
    double Alpha(actor_t& a) { return a.fader && a.fader->alpha ? *a.fader->alpha : 1.0; }

    effecttest::RecordingCatalog catalog;
    puppettest::RecordingHolders holders;
    std::shared_ptr<HeardSounds> sounds = std::make_shared<HeardSounds>();
    std::unique_ptr<battletest::ActorStage> stage;
};

// ---- actor callbacks ----

TEST_F(ActorCallbacksTest, AChainOverAnErasedActorRunsOnInTheSameFrame) {
    std::shared_ptr<actor_t> a = stage->Make(1, 1);
    std::weak_ptr<actor_t> gone = a;
    a.reset();
    int touched = 0;
    driver::node_ptr first = H().erase_actor(1);
    driver::node_ptr second = H().actor_callback(1, [&touched](actor_t&) { ++touched; });
    driver::node_ptr third = H().footer(1, u"Name");
    first->push(second);
    second->push(third);
    H().driver()->push(first);
    EXPECT_TRUE(third->finished);
    EXPECT_EQ(touched, 0);
    EXPECT_EQ(H().implement->find_actor(1), nullptr);
}

TEST_F(ActorCallbacksTest, ScalingAtOnceSkipsTheCurrentFactorAndAnimatesOverTime) {
    std::shared_ptr<actor_t> a = stage->Make(1, 1);
    a->puppet->impl->vertical_factor = 0.7f; // what a refresh would overwrite
    Run(H().scale(1, 1.0f, 0.0));
    EXPECT_EQ(a->puppet->impl->vertical_factor, 0.7f) << "the same factor at once does nothing";
    Run(H().scale(1, 2.0f, 0.0));
    EXPECT_EQ(a->base_scale, 2.0f);
    EXPECT_EQ(a->puppet->impl->vertical_factor, 2.0f);
    Run(H().scale(1, 2.0f, 0.5));
    stage->Step(0.25);
    EXPECT_EQ(a->base_scale, 2.0f) << "an animated scale to the same factor";
    stage->Step(0.5);
    Run(H().scale(1, 3.0f, 0.5));
    stage->Step(0.25);
    EXPECT_FLOAT_EQ(a->base_scale, 2.5f) << "half way";
}

TEST_F(ActorCallbacksTest, TokensMarkersAndPartsDoNothingWhenTheirThingIsMissing) {
    unit_actor_init_t init;
    init.unit = 1;
    init.race = 1;
    init.cell = {3, 3};
    init.marker_kind = 13;
    std::shared_ptr<actor_t> a = H().implement->create_actor(&init);
    a->set_footer_hp(0, 5.0, 10.0);
    Run(H().register_token(std::weak_ptr<void>()));
    EXPECT_FALSE(a->footer->hp_suppressed) << "an expired token suppresses nothing";
    auto token = std::make_shared<int>(0);
    Run(H().register_token(token));
    EXPECT_TRUE(a->footer->hp_suppressed);

    Run(H().attach_token(1, token));
    Run(H().attach_token(1, std::weak_ptr<void>()));
    EXPECT_EQ(a->marker_state.radar_tokens.size(), 1u);
    Run(H().hide_marker(1, token));
    EXPECT_EQ(a->marker_state.hide_tokens.size(), 1u);

    a->puppet->impl->accessories =
        std::make_unique<std::vector<std::shared_ptr<puppet::implement_t::accessory_t>>>(3);
    (*a->puppet->impl->accessories)[2] =
        std::make_shared<puppet::implement_t::accessory_t>(2, u"OLD", nullptr);
    Run(H().replace_puppet_part(1, 2, 99));
    EXPECT_NE((*a->puppet->impl->accessories)[2], nullptr) << "no row: the part stays";
    Run(H().replace_puppet_part(1, 2, 2));
    EXPECT_EQ((*a->puppet->impl->accessories)[2], nullptr)
        << "a row whose slot has no locater takes the part off";

    H().implement->marker_mode = 0x10;
    Run(H().marker(std::make_shared<std::set<int32_t>>()));
    EXPECT_TRUE(a->marker_state.visible);
    Run(H().marker_blind(true));
    EXPECT_TRUE(marker_blind);
    Run(H().marker_blind(false));
}

// ---- the visibility fader ----

TEST_F(ActorCallbacksTest, HideRequestsFadeAtTheirTimings) {
    struct fade_case_t {
        const char* name;
        timing_t timing;
        double dt;
        double expected;
    };
    const fade_case_t cases[] = {
        {"half a second", timing_t::seconds(0.5), 0.25, 0.5},
        {"instant flag", timing_t::flag(true), 0.0, 0.0},
        {"instant seconds", timing_t::seconds(0.0), 0.0, 0.0},
        {"unset, priority -3", timing_t{}, 0.1, 0.6},
    };
    int32_t unit = 1;
    for (const fade_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<actor_t> a = stage->Make(unit, 1, {unit, 2});
        auto owner = std::make_shared<int>(0);
        Run(H().hide_actor(unit, owner, c.timing, timing_t{}, -3, 0.0));
        ASSERT_NE(a->fader, nullptr);
        if (c.dt > 0.0)
            stage->Step(c.dt);
        EXPECT_NEAR(Alpha(*a), c.expected, 1e-9);
        ++unit;
    }
    std::shared_ptr<actor_t> a = stage->Make(9, 1, {9, 2});
    auto owner = std::make_shared<int>(0);
    Run(H().hide_actor(9, owner, timing_t{}, timing_t{}, 5, 0.0));
    stage->Step(0.075);
    EXPECT_NEAR(Alpha(*a), 0.5, 1e-9) << "0.15 s per unit for a priority from 0 up";
}

TEST_F(ActorCallbacksTest, TheFrontRequestDecidesAndOwnersTakeTheirRequestsAlong) {
    std::shared_ptr<actor_t> a = stage->Make(1, 1);
    auto hider = std::make_shared<int>(0), shower = std::make_shared<int>(1);
    Run(H().hide(1, hider, true, false, 1, 0.0));
    EXPECT_EQ(Alpha(*a), 0.0);
    EXPECT_TRUE(H().has_active_modifier(1));
    Run(H().show(1, shower, false, false, 0));
    EXPECT_FALSE(H().has_active_modifier(1)) << "a show request in front";
    stage->Step(0.25);
    EXPECT_DOUBLE_EQ(Alpha(*a), 1.0) << "back in 0.15 s per unit";
    shower.reset();
    stage->Step(0.0);
    EXPECT_EQ(Alpha(*a), 0.0) << "the hide comes to the front again, instant";

    auto later = std::make_shared<int>(2);
    Run(H().hide(1, later, false, false, 1, 0.5));
    EXPECT_DOUBLE_EQ(a->fader->requests.front().target, 0.5) << "the newest of equal priorities in front";

    later.reset();
    hider.reset();
    std::weak_ptr<actor_t::fader_t> fader = a->fader;
    stage->Step(0.125);
    EXPECT_DOUBLE_EQ(Alpha(*a), 0.5) << "back at 0.25 s per unit without a return timing";
    stage->Step(0.125);
    stage->Step(0.01);
    EXPECT_EQ(a->fader, nullptr) << "the fader leaves once the actor is whole again";
    EXPECT_TRUE(fader.expired());

    struct target_case_t {
        double given, stored;
    };
    for (const target_case_t c :
         {target_case_t{1.7, 1.0}, target_case_t{kNaN, 0.0}, target_case_t{-2.0, 0.0}}) {
        auto owner = std::make_shared<int>(0);
        Run(H().hide(1, owner, false, false, 0, c.given));
        EXPECT_EQ(a->fader->requests.front().target, c.stored) << c.given;
    }
    Run(H().hide(1, std::weak_ptr<const void>(), true, true, -9, 0.0));
    EXPECT_NE(a->fader->requests.front().priority, -9) << "an expired owner adds nothing";
}

TEST_F(ActorCallbacksTest, TheDeathFadeErasesTheActor) {
    std::shared_ptr<actor_t> slow = stage->Make(1, 1), quick = stage->Make(2, 1, {4, 2});
    std::weak_ptr<actor_t> slow_gone = slow, quick_gone = quick;
    slow.reset();
    quick.reset();
    driver::node_ptr fading = H().dead(1, false), at_once = H().dead(2, true), missing = H().dead(7, true);
    H().driver2()->push(fading);
    H().driver2()->push(at_once);
    H().driver2()->push(missing);
    EXPECT_TRUE(missing->finished) << "no actor: finished at once";
    stage->Step(0.01);
    EXPECT_TRUE(at_once->finished);
    EXPECT_EQ(H().implement->find_actor(2), nullptr);
    stage->Step(0.24);
    EXPECT_FALSE(fading->finished);
    EXPECT_NE(H().implement->find_actor(1), nullptr);
    stage->Step(0.25);
    EXPECT_TRUE(fading->finished);
    EXPECT_EQ(H().implement->find_actor(1), nullptr);
}

// ---- placing, turning and motions ----

TEST_F(ActorCallbacksTest, TurningSetsTheYawAndLeansByTheScreenQuarter) {
    std::shared_ptr<actor_t> a = stage->Make(1, 1, {5, 2});
    puppet::holder_t& holder = *a->puppet->impl->holder;
    Run(H().turn(1, 2, false, true));
    EXPECT_FLOAT_EQ(a->facing.y, 3.14159265f / 2.0f);
    EXPECT_FLOAT_EQ(holder.target_facing, 3.14159265f / 2.0f + a->yaw);
    for (int32_t bad : {8, -1}) {
        Run(H().turn(1, bad, true, false));
        EXPECT_FLOAT_EQ(a->facing.y, 3.14159265f / 2.0f) << bad;
        EXPECT_FLOAT_EQ(a->facing.x, -0.017453292f) << "the centre lines count right and lower";
        EXPECT_FLOAT_EQ(holder.view_angle, -0.017453292f);
    }
    std::shared_ptr<actor_t> left = stage->Make(2, 1, {2, 2});
    Run(H().turn(2, 0, true, false));
    EXPECT_FLOAT_EQ(left->facing.x, 0.017453292f) << "left half, lower half";
}

TEST_F(ActorCallbacksTest, PlacingRoundsAndSkipsWhatIsNotSet) {
    std::shared_ptr<actor_t> a = stage->Make(1, 1, {2, 2});
    const D3DXVECTOR3 home = a->position();
    Run(H().place_actor(1, {int32_t(0x80000000), 4}));
    EXPECT_EQ(a->position(), home);
    EXPECT_EQ(a->marker_state.point, (stratum::grid_point{2, 2}));
    Run(H().place_actor_on(1, {4, 6}, NAN));
    EXPECT_EQ(a->position(), stratum::grid_to_world({4.0f, 6.0f}));
    struct round_case_t {
        float x;
        int32_t cell;
    };
    for (const round_case_t c : {round_case_t{-2.5f, -3}, round_case_t{2.5f, 3}, round_case_t{2.4f, 2}}) {
        Run(H().place_actor_at(1, {c.x, 1.0f}, 2.0f));
        EXPECT_EQ(a->marker_state.point.x, c.cell) << c.x;
        EXPECT_FLOAT_EQ(a->position().x, stratum::grid_to_world({c.x, 1.0f}).x);
        EXPECT_FLOAT_EQ(a->position().y, 2.0f);
    }
    Run(H().set_actor_height(1, NAN));
    EXPECT_FLOAT_EQ(a->position().y, 2.0f);
    Run(H().set_actor_height(1, 4.0f));
    EXPECT_FLOAT_EQ(a->position().y, 4.0f);
}

TEST_F(ActorCallbacksTest, MotionsQueueWhileTheirOwnerLivesAndReplaceTheOneShotHolders) {
    std::shared_ptr<actor_t> a = stage->Make(1, 1);
    puppettest::RecordingHolders::Of(*a->puppet->impl).lengths["RUN"] = 0.5; // the body can run
    auto first = std::make_shared<int>(1), second = std::make_shared<int>(2);
    Run(H().motion(1, 111, std::weak_ptr<const void>(), false, first));
    EXPECT_EQ(a->one_shot_motions, std::vector<std::shared_ptr<void>>{first})
        << "an expired owner still replaces";
    auto owner = std::make_shared<int>(0);
    const size_t kept = stage->core->owned->size();
    Run(H().motion(1, 111, owner, false, second));
    EXPECT_EQ(a->one_shot_motions, std::vector<std::shared_ptr<void>>{second});
    // The run queues above the puppet's permanent "STAND" and "BASIC" requests, at its id as priority.
    const std::deque<std::weak_ptr<puppet::implement_t::passive_t>>& queued = a->puppet->impl->passives;
    std::vector<std::pair<std::string, int32_t>> order;
    for (const auto& p : queued)
        if (auto live = p.lock())
            order.emplace_back(std::string(live->name.c_str()), live->priority);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int32_t>>{
                         {"RUN", 111}, {"STAND", INT32_MIN + 1}, {"BASIC", INT32_MIN}}));
    EXPECT_EQ(stage->core->owned->size(), kept + 1) << "a watcher keeps the request while the owner lives";
    owner.reset();
    stage->Step(0.1);
    EXPECT_EQ(stage->core->owned->size(), kept) << "and lets it go with its owner";
    Run(H().play_motion(1, 6, NAN, nullptr));
    EXPECT_TRUE(a->one_shot_motions.empty());
}

TEST_F(ActorCallbacksTest, WarpsWithoutRecordAndPuffsOfNoSize) {
    stage->Make(1, 1, {5, 2});
    driver::node_ptr nothing = H().warp(1, nullptr, nullptr);
    H().driver()->push(nothing);
    stage->Step(0.0);
    EXPECT_TRUE(nothing->finished) << "an empty record: a node that finishes at its first drive";
    Run(H().vanish_puff(1, 0));
    ASSERT_EQ(catalog.calls.size(), 8u) << catalog.Outline();
    const D3DXVECTOR3 at = stratum::grid_to_world({5.0f, 2.0f});
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(catalog.calls[i], "SpawnDustPuffs(P, 0)");
        const D3DXVECTOR3& p = catalog.requests[i].position;
        EXPECT_FLOAT_EQ(p.x, at.x);
        EXPECT_FLOAT_EQ(p.y, at.y);
        EXPECT_FLOAT_EQ(p.z, at.z - (i < 4 ? 3.3f : 6.65f));
        EXPECT_EQ(catalog.interfaceFlags[i], 1);
    }
    EXPECT_EQ(sounds->played, std::vector<std::u16string>{u"sc113"});
}

} // namespace

} // namespace ActorCallbacks_test
