// The puppet's frame on a recording body and the fake device: colour, brightness and fade sources, the
// invisible short-cut, substeps, the forward offset, the render parameter, the model render hook's lights
// and callbacks, copies, effect puppets and the handle's fade factors.
#include "battle/interface/puppet/effect_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/puppet_loader.h"

#include "qlib/FileName.h"
#include "tests/battle/interface/puppet/PuppetBody.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Puppet_test {

namespace {

using namespace quillon::puppet;
using puppettest::RecordingHolder;
using puppettest::RecordingHolders;

class PuppetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        files.set(u"btPuppet", testsupport::tagged_from_json(R"({"X": {"P": {"STAND": [[8, "STAND"]]}}})"));
        puppet = puppettest::MakeBodyOf('X', u"P");
    }
    RecordingHolder& Body() { return RecordingHolders::Of(*puppet); }
    static void Step(implement_t& p, double t, bool running = true) {
        quillon::inputter::state_t step;
        step.running = running;
        step.dt = t;
        step.running_dt = running ? t : 0.0;
        p.advance(step);
    }
    template <class T>
    static void Add(std::unique_ptr<std::vector<std::weak_ptr<const T>>>& list,
                    const std::shared_ptr<T>& value) {
        if (!list)
            list = std::make_unique<std::vector<std::weak_ptr<const T>>>();
        list->push_back(value);
    }

    spritetest::FakeDeviceWorld world;
    testsupport::FakeDataFiles files;
    testsupport::LogCapture log;
    RecordingHolders holders;
    std::shared_ptr<implement_t> puppet;
};

TEST_F(PuppetTest, SourcesMakeTheColourAndTheAlpha) {
    struct Case {
        const char* what;
        std::vector<colour_source_t> colours;
        float brightness;
        double fade;
        D3DCOLOR expected;
    } cases[] = {
        {"plain", {}, 1.0f, 1.0, 0xFFFFFFFF},
        {"fade 0.5: 255 x 0.5 + 0.5 truncated", {}, 1.0f, 0.5, 0x80FFFFFF},
        {"brightness 0 draws black", {}, 0.0f, 1.0, 0xFF000000},
        {"brightness 1.5 changes nothing", {}, 1.5f, 1.0, 0xFFFFFFFF},
        {"brightness 0.5", {}, 0.5f, 1.0, 0xFF808080},
        {"one colour source as it is", {{0.5f, 0.25f, 1.0f, 1.0f}}, 1.0f, 1.0, 0xFF8040FF},
        {"two sources: the smaller colours, the product of the alphas",
         {{1.0f, 0.5f, 1.0f, 1.0f}, {0.8f, 1.0f, 1.0f, 0.5f}},
         1.0f,
         1.0,
         D3DCOLOR_ARGB(128, 204, 128, 255)},
        {"components outside 0..1", {{2.0f, -1.0f, 1.0f, 1.0f}}, 1.0f, 1.0, 0xFFFF00FF},
    };
    for (const Case& c : cases) {
        puppet = puppettest::MakeBodyOf('X', u"P");
        std::vector<std::shared_ptr<colour_source_t>> colours;
        for (const colour_source_t& colour : c.colours) {
            colours.push_back(std::make_shared<colour_source_t>(colour));
            Add<colour_source_t>(puppet->colour_sources, colours.back());
        }
        auto brightness = std::make_shared<float>(c.brightness);
        Add<float>(puppet->brightness_sources, brightness);
        auto fade = std::make_shared<double>(c.fade);
        Add<double>(puppet->fade_sources, fade);
        puppet->prepare_body();
        EXPECT_EQ(Body().last_colour, c.expected) << c.what;
        EXPECT_EQ(puppet->alpha, int32_t(c.expected >> 24)) << c.what;
    }
    // Sources that expire drop out, and an emptied list brings back the plain colour.
    colour_source_t red{1.0f, 0.0f, 0.0f, 1.0f};
    auto tint = std::make_shared<colour_source_t>(red);
    Add<colour_source_t>(puppet->colour_sources, tint);
    puppet->prepare_body();
    EXPECT_EQ(puppet->colour, 0xFFFF0000);
    tint.reset();
    puppet->prepare_body();
    EXPECT_EQ(puppet->colour, 0xFFFFFFFF);
    EXPECT_FALSE(puppet->colour_sources);
}

