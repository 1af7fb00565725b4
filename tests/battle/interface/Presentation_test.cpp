// The presentation handle on a scene core with a 3D layer, its advance list stepped by hand: the two command
// containers, the waits over the live and forward flags, wait_drive, side marks, callbacks, stage lights and
// the cockpit's exclamation.
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/stage_light.h"

#include "scene/core.h"
#include "scene/field_services.h"
#include "scene/has_3d.h"
#include "tests/support/qlib/LogCapture.h"
#include "ui/widget/panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Presentation_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

struct stage_core_t : core::core_t {
    stage_core_t(const std::shared_ptr<stage_core_t>& self, core::has_3d_t* layer)
        : core::core_t(self, layer, nullptr) {}
};

class PresentationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        layer.attach(*core);
        interface_t::make(handle, layer, nullptr, &record);
    }
    // One step of the core's advance list.
    void Step(double dt = 0.1, bool live = true, bool forward = true) {
        inputter::state_t step;
        step.running = live;
        step.accepts_input = forward;
        step.dt = dt;
        step.running_dt = live ? dt : 0.0;
        core->advancers->sort_if_stale();
        core->advancers->for_each(step);
    }

    testsupport::LogCapture log;
    core::has_3d_t layer;
    std::shared_ptr<stage_core_t> core = pre_shared::make_pre_shared<stage_core_t>(&layer);
    scene_record_t record;
    interface_t handle;
};

TEST_F(PresentationTest, TheHandleIsFilledAndTheContainersRunFirst) {
    ASSERT_TRUE(handle.owner);
    EXPECT_EQ(handle.core, core.get());
    EXPECT_EQ(handle.stage, &layer);
    EXPECT_EQ(handle.main_driver, handle.driver().get());
    EXPECT_EQ(handle.side_driver, handle.driver2().get());
    EXPECT_EQ(handle.implement->priority, 0x7FFFFFFD);
    EXPECT_TRUE(widget::frame_backdrop_enabled()) << "the cockpit turns it on";
    // A one-shot command runs when its container starts it; a node after it runs right after.
    std::vector<std::string> seen;
    driver::node_ptr first = handle.driver()->push(handle.callback([&] { seen.push_back("first"); }));
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
    first->push(handle.callback([&] { seen.push_back("second"); }));
    EXPECT_EQ(seen.size(), 2u);
    handle.driver()->push(handle.callback(std::function<void()>()));
    // A callback holding an owner lets go of it when it runs.
    auto owned = std::make_shared<int>(7);
    std::weak_ptr<int> watched = owned;
    driver::node_ptr release = handle.callback(std::shared_ptr<void>(std::move(owned)));
    EXPECT_FALSE(watched.expired());
    handle.driver2()->push(release);
    EXPECT_TRUE(watched.expired());
}

TEST_F(PresentationTest, WaitsFollowTheLiveAndForwardFlags) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto gone = std::weak_ptr<const void>();
    auto alive = std::make_shared<int>(1), later = std::make_shared<int>(2);
    struct Case {
        const char* what;
        driver::node_ptr wait;
        bool live, forward;
        bool finished;
    };
    Case cases[] = {
        {"0 s while live", handle.wait_time(0.0), true, false, true},
        {"0 s while not live", handle.wait_time(0.0), false, true, false},
        {"NaN s while live", handle.wait_time(nan), true, false, true},
        {"1 s after a 0.1 s step", handle.wait_time(1.0), true, true, false},
        {"an empty pointer", handle.wait_watch(gone), true, false, true},
        {"an empty pointer, not live", handle.wait_watch(gone), false, true, false},
        {"a live pointer", handle.wait_watch(alive), true, true, false},
        {"no watched objects", handle.waits_watch({}), true, false, true},
        {"a live one at the back", handle.waits_watch({gone, alive}), true, true, false},
        {"an odd wait on nothing", handle.wait_odd(gone), true, false, true},
        {"the script queue, forward", handle.wait_adv(), false, true, true},
        {"the script queue, live only", handle.wait_adv(), true, false, false},
    };
    for (Case& c : cases) {
        handle.driver2()->push(c.wait);
        EXPECT_FALSE(c.wait->finished) << c.what << ": nothing finishes when it starts";
        Step(0.1, c.live, c.forward);
        EXPECT_EQ(c.wait->finished, c.finished) << c.what;
    }
    // Waiting on several: the live one at the back holds it until it expires.
    driver::node_ptr several = handle.waits_watch({later, alive});
    handle.driver()->push(several);
    later.reset();
    Step();
    EXPECT_FALSE(several->finished);
    alive.reset();
    Step();
    EXPECT_TRUE(several->finished);
    // Time counts only live steps.
    driver::node_ptr second = handle.driver()->push(handle.wait_time(0.25));
    Step(0.1);
    Step(0.5, false);
    Step(0.1);
    EXPECT_FALSE(second->finished);
    Step(0.1);
    EXPECT_TRUE(second->finished);
}

