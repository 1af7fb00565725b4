// The handle's one-shot commands on the battle as a whole, with a fake music layer: the music cue, the camera
// target and values, the time stop's shared token and inversion, fast-forward holds, the scope target,
// dropped commands and the one-second warm-up.
#include "app/Settings.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/auras.h"
#include "battle/interface/callbacks.h"
#include "battle/interface/interface_t.h"
#include "battle/state/dungeon_roles.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "scene/core.h"
#include "scene/graphic_records.h"
#include "scene/has_3d.h"
#include "script/LuaScript.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/effects/RecordingCatalog.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Callbacks_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const char kRows[] = R"([{"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 4}])";

struct FakeMusic : music_hooks_t {
    void fade_out() override { heard.push_back("fade"); }
    void stop() override { heard.push_back("stop"); }
    void play(int32_t number) override { heard.push_back("play " + std::to_string(number)); }
    std::vector<std::string> heard;
};

class CallbacksTest : public effecttest::EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        SetEffectCatalog(&catalog);
        stage = std::make_unique<battletest::ActorStage>(kRows);
        stratum::set_grid_size(10, 10);
        set_music_hooks_for_testing(music);
        aura_registry().clear();
        saved = g_settings;
    }
    void TearDown() override {
        g_settings = saved;
        Script::SetWord("MusicNo", 0);
        data::reset_game_state();
        set_music_hooks_for_testing(nullptr);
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
    core::view_t& View() { return *stage->layer.impl->view; }

    effecttest::RecordingCatalog catalog;
    puppettest::RecordingHolders holders;
    std::shared_ptr<FakeMusic> music = std::make_shared<FakeMusic>();
    std::unique_ptr<battletest::ActorStage> stage;
    GameSettings saved;
};

TEST_F(CallbacksTest, TheMusicCueFadesStopsOrPlaysTheDungeonsMusic) {
    struct cue_case_t {
        int32_t mode, playing, kept; // the music word and the dungeon's kept music before the cue
        std::vector<std::string> heard;
        int32_t kept_after;
    };
    const cue_case_t cases[] = {
        {0, 7, 0, {"fade"}, 7}, {0, 0, 5, {"fade"}, 5}, // silence keeps the music kept before
        {1, 7, 5, {"stop"}, 5}, {2, 0, 0, {"stop"}, 0}, {2, 0, 12, {"stop", "play 12"}, 12},
        {3, 7, 12, {}, 12},     {-1, 7, 0, {}, 0},
    };
    for (const cue_case_t& c : cases) {
        data::reset_game_state();
        music->heard.clear();
        Script::SetWord("MusicNo", c.playing);
        if (c.kept != 0)
            store_dungeon_music(c.kept);
        Run(H().music_cue(c.mode));
        EXPECT_EQ(music->heard, c.heard) << c.mode;
        EXPECT_EQ(dungeon_music(), c.kept_after) << c.mode;
    }
    data::reset_game_state();
    Run(H().music_cue(2));
    EXPECT_EQ(data::dungeon_if_present(), nullptr) << "without a game state nothing is read into being";
}

TEST_F(CallbacksTest, AfterATimeStopTheMusicComesBack) {
    data::reset_game_state();
    Script::SetWord("MusicNo", 9);
    Run(H().music_cue(0));
    Script::SetWord("MusicNo", 0); // the stop's own silence
    // The player's turns in the stop clear the passive-14 counter, a word of the same record.
    battle::logic::set_passive_14_counter(0);
    Run(H().music_cue(2));
    EXPECT_EQ(music->heard, (std::vector<std::string>{"fade", "stop", "play 9"}));
}