TEST_F(PuppetTest, AnInvisiblePuppetStopsUpdatingItsBody) {
    auto fade = std::make_shared<double>(0.0);
    Add<double>(puppet->fade_sources, fade);
    puppet->visible = true;
    puppet->alpha = 255;
    puppet->prepare_body();
    EXPECT_EQ(Body().transforms, 1) << "one more update, with alpha 0";
    EXPECT_EQ(Body().last_colour >> 24, 0u);
    puppet->prepare_body();
    puppet->position.x = 5.0f;
    puppet->prepare_body();
    EXPECT_EQ(Body().transforms, 1);
    EXPECT_EQ(puppet->alpha, 0);
    quillon::render::param_t pass{};
    pass.pass = 1;
    puppet->render(pass);
    EXPECT_EQ(Body().log.back(), "render 1 alpha 0");
    *fade = 1.0;
    puppet->prepare_body();
    EXPECT_EQ(Body().transforms, 2);
    EXPECT_EQ(Body().last_position.x, 5.0f);
}

TEST_F(PuppetTest, SubstepsFollowTheBodysFrameRate) {
    struct Case {
        int32_t rate;
        double t;
        bool running;
        int turns;
    } cases[] = {{60, 0.05, true, 3},
                 {60, 0.01, true, 1},
                 {60, 1.0 / 60, true, 1},
                 {0, 0.05, true, 1},
                 {60, 0.05, false, 1}};
    for (const Case& c : cases) {
        Body().rate = c.rate;
        Body().turns = 0;
        Body().turned = 0;
        Step(*puppet, c.t, c.running);
        EXPECT_EQ(Body().turns, c.turns) << c.rate << " " << c.t;
        EXPECT_NEAR(Body().turned, c.running ? c.t : 0.0, 1e-12);
    }
}

TEST_F(PuppetTest, TheForwardOffset) {
    EXPECT_EQ(puppet->forward_offset, 1.0f) << "the base at the start";
    auto low = std::make_shared<float>(-2.0f), high = std::make_shared<float>(0.5f);
    auto none = std::make_shared<float>(std::nanf(""));
    Add<float>(puppet->forward_maximum_sources, low);
    Add<float>(puppet->forward_maximum_sources, high);
    Add<float>(puppet->forward_maximum_sources, none);
    puppet->update_forward_offset();
    EXPECT_EQ(puppet->forward_offset, 0.5f) << "the sources replace the base";
    high.reset();
    low.reset();
    puppet->update_forward_offset();
    EXPECT_EQ(puppet->forward_offset, 1.0f) << "only NaN left: the base";
    auto back = std::make_shared<float>(-3.0f);
    Add<float>(puppet->forward_sum_sources, back);
    puppet->update_forward_offset();
    EXPECT_EQ(puppet->forward_offset, 0.0f) << "clamped";
    back.reset();
    none.reset();
    puppet->set_forward_offset(2.0f, 0.5f);
    EXPECT_EQ(puppet->forward_offset, 2.0f);
    EXPECT_EQ(puppet->parameter_offset, 0.5f);
    puppet->set_forward_offset(std::nanf(""), std::nanf(""));
    EXPECT_EQ(puppet->parameter_offset, 0.0f);
    EXPECT_EQ(puppet->forward_base, 2.0f) << "NaN keeps the base";
    EXPECT_FALSE(puppet->forward_maximum_sources);
    EXPECT_FALSE(puppet->forward_sum_sources);
}