TEST_F(PresentationTest, WaitDriveRunsTheStepAfterTheMainContainerEmptiesUnlessDropped) {
    int called = 0, dropped_called = 0;
    std::shared_ptr<void> ticket = handle.wait_drive([&] { ++called; });
    std::shared_ptr<void> dropped = handle.wait_drive([&] { ++dropped_called; });
    EXPECT_EQ(called, 0) << "not at once, though the container is empty";
    dropped.reset();
    Step();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(dropped_called, 0);
    Step();
    EXPECT_EQ(called, 1) << "once";

    // While the main line runs it waits; the second container does not hold it up.
    auto token = std::make_shared<int>(0);
    handle.driver()->push(handle.wait_watch(token));
    handle.driver2()->push(handle.wait_time(10.0));
    std::shared_ptr<void> later = handle.wait_drive([&] { ++called; });
    Step();
    Step();
    EXPECT_EQ(called, 1);
    token.reset();
    Step(); // the wait finishes in this step
    Step();
    EXPECT_EQ(called, 2);
}

TEST_F(PresentationTest, ASideMarkFinishesWhenTheChainPassesItsNode) {
    auto token = std::make_shared<int>(0);
    driver::node_ptr head = handle.driver()->push(handle.wait_watch(token));
    driver::node_ptr mark = handle.side_mark(head);
    Step();
    EXPECT_FALSE(mark->finished);
    EXPECT_TRUE(head->successors.size() == 1) << "the chain's own end stays";
    token.reset();
    Step(); // head finishes, its callback lets go of the mark's token
    Step();
    EXPECT_TRUE(mark->finished);
}

D3DLIGHT9 Point(float r, float x) {
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = D3DCOLORVALUE{r, r, r, 1.0f};
    l.Ambient = D3DCOLORVALUE{0, 0, 0, 0};
    l.Position = D3DVECTOR{x, 2.0f, 3.0f};
    return l;
}

TEST_F(PresentationTest, StageLightsFadeInHoldAndFadeOutFromWhereTheyAre) {
    core::field_view_t& view = *layer.impl->view->working;
    auto owner = std::make_shared<int>(0);
    handle.driver()->push(handle.light(owner, Point(1.0f, std::nanf("")), 1.0, 0.5));
    ASSERT_EQ(view.light_used()[0], 1);
    EXPECT_EQ(view.lights()[0].Diffuse.r, 0.0f) << "fading in from black";
    EXPECT_EQ(view.lights()[0].Position.x, 0.0f) << "a NaN coordinate is written as 0";
    EXPECT_EQ(view.lights()[0].Position.y, 2.0f);
    Step(0.25);
    EXPECT_FLOAT_EQ(view.lights()[0].Diffuse.r, 0.25f);
    Step(0.25);
    EXPECT_FLOAT_EQ(view.lights()[0].Diffuse.r, 0.5f);
    owner.reset(); // in the middle of the fade-in
    Step(0.25);
    EXPECT_FLOAT_EQ(view.lights()[0].Diffuse.r, 0.25f) << "half of 0.5, not of 1.0";
    Step(0.25);
    Step(0.1);
    EXPECT_EQ(view.light_used()[0], 0) << "gone, its slot free again";

    // Without a fade-in the light is whole at once.
    auto second = std::make_shared<int>(0);
    handle.driver()->push(handle.light(second, Point(0.8f, 1.0f), 0.0, 0.0));
    EXPECT_FLOAT_EQ(view.lights()[0].Diffuse.r, 0.8f);
    second.reset();
    Step(0.1);
    EXPECT_EQ(view.light_used()[0], 0) << "no fade-out: gone in the first step";

    // Every slot in use: no effect.
    for (int i = 0; i < 8; ++i)
        view.light_used()[i] = 1;
    view.lights()[3].Diffuse.r = 0.125f;
    auto third = std::make_shared<int>(0);
    EXPECT_FALSE(handle.implement->light(third, Point(1.0f, 0.0f), 0.0, 0.0));
    handle.driver()->push(handle.light(third, Point(1.0f, 0.0f), 0.0, 0.0));
    EXPECT_EQ(view.lights()[3].Diffuse.r, 0.125f);
}

TEST(Exclamation, Curves) {
    const struct {
        double t, opacity, scale;
    } cases[] = {{0.0, 0.0, 0.05},  {0.05, 0.5, 0.05 + 0.95 / 3},
                 {0.2, 1.0, 0.975}, {0.3, 1.0, 0.975},
                 {0.95, 0.5, 1.0},  {1.0, 0.0, 1.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(exclamation_opacity(c.t), c.opacity, 1e-9) << c.t;
        EXPECT_NEAR(exclamation_scale(c.t), c.scale, 1e-9) << c.t;
    }
}

TEST_F(PresentationTest, TwoExclamationsEndOnTheirOwn) {
    const size_t before = core->owned->size();
    handle.implement->cockpit->pop_exclamation({3, 4});
    Step(0.5);
    handle.implement->cockpit->pop_exclamation({stratum::unset_coord, 1});
    EXPECT_EQ(core->owned->size(), before + 2);
    Step(0.45);
    EXPECT_EQ(core->owned->size(), before + 2);
    Step(0.1);
    EXPECT_EQ(core->owned->size(), before + 1) << "the first after one second";
    Step(0.5);
    EXPECT_EQ(core->owned->size(), before) << "the second, at an unset cell, ends as well";
}

} // namespace

} // namespace Presentation_test
