// Pending label calls of a scene core and the scenario script behind a test battle.
#include "app/CallQueue.h"
#include "qlib/FileName.h"

#include <gtest/gtest.h>

namespace CallQueue_test {

namespace {

struct FakeHost : IScriptHost {
    std::vector<std::string> calls;
    std::vector<std::u16string> stack;
    int startFrom = 0; // calls with an index below this fail to start
    bool fastForward = true;
    int CallLabel(const std::u16string&, const std::string& label) override {
        calls.push_back(label);
        return (int)calls.size() > startFrom ? 1 : 0;
    }
    std::vector<std::u16string> ScriptStack() override { return stack; }
    bool FastForwardOn() override { return fastForward; }
    void ToggleFastForward() override { fastForward = !fastForward; }
};

class CallQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        SetScriptHost(&host);
    }
    void TearDown() override { SetScriptHost(nullptr); }
    FakeHost host;
};

TEST_F(CallQueueTest, CallsThatFailToStartAreSkippedAndTheFirstThatStartsMakesTheQueueBusy) {
    CallQueue q;
    int started = 0;
    q.pending.push_back({std::nullopt, std::string("first"), [&] { ++started; }, nullptr});
    q.pending.push_back({std::u16string(u"scene"), std::string("second"), [&] { ++started; }, nullptr});
    q.pending.push_back({std::nullopt, std::string("third"), nullptr, nullptr});
    host.startFrom = 1;
    EXPECT_TRUE(RunNextQueuedCall(q));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(started, 2);
    EXPECT_EQ(q.busy, 1);
    EXPECT_EQ(q.pending.size(), 1u);
    EXPECT_FALSE(host.fastForward); // fast-forward is switched off for a call
    host.startFrom = 10;
    EXPECT_FALSE(RunNextQueuedCall(q));
    EXPECT_TRUE(q.pending.empty());
}

TEST_F(CallQueueTest, ScenarioScriptSkipsTestScriptsFromTheTop) {
    host.stack = {u"scenario01", u"test"};
    auto p = GetScenarioScriptPath();
    ASSERT_TRUE(p);
    EXPECT_NE(p->find(u"scenario01"), std::u16string::npos);
    host.stack = {u"battle_test.lua"};
    p = GetScenarioScriptPath();
    ASSERT_TRUE(p);
    EXPECT_NE(p->find(u"battle_test"), std::u16string::npos);
    host.stack = {u"first", u"Test.lua"};
    EXPECT_NE(GetScenarioScriptPath()->find(u"first"), std::u16string::npos);
    host.stack = {};
    EXPECT_FALSE(GetScenarioScriptPath());
}

TEST_F(CallQueueTest, ReleaseEmptiesTheQueue) {
    CallQueue q;
    q.defaultScript.emplace(u"x");
    q.pending.push_back({});
    q.currentFinish = [] {};
    ReleaseCallQueue(q);
    EXPECT_TRUE(q.pending.empty());
    EXPECT_FALSE(q.currentFinish);
    EXPECT_FALSE(q.defaultScript);
}

} // namespace

} // namespace CallQueue_test