TEST_F(PuppetTest, ThePreparedPlaceAndTheRenderParameter) {
    // A camera on the -z side looking at the origin: pulling moves toward it.
    D3DApplication* app = D3DApplication::Get();
    const D3DXVECTOR3 eye(0, 0, -20), at(0, 0, 0), up(0, 1, 0);
    app->SetView(&eye, &at, &up);
    puppet->scale = 2.0f;
    puppet->horizontal_factor = 1.5f;
    puppet->centre_offset = D3DXVECTOR3(1, 1, 0);
    puppet->position = D3DXVECTOR3(0, 0, 0);
    puppet->pivot_height = 3.0f;
    puppet->set_forward_offset(0.0f, 0.0f);
    puppet->prepare_body();
    EXPECT_EQ(puppet->world_position, D3DXVECTOR3(3, 2, 0));
    EXPECT_EQ(Body().last_position, D3DXVECTOR3(3, 2, 0)) << "no forward offset: not pulled";
    EXPECT_EQ(Body().last_scale, D3DXVECTOR2(3, 2));
    EXPECT_EQ(Body().last_pivot, 1.5f) << "the pivot height over the scale";
    EXPECT_FALSE(puppet->has_param());
    // Pulled 1.0 x the vertical scale toward the eye, the scales shrinking with the distance.
    puppet->set_forward_offset(1.0f, 0.25f);
    puppet->prepare_body();
    const D3DXVECTOR3 pulled = Body().last_position;
    const D3DXVECTOR3 away = puppet->world_position - eye, now = pulled - eye;
    EXPECT_NEAR(D3DXVec3Length(&away) - D3DXVec3Length(&now), 2.0f, 1e-4);
    EXPECT_LT(Body().last_scale.x, 3.0f);
    ASSERT_TRUE(puppet->has_param());
    render_param_value_t param;
    puppet->get_param(param);
    const D3DXVECTOR3 further = param.position - eye;
    EXPECT_NEAR(D3DXVec3Length(&away) - D3DXVec3Length(&further), 2.5f, 1e-4) << "(0.25 + 1) x 2";
}

TEST_F(PuppetTest, TheModelHookSwitchesLightsOffAroundADrawAndCallsTheCallback) {
    testsupport::FakeDevice& device = world.device();
    device.lightEnabled = {{0, TRUE}, {1, FALSE}, {2, TRUE}, {5, TRUE}}; // 3 was never set: the scan stops
    EXPECT_EQ(implement_t::model_render_hook(nullptr, 1, 1, 0, 0, nullptr, puppet.get()), 0);
    EXPECT_FALSE(device.lightEnabled[0]);
    EXPECT_FALSE(device.lightEnabled[2]);
    EXPECT_TRUE(device.lightEnabled[5]);
    implement_t::model_render_hook(nullptr, 0, 1, 0, 0, nullptr, puppet.get());
    EXPECT_TRUE(device.lightEnabled[0]);
    EXPECT_FALSE(device.lightEnabled[1]);
    EXPECT_TRUE(device.lightEnabled[2]);

    // The render callback runs only for a puppet with an owner; true on the begin call skips the draw.
    puppet_t handle(nullptr, 'X', wide_t(u"P"), 1.0f, false, true);
    std::vector<std::string> seen;
    handle.set_render_callback([&](const render_callback_param_t& p) {
        const auto& model = dynamic_cast<const model_render_callback_param_t&>(p);
        seen.push_back(std::string(model.begin ? "begin " : "end ") + std::to_string(model.pass));
        return model.begin;
    });
    EXPECT_EQ(implement_t::model_render_hook(nullptr, 1, 2, 0, 0, nullptr, handle.impl), 1);
    EXPECT_EQ(implement_t::model_render_hook(nullptr, 0, 2, 0, 0, nullptr, handle.impl), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"begin 2", "end 2"}));

    // Inverted puppets draw their model passes inside an inversion, dropped by the closing call.
    auto inverted = std::make_shared<const bool>(true);
    puppet->push_invert(inverted);
    implement_t::model_render_hook(nullptr, 1, 2, 0, 0, nullptr, puppet.get());
    EXPECT_TRUE(puppet->invert_state);
    implement_t::model_render_hook(nullptr, 0, 2, 0, 0, nullptr, puppet.get());
    EXPECT_FALSE(puppet->invert_state) << "even without an owner";
    implement_t::model_render_hook(nullptr, 1, 5, 0, 0, nullptr, puppet.get());
    EXPECT_FALSE(puppet->invert_state) << "passes 4 to 7 are never inverted";
}