TEST_F(CallbacksTest, TheCameraTargetIgnoresNaNCoordinates) {
    Run(H().set_camera(1.0f, 2.0f, 3.0f, 0.5f));
    EXPECT_EQ(View().camera->x, 1.0f);
    EXPECT_EQ(View().camera->z, 3.0f);
    EXPECT_EQ(stage->layer.impl->target_lags, D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    for (const D3DXVECTOR3& p : {D3DXVECTOR3(kNaN, 0, 0), D3DXVECTOR3(0, kNaN, 0), D3DXVECTOR3(0, 0, kNaN)}) {
        Run(H().set_camera(p.x, p.y, p.z, 0.1f));
        EXPECT_EQ(View().camera->x, 1.0f);
        EXPECT_EQ(View().camera->y, 2.0f);
    }
    Run(H().set_camera(4.0f, 5.0f, 6.0f, kNaN));
    EXPECT_EQ(stage->layer.impl->target_lags, H().implement->default_lags) << "NaN: the default lags";
}

TEST_F(CallbacksTest, CameraValuesKeepTheirDefaultUntilOverridden) {
    const float yaw = View().camera->yaw, lag = View().working->camera_lags()[3];
    Run(H().set_camera_values(kNaN, kNaN, kNaN, 0.3f));
    EXPECT_EQ(View().camera->yaw, yaw);
    EXPECT_EQ(View().working->camera_lags()[3], lag) << "not even the lag moves";
    Run(H().set_camera_values(1.0f, kNaN, kNaN, 0.3f));
    EXPECT_EQ(View().camera->yaw, 1.0f);
    EXPECT_EQ(View().working->camera_lags()[3], 0.3f);
    EXPECT_TRUE(H().implement->camera_overridden[0]);
    Run(H().set_camera_values(kNaN, kNaN, kNaN, 0.2f));
    EXPECT_EQ(View().camera->yaw, graphic::default_camera()->yaw) << "back to the default";
    EXPECT_FALSE(H().implement->camera_overridden[0]);
    Run(H().set_lens_value(0.5f, kNaN));
    EXPECT_EQ(View().perspective->fov, 0.5f);
}

TEST_F(CallbacksTest, TimeStopsShareTheirTokenAndInversion) {
    std::shared_ptr<actor_t> field = stage->Make(1, 1, {2, 2}, -1, 1, true);
    std::shared_ptr<const void> first, second;
    Run(H().the_world([&first](std::shared_ptr<const void> h) { first = std::move(h); }));
    Run(H().the_world([&second](std::shared_ptr<const void> h) { second = std::move(h); }));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    const auto* a = static_cast<const time_stop_holder_t*>(first.get());
    const auto* b = static_cast<const time_stop_holder_t*>(second.get());
    EXPECT_EQ(a->token, b->token);
    EXPECT_EQ(a->inversion, b->inversion);
    EXPECT_EQ(H().implement->time_stop_holder.lock(), second) << "the newer holder is named";
    EXPECT_TRUE(field->is_passive_stopped()) << "field actors stand still";
    std::shared_ptr<actor_t> late = stage->Make(2, 1, {3, 2}, -1, 1, true);
    EXPECT_TRUE(late->is_passive_stopped()) << "an actor made during the stop joins it";
    first.reset();
    second.reset();
    field.reset();
    late.reset();
    H().implement->remove_actor(1);
    H().implement->remove_actor(2);
    stage->Step(0.1);

    std::weak_ptr<void> token = stage->layer.impl->time_stop_token;
    EXPECT_TRUE(token.expired() || stage->layer.impl->time_stop_token.expired());
    Run(H().the_world(nullptr));
    EXPECT_TRUE(stage->layer.impl->time_stop_token.expired()) << "nobody holds it: gone at once";
    EXPECT_TRUE(stage->layer.impl->invert_holder.expired());
    EXPECT_TRUE(H().implement->time_stop_holder.expired());
}

// Field models as plain numbers, with the stage hook each is given.
struct HookedModels : core::IFieldServices {
    void SetModelStageHook(CModel* model, core::model_stage_hook_t hook, void* user) override {
        hooked.push_back({model, hook, user});
    }
    struct hooked_t {
        CModel* model;
        core::model_stage_hook_t hook;
        void* user;
    };
    std::vector<hooked_t> hooked;
};

TEST_F(CallbacksTest, ATimeStopHooksTheFieldModelsWhichDrawInvertedWhileItLasts) {
    HookedModels fields;
    core::SetFieldServices(&fields);
    std::vector<CModel*>& models = stage->layer.impl->models;
    models = {reinterpret_cast<CModel*>(16), reinterpret_cast<CModel*>(32)};
    std::shared_ptr<const void> first, second;
    Run(H().the_world([&first](std::shared_ptr<const void> h) { first = std::move(h); }));
    ASSERT_EQ(fields.hooked.size(), 2u);
    EXPECT_EQ(fields.hooked[1].model, models[1]);
    Run(H().the_world([&second](std::shared_ptr<const void> h) { second = std::move(h); }));
    EXPECT_EQ(fields.hooked.size(), 2u) << "a stop that shares the inversion hooks nothing again";

    const HookedModels::hooked_t hook = fields.hooked[0];
    const auto* inversion = static_cast<const core::invert_holder_t*>(
        static_cast<const time_stop_holder_t*>(first.get())->inversion.get());
    struct stage_case_t {
        int phase, stage;
        bool inverted;
    };
    // Before a draw at the inverting stages the scope starts; after the draw, or at other stages, it ends.
    const stage_case_t cases[] = {{1, 1, true},  {0, 1, false},  {1, 9, true},  {1, 4, false},
                                  {1, 11, true}, {0, 11, false}, {1, 12, false}};
    for (const stage_case_t& c : cases) {
        EXPECT_EQ(hook.hook(hook.model, c.phase, c.stage, 0, ~0u, nullptr, hook.user), 0) << "never skips";
        EXPECT_EQ(inversion->running, c.inverted) << c.phase << " " << c.stage;
    }
    hook.hook(hook.model, 1, 2, 0, ~0u, nullptr, hook.user);
    EXPECT_TRUE(inversion->running);
    hook.hook(hook.model, 0, 2, 0, ~0u, nullptr, hook.user);

    first.reset();
    second.reset();
    EXPECT_TRUE(stage->layer.impl->invert_holder.expired()) << "the stop is over";
    hook.hook(hook.model, 1, 2, 0, ~0u, nullptr, hook.user); // the models draw plainly again
    Run(H().the_world(nullptr));
    EXPECT_EQ(fields.hooked.size(), 4u) << "a new inversion hooks the models again";
    models.clear();
    core::SetFieldServices(nullptr);
}

TEST_F(CallbacksTest, FastForwardHoldsFollowTheSkipSetting) {
    auto state = core::core_t::state_maker_t::get_or_create();
    auto token = std::make_shared<int>(0);
    g_settings.btlSkipEnable = 1;
    Run(H().hold_boost(token));
    EXPECT_FALSE(state->boost_held()) << "skipping is on: no hold";
    Run(H().hold_boost_if(true, token));
    EXPECT_FALSE(state->boost_held());
    Run(H().hold_boost_if(false, token));
    EXPECT_TRUE(state->boost_held()) << "the conditional hold ignores the setting";
    token.reset();
    EXPECT_FALSE(state->boost_held());
    auto second = std::make_shared<int>(0);
    g_settings.btlSkipEnable = 0;
    Run(H().hold_boost(second));
    EXPECT_TRUE(state->boost_held());
}

TEST_F(CallbacksTest, TheScopeTargetStaysWithoutANewActorAndDroppedCommandsDoNothing) {
    std::shared_ptr<actor_t> a = stage->Make(1, 1);
    Run(H().set_scope_target(1));
    Run(H().set_scope_target(9));
    EXPECT_EQ(H().implement->scope_target.lock(), a);

    int called = 0;
    {
        driver::node_ptr dropped = H().invoke([&called] { ++called; });
    }
    {
        driver::node_ptr dropped = H().request_adv_command(
            "label", [&called] { ++called; }, nullptr);
    }
    EXPECT_EQ(called, 0);
    Run(H().invoke([&called] { ++called; }));
    EXPECT_EQ(called, 1);
    auto object = std::make_shared<int>(0);
    std::weak_ptr<int> watched = object;
    driver::node_ptr discard = H().discard_objects({std::move(object)});
    EXPECT_FALSE(watched.expired());
    Run(discard);
    EXPECT_TRUE(watched.expired());

    Run(H().shake(2.0f, 0.5));
    ASSERT_EQ(View().shakes.size(), 1u);
    EXPECT_EQ(View().shakes[0].value, 2.0f);
    Run(H().update_markers(0x24));
    EXPECT_EQ(H().implement->marker_mode, 0x24);
}

TEST_F(CallbacksTest, AFastForwardedSecondRunsThirtyPasses) {
    std::shared_ptr<actor_t> a = stage->Make(1, 1, {2, 2}, -1, 1, true);
    a->set_aura(stage->core.get(), {1, 1.0f, 1.0f}, true);
    auto* probe = new effecttest::Probe(nullptr, "field", 16, 1, 1, 0, 1);
    Run(H().fast_forward_second());
    EXPECT_EQ(probe->updates, 30);
    EXPECT_EQ(catalog.calls.size(), 8u) << catalog.Outline();
}

} // namespace

} // namespace Callbacks_test
