// Timed keep-alives: holders that release after running scene time or once a watched object has gone.
#include "app/Process.h"
#include "scene/keep_alive.h"
#include "tests/support/scene/CoreFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace keep_alive_test {

namespace {

using namespace quillon;

// Tells when it is destroyed.
struct resource_t {
    explicit resource_t(std::vector<std::string>* log) : log(log) {}
    ~resource_t() { log->push_back("resource gone"); }
    std::vector<std::string>* log;
};

class KeepAlive : public scenetest::CoreTest {
  public:
    void SetUp() override {
        CoreTest::SetUp();
        core = MakeCore();
        core->step(&body, false, 0.001); // the first step runs with zero time
    }
    // One running (or paused: window inactive with "PauseInactive") step of 0.05 s.
    void Step(bool running = true) {
        g_settings.pauseInactive = running ? 0 : 1;
        scenetest::recorded().active = running;
        core->step(&body, false, 0.05);
    }
    std::shared_ptr<resource_t> Resource() { return std::make_shared<resource_t>(&log); }
    bool Gone() { return std::find(log.begin(), log.end(), "resource gone") != log.end(); }

    CProcess body{"Battle"};
    std::shared_ptr<scenetest::test_core> core;
    std::vector<std::string> log;
};

struct Case {
    const char* name;
    // Makes the holder (its creator drops it); then the steps: true running, false paused.
    std::function<void(KeepAlive&)> make;
    std::vector<bool> steps;
    size_t gone_after; // the step after which the resource is gone (0: at once)
};

TEST_F(KeepAlive, HoldersReleaseAfterRunningTimeOrOnceTheWatchedObjectHasGone) {
    const Case cases[] = {
        {"0.1 s counted only while running",
         [](KeepAlive& t) { pre_shared::make_pre_shared<general::unsell_t>(*t.core, 0.1, t.Resource()); },
         {false, false, true, true},
         4},
        {"no time left releases at the first running step",
         [](KeepAlive& t) { pre_shared::make_pre_shared<general::unsell_t>(*t.core, 0.0, t.Resource()); },
         {false, true},
         2},
        {"an empty watch releases at the first running step",
         [](KeepAlive& t) {
             pre_shared::make_pre_shared<general::watcher_1_t>(*t.core, std::weak_ptr<void>(), t.Resource());
         },
         {false, true},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        c.make(*this);
        EXPECT_FALSE(Gone()) << "kept at creation";
        for (size_t i = 0; i < c.steps.size(); ++i) {
            Step(c.steps[i]);
            EXPECT_EQ(Gone(), i + 1 >= c.gone_after) << "after step " << i + 1;
        }
    }
}

TEST_F(KeepAlive, AWatcherReleasesOnceItsObjectHasGoneAndLeavesTheCore) {
    auto watched = std::make_shared<int>(1);
    const size_t owned_before = core->owned->size();
    std::weak_ptr<general::watcher_1_t> holder =
        pre_shared::make_pre_shared<general::watcher_1_t>(*core, std::weak_ptr<void>(watched), Resource());
    EXPECT_EQ(core->owned->size(), owned_before + 1) << "the core's owner list keeps it";
    Step();
    EXPECT_FALSE(Gone());
    watched.reset();
    Step();
    EXPECT_TRUE(Gone());
    EXPECT_TRUE(holder.expired());
    EXPECT_EQ(core->owned->size(), owned_before);
}

TEST_F(KeepAlive, TheResourceGoesDuringTheAdvanceBeforeTheHolderLeaves) {
    struct probe_t {
        explicit probe_t(std::function<void()> f) : f(std::move(f)) {}
        ~probe_t() { f(); }
        std::function<void()> f;
    };
    size_t owned_when_gone = 0;
    auto probe = std::make_shared<probe_t>([&] { owned_when_gone = core->owned->size(); });
    const size_t owned_before = core->owned->size();
    pre_shared::make_pre_shared<general::unsell_t>(*core, 0.01, std::move(probe));
    Step();
    EXPECT_EQ(owned_when_gone, owned_before + 1) << "still in the owner list when its resource went";
}

TEST_F(KeepAlive, AHolderWhoseCreatorKeepsItStaysAliveButInert) {
    auto holder = pre_shared::make_pre_shared<general::unsell_t>(*core, 0.01, Resource());
    Step();
    EXPECT_TRUE(Gone());
    EXPECT_EQ(holder->owner, nullptr) << "left the core";
    EXPECT_TRUE(holder->empty());
    Step(); // nothing happens to an inert holder
}

TEST_F(KeepAlive, EndingTheCoreReleasesEveryHolderAtOnce) {
    auto watched = std::make_shared<int>(1);
    pre_shared::make_pre_shared<general::unsell_t>(*core, 100.0, Resource());
    pre_shared::make_pre_shared<general::watcher_1_t>(*core, std::weak_ptr<void>(watched), Resource());
    core.reset();
    EXPECT_EQ(std::count(log.begin(), log.end(), "resource gone"), 2);
}

} // namespace

} // namespace keep_alive_test