TEST_F(PuppetTest, InversionFollowsTheNewestLiveSource) {
    auto on = std::make_shared<const bool>(true), off = std::make_shared<const bool>(false);
    EXPECT_FALSE(puppet->is_inverted());
    puppet->push_invert(off);
    puppet->push_invert(on);
    EXPECT_TRUE(puppet->is_inverted());
    on.reset();
    EXPECT_FALSE(puppet->is_inverted());
    auto again = std::make_shared<const bool>(true);
    puppet->push_invert(again);
    EXPECT_EQ(puppet->invert_sources.size(), 2u);
}

TEST_F(PuppetTest, ACopyStartsWithoutCallbacksAndWithItsSourcesLooks) {
    puppet_t handle(nullptr, 'X', wide_t(u"P"), 1.5f, false, true);
    handle.set_render_callback([](const render_callback_param_t&) { return false; });
    handle.impl->event_callback = [](puppet_t*, uint32_t, double) {};
    auto inverted = std::make_shared<const bool>(true);
    handle.impl->push_invert(inverted);
    auto fade = handle.add_fade(0.5);
    handle.impl->position = D3DXVECTOR3(1, 2, 3);
    std::shared_ptr<puppet_t> copy = handle.clone();
    ASSERT_TRUE(copy);
    implement_t& c = *copy->impl;
    EXPECT_EQ(c.owner, copy.get());
    EXPECT_FALSE(c.render_callback);
    EXPECT_FALSE(c.event_callback);
    EXPECT_FALSE(c.is_inverted());
    EXPECT_EQ(c.priority, 0);
    EXPECT_EQ(c.position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(c.scale, 1.5f);
    EXPECT_EQ(c.standing_token, handle.impl->standing_token);
    ASSERT_TRUE(c.fade_sources);
    c.prepare_body();
    EXPECT_EQ(c.alpha, 128) << "the copied fade source acts";
    EXPECT_TRUE(c.player) << "it plays its copied passives from the start";
    // A body that cannot copy itself gives no copy.
    RecordingHolders::Of(*handle.impl).clonable = false;
    EXPECT_FALSE(handle.clone());
}

TEST_F(PuppetTest, FadeFactorsActWhileHeld) {
    puppet_t handle(nullptr, 'X', wide_t(u"P"), 1.0f, false, true);
    std::shared_ptr<double> factor = handle.add_fade(0.5);
    handle.update_now(0.0);
    EXPECT_EQ(handle.impl->alpha, 128);
    *factor = 1.0;
    handle.update_now(0.0);
    EXPECT_EQ(handle.impl->alpha, 255);
    *factor = 0.5;
    factor.reset();
    handle.update_now(0.0);
    EXPECT_EQ(handle.impl->alpha, 255);
    // Sources handed over from another puppet: only the live ones join.
    auto dim = std::make_shared<const float>(0.5f);
    std::weak_ptr<const float> gone = std::make_shared<const float>(0.0f);
    handle.add_brightness_sources({dim, gone});
    EXPECT_EQ(handle.impl->brightness_sources->size(), 1u);
}

TEST_F(PuppetTest, EffectPuppetsAreNamedByTheirIdAndPlayNoPassives) {
    puppet_t effect(nullptr, 12, true, 3, 2.0f, 0.5f, 0.25f, true);
    implement_t& body = *effect.impl;
    EXPECT_EQ(body.kind, 'E');
    EXPECT_EQ(body.record, &find_record(*body.shared, 'E', wide_t(u".EFFECT_12")));
    EXPECT_TRUE(body.passives.empty());
    EXPECT_FALSE(body.player);
    auto* holder = dynamic_cast<effect_t*>(body.holder.get());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->request.id, 12);
    EXPECT_TRUE(holder->world_time);
    EXPECT_EQ(holder->request.variant, 3);
    EXPECT_EQ(holder->request.ValueFloat(), 0.5f);
    EXPECT_EQ(holder->request.Value2Float(), 0.25f);
    EXPECT_EQ(body.priority, implement_t::priority_main);
}

TEST_F(PuppetTest, TheHandleLetsGoOfThePuppet) {
    auto handle = std::make_unique<puppet_t>(nullptr, 'X', wide_t(u"P"), 1.0f, false, true);
    std::shared_ptr<implement_t> kept = handle->implementation;
    EXPECT_EQ(kept->owner, handle.get());
    handle.reset();
    EXPECT_EQ(kept->owner, nullptr);
}

} // namespace

} // namespace Puppet_test
