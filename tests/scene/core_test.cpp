// The scene core's step and draw: time scaling, substeps and repeat passes, stale and inactive input,
// settings subscribers, deferred releases, the letterbox and the teardown.
#include "app/D3DApplication.h"
#include "app/Process.h"
#include "app/WndProc.h"
#include "scene/core.h"
#include "scene/pre_shared.h"
#include "tests/support/scene/CoreFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

namespace core_test {

namespace {

using namespace quillon;
using scenetest::recorded;

// Records the dt of every advance pass and asks for repeat passes.
struct recorder : advancer::node_t {
    explicit recorder(core::core_t* core) : core(core) {}
    void advance(const inputter::state_t& state) override {
        dts.push_back(state.dt);
        running_dts.push_back(state.running_dt);
        last = state;
        polls.push_back(DIApplication::Get() ? DIApplication::Get()->pollCount_ : 0);
        if (repeats > 0) {
            --repeats;
            core->repeat_requested = true;
        }
        if (action)
            action(state);
    }
    core::core_t* core;
    std::vector<double> dts, running_dts;
    std::vector<int32_t> polls;
    inputter::state_t last;
    int repeats = 0;
    std::function<void(const inputter::state_t&)> action;
};

class Core : public scenetest::CoreTest {
  public:
    std::shared_ptr<recorder> Record(core::core_t& c) {
        return c.advancers->weak_list_push_pruned(std::make_shared<recorder>(&c));
    }
};

TEST_F(Core, TheFirstTimedStepRunsWithZeroTimeAndAZeroStepKeepsTheFlag) {
    CProcess body("Battle");
    auto c = MakeCore();
    auto r = Record(*c);
    c->step(&body, false, 0.0);
    EXPECT_TRUE(c->state->skip_next_dt);
    c->step(&body, false, 1.0 / 60.0);
    EXPECT_FALSE(c->state->skip_next_dt);
    c->step(&body, false, 1.0 / 60.0);
    EXPECT_EQ(r->dts, (std::vector<double>{0.0, 0.0, 1.0 / 60.0}));
    EXPECT_EQ(c->state.use_count(), 1) << "the shared state lives with the cores";
}

TEST_F(Core, ABoosterCutsTheStepIntoSubstepsOfAtMostOneFiftyNinth) {
    const struct {
        DWORD interval;
        double dt;
        std::vector<double> expected;
    } cases[] = {
        {D3DPRESENT_INTERVAL_IMMEDIATE, 1.0 / 30.0, {1.0 / 60.0, 1.0 / 60.0}},
        {D3DPRESENT_INTERVAL_ONE, 1.0 / 120.0, {1.0 / 240.0, 1.0 / 240.0}},
        {D3DPRESENT_INTERVAL_IMMEDIATE, 1.0 / 120.0, {1.0 / 120.0, DBL_MIN}},
        {D3DPRESENT_INTERVAL_ONE, 1.0 / 15.0 * 5.0, std::vector<double>(20, 1.0 / 60.0)},
    };
    for (const auto& t : cases) {
        g_presentParameters.PresentationInterval = t.interval;
        CProcess body("Battle");
        auto c = MakeCore();
        c->step(&body, false, 0.001); // the first step runs with zero time
        c->boost(1.0);
        auto r = Record(*c);
        const int32_t polls_before = in->pollCount_;
        c->step(&body, false, t.dt);
        ASSERT_EQ(r->dts.size(), t.expected.size()) << t.dt;
        for (size_t i = 0; i < t.expected.size(); ++i)
            EXPECT_NEAR(r->dts[i], t.expected[i], 1e-12) << t.dt << " pass " << i;
        // Every pass after the first, and the closing input pass, polls again.
        EXPECT_EQ(in->pollCount_ - polls_before, (int32_t)t.expected.size());
    }
}

TEST_F(Core, WithoutABoosterARepeatRequestGivesExactlyThatManyZeroTimePassesEachAfterAPoll) {
    CProcess body("Battle");
    auto c = MakeCore();
    c->step(&body, false, 0.001);
    auto r = Record(*c);
    r->repeats = 3;
    const int32_t polls_before = in->pollCount_;
    c->step(&body, false, 1.0 / 60.0);
    ASSERT_EQ(r->dts.size(), 4u);
    EXPECT_EQ(r->dts[0], 1.0 / 60.0);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(r->dts[i], DBL_MIN);
        EXPECT_EQ(r->running_dts[i], DBL_MIN);
        EXPECT_EQ(r->polls[i], polls_before + (int32_t)i) << "an extra poll before each repeat pass";
    }
}

TEST_F(Core, FastForwardAppliesOnlyOnTopWithoutHoldTokensAndAboveFactorOne) {
    Key(VK_LCONTROL, true);
    {
        CProcess body("Battle");
        auto c = MakeCore(5.0);
        c->step(&body, false, 0.001);
        auto r = Record(*c);
        c->step(&body, false, 0.01);
        EXPECT_NEAR(r->dts.back(), 0.05, 1e-12);
        EXPECT_TRUE(c->boosted);
        EXPECT_EQ(c->boost_reports, std::vector<bool>{true});

        auto token = std::make_shared<int>(0);
        c->state->hold_boost(token);
        c->step(&body, false, 0.01);
        EXPECT_NEAR(r->dts.back(), 0.01, 1e-12) << "a hold token switches fast-forward off";
        token.reset();
        c->step(&body, false, 0.01);
        EXPECT_NEAR(r->dts.back(), 0.05, 1e-12);

        CProcess above("SystemMenu");
        c->step(&body, false, 0.01);
        EXPECT_NEAR(r->dts.back(), 0.01, 1e-12) << "not on top: no fast-forward";
        EXPECT_FALSE(r->last.on_top);
        EXPECT_FALSE(r->last.accepts_input);
    }
    {
        CProcess body("Camp");
        auto camp = MakeCore(1.0);
        camp->step(&body, false, 0.001);
        auto r = Record(*camp);
        camp->step(&body, false, 0.01);
        EXPECT_NEAR(r->dts.back(), 0.01, 1e-12) << "the camp never speeds up";
    }
}

TEST_F(Core, TheTimeScaleAppliesToTheTopCoreOnly) {
    CProcess lower_body("Camp");
    auto lower = MakeCore();
    CProcess upper_body("Battle");
    auto upper = MakeCore();
    upper->step(&upper_body, false, 0.001);
    auto lr = Record(*lower), ur = Record(*upper);
    upper->state->time_scale = 0.5;
    upper->step(&upper_body, false, 0.02);
    lower->step(&lower_body, false, 0.02);
    EXPECT_NEAR(ur->dts.back(), 0.01, 1e-12);
    EXPECT_NEAR(lr->dts.back(), 0.02, 1e-12);
    EXPECT_EQ(lower->state, upper->state) << "one shared state";
}

TEST_F(Core, InputIsStaleAfterActivationAndInactiveOnceAfterTheSystemMenuOpens) {
    CProcess body("Battle");
    auto c = MakeCore();
    auto r = Record(*c);
    auto fresh = [&](double dt) {
        in->Poll(7);
        c->step(&body, false, dt);
        return r->last.fresh_input;
    };
    fresh(0.001);
    EXPECT_TRUE(fresh(0.1));
    c->window_message(GetMainWindow(), WM_ACTIVATE, 1, 0);
    EXPECT_FALSE(fresh(0.1));
    EXPECT_FALSE(fresh(0.1));
    EXPECT_FALSE(fresh(0.04)) << "0.24 s of the 0.25 s block used";
    EXPECT_FALSE(fresh(0.02));
    EXPECT_TRUE(fresh(0.1));
    c->step(&body, false, 0.1); // no new poll: the same input again is stale
    EXPECT_FALSE(r->last.fresh_input);

    NotifySystemMenuListeners(1);
    EXPECT_FALSE(fresh(0.1));
    EXPECT_FALSE(r->last.window_active) << "interrupted: inactive once";
    EXPECT_TRUE(fresh(0.1));
    NotifySystemMenuListeners(0);
    EXPECT_FALSE(fresh(0.1)) << "closing the system menu blocks input for 0.25 s";
}

TEST_F(Core, ASceneStopsWhileTheWindowIsInactiveWithPauseInactiveOrAMenuIsOpen) {
    CProcess body("Battle");
    auto c = MakeCore();
    c->step(&body, false, 0.001);
    auto r = Record(*c);
    recorded().active = false;
    c->step(&body, false, 0.01);
    EXPECT_TRUE(r->last.running) << "PauseInactive off";
    g_settings.pauseInactive = 1;
    c->step(&body, false, 0.01);
    EXPECT_FALSE(r->last.running);
    EXPECT_EQ(r->last.running_dt, 0.0);
    EXPECT_EQ(r->last.dt, 0.01) << "advance nodes still run with the time";
    recorded().active = true;
    SystemMenuServices menus;
    menus.systemMenuOpen = [] { return true; };
    SetSystemMenuServices(menus);
    c->step(&body, false, 0.01);
    EXPECT_FALSE(r->last.running);
    SetSystemMenuServices({});
    c->step(&body, true, 0.01);
    EXPECT_TRUE(r->last.running);
    EXPECT_EQ(r->last.running_dt, 0.0) << "the hold flag";
    EXPECT_FALSE(r->last.accepts_input);
}

TEST_F(Core, SettingsChangedCallsLiveSubscribersAndDropsExpiredOnes) {
    CProcess body("Battle");
    auto c = MakeCore();
    int calls_a = 0, calls_b = 0;
    auto owner_a = std::make_shared<int>(1);
    auto owner_b = std::make_shared<int>(2);
    c->subscribers.push_back({owner_a, [&] { ++calls_a; }});
    c->subscribers.push_back({owner_b, [&] { ++calls_b; }});
    owner_a.reset();
    EXPECT_TRUE(c->window_message(GetMainWindow(), WM_APP_SETTINGS_CHANGED, 0, 0));
    EXPECT_EQ(calls_a, 0);
    EXPECT_EQ(calls_b, 1);
    EXPECT_EQ(c->subscribers.size(), 1u);
    EXPECT_TRUE(c->window_message(GetMainWindow(), WM_KEYDOWN, 'A', 0)) << "every message passes on";
}

TEST_F(Core, DeferredReleasesHappenAtTheNextDrawOrTheSecondStepInARow) {
    CProcess body("Battle");
    auto c = MakeCore();
    std::weak_ptr<int> watched;
    auto defer = [&] {
        auto object = std::make_shared<int>(7);
        watched = object;
        c->pending_release.push_back(object);
    };
    defer();
    c->step(&body, false, 0.01);
    EXPECT_FALSE(watched.expired()) << "the first step after a draw keeps it";
    c->step(&body, false, 0.01);
    EXPECT_TRUE(watched.expired());
    defer();
    c->draw(&body);
    EXPECT_TRUE(watched.expired());
    defer();
    c->step(&body, false, 0.01);
    EXPECT_FALSE(watched.expired());
}

TEST_F(Core, TimedKeepAlivesCountEveryStepAndGoTheStepAfterRunningOut) {
    CProcess body("Battle");
    auto c = MakeCore();
    auto object = std::make_shared<int>(1);
    std::weak_ptr<int> watched = object;
    c->timed_keep_alives.push_back({0.02, std::move(object)});
    c->step(&body, true, 0.01); // held: the core's list counts anyway
    EXPECT_FALSE(watched.expired());
    c->step(&body, true, 0.01);
    EXPECT_FALSE(watched.expired());
    EXPECT_TRUE(std::isnan(c->timed_keep_alives[0].seconds));
    c->step(&body, true, 0.01);
    EXPECT_TRUE(watched.expired());
}

TEST_F(Core, TheLetterboxClearsTheBarsOutsideTheLayoutArea) {
    const struct {
        int w, h;
        RECT a, b;
        float tx, ty;
    } cases[] = {
        {1280, 960, {0, 0, 1280, 120}, {0, 840, 1280, 960}, 0.0f, 120.0f},
        {1600, 720, {0, 0, 160, 720}, {1440, 0, 1600, 720}, 160.0f, 0.0f},
    };
    auto same = [](const RECT& x, const RECT& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    };
    for (const auto& t : cases) {
        D3DApplication::Get()->presentParameters.BackBufferWidth = t.w;
        D3DApplication::Get()->presentParameters.BackBufferHeight = t.h;
        g_picture = ComputePicturePlacement(t.w, t.h);
        core::reset_layout_matrix();
        CProcess body("Battle");
        auto c = MakeCore();
        core::letterbox_t* box = nullptr;
        for (auto& e : c->drawers->entries)
            if (auto n = e.lock())
                if (auto* l = dynamic_cast<core::letterbox_t*>(n.get()))
                    box = l;
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(same(box->rects[0], t.a)) << t.w << "x" << t.h;
        EXPECT_TRUE(same(box->rects[1], t.b)) << t.w << "x" << t.h;
        device().ClearCalls();
        c->draw(&body);
        EXPECT_TRUE(device().Called("Clear(2, 3, 4278190080, 0, 0)")) << t.w << "x" << t.h;
        EXPECT_TRUE(device().Called("Clear(0, 7, 4278190080, 1, 0)"));
        // The layout matrix moves the 1280 x 720 layout onto the area.
        const auto m = core::layout_matrix();
        EXPECT_EQ(m->_41, t.tx);
        EXPECT_EQ(m->_42, t.ty);
        EXPECT_EQ(m->_11, 1.0f);
    }
}

TEST_F(Core, TheDrawReportsBusyWhileATokenLives) {
    CProcess body("Battle");
    auto c = MakeCore();
    EXPECT_FALSE(c->draw(&body));
    auto token = std::make_shared<int>(1);
    c->busy_tokens->tokens.push_back(token);
    EXPECT_TRUE(c->draw(&body));
    token.reset();
    EXPECT_FALSE(c->draw(&body));
    EXPECT_TRUE(c->busy_tokens->tokens.empty());
}

// A node that, when its owner lets it go, registers a further node: the teardown's passes catch it.
struct chain_node : advancer::node_t, suicider::node_t {
    chain_node(core::core_t* core, int left, std::vector<int>* gone) : core(core), left(left), gone(gone) {}
    ~chain_node() override {
        gone->push_back(left);
        if (left > 0) {
            auto next = std::make_shared<chain_node>(core, left - 1, gone);
            core->advancers->weak_list_push_pruned(next);
            core->owned->adopt(next);
        }
    }
    void advance(const inputter::state_t&) override {}
    core::core_t* core;
    int left;
    std::vector<int>* gone;
};

TEST_F(Core, TeardownReleasesNodesRegisteredWhileReleasing) {
    std::vector<int> gone;
    {
        auto c = MakeCore();
        c->owned->adopt(std::make_shared<chain_node>(c.get(), 5, &gone));
        c->kept.push_back(std::make_shared<int>(3));
    }
    EXPECT_EQ(gone, (std::vector<int>{5, 4, 3, 2, 1, 0}));
}

TEST_F(Core, SwallowInputClearsTheRunningStepsFreshInput) {
    CProcess body("Battle");
    auto c = MakeCore();
    auto r = Record(*c);
    c->state->foreground = true;
    bool fresh_after = true;
    r->action = [&](const inputter::state_t& s) {
        c->swallow_input();
        fresh_after = s.fresh_input;
    };
    in->Poll(7);
    c->step(&body, false, 0.001);
    EXPECT_FALSE(fresh_after);
    EXPECT_EQ(c->state->current, nullptr) << "no step runs now";
    EXPECT_DOUBLE_EQ(c->state->input_block, 0.25);
}

TEST_F(Core, ABoostKeepsOneBoosterAndAnExpiredOneIsReplacedButStillReleasedLater) {
    CProcess body("Battle");
    auto c = MakeCore();
    c->step(&body, false, 0.001);
    c->boost(0.1);
    auto first = c->booster.lock();
    c->boost(0.05);
    EXPECT_EQ(c->booster.lock(), first);
    EXPECT_DOUBLE_EQ(first->seconds_left, 0.1);
    c->boost(0.2);
    EXPECT_DOUBLE_EQ(first->seconds_left, 0.2);
    std::weak_ptr<core::core_t::advance_booster_t> weak = first;
    first.reset();
    c->step(&body, false, 0.25);
    ASSERT_FALSE(weak.expired()) << "run out: kept for the deferred release";
    EXPECT_EQ(weak.lock()->owner, nullptr);
    c->boost(0.1);
    EXPECT_NE(c->booster.lock(), weak.lock()) << "a new booster replaces the one that ran out";
    c->draw(&body);
    EXPECT_TRUE(weak.expired());
}

} // namespace

TEST_F(Core, EveryNodeIsPreparedBeforeAnyNodeDraws) {
    // Nodes that project in their prepare step and draw with other nodes' results (the grid overlays) need
    // the whole prepare walk to come first, whatever the priorities.
    struct node : draw::node_t {
        node(std::vector<std::string>& log, const char* name, int32_t priority)
            : draw::node_t(draw::priority_id(priority)), log(log), name(name) {}
        void prepare(const graphic::draw_context_t&) override {
            log.push_back(std::string("prepare ") + name);
        }
        void draw(const graphic::draw_context_t&) override { log.push_back(std::string("draw ") + name); }
        std::vector<std::string>& log;
        const char* name;
    };
    CProcess body("Battle");
    auto c = MakeCore();
    std::vector<std::string> log;
    auto late = c->drawers->weak_list_push_pruned(std::make_shared<node>(log, "late", 6));
    auto early = c->drawers->weak_list_push_pruned(std::make_shared<node>(log, "early", INT32_MIN + 5));
    c->draw(&body);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].substr(0, 7), "prepare");
    EXPECT_EQ(log[1].substr(0, 7), "prepare");
    EXPECT_EQ(log[2], "draw early");
    EXPECT_EQ(log[3], "draw late");
}

} // namespace core_test
