// The adventure link of a battle core: queued labels start while the battle is on top, the busy token,
// return callbacks, swallowed input, and full garbage collections of a real Lua state.
#include "app/CallQueue.h"
#include "app/Process.h"
#include "scene/has_adv.h"
#include "tests/support/scene/CoreFixtures.h"

#include <gtest/gtest.h>
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <set>
#include <string>
#include <vector>

namespace has_adv_test {

namespace {

using namespace quillon;

struct fake_host : IScriptHost {
    int CallLabel(const std::u16string&, const std::string& label) override {
        calls.push_back(label);
        return startable.count(label) ? 1 : 0;
    }
    std::vector<std::u16string> ScriptStack() override { return {u"scenario", u"battle_test"}; }
    void CollectGarbage() override {
        ++collections;
        if (L)
            lua_gc(L, LUA_GCCOLLECT, 0);
    }
    std::vector<std::string> calls;
    std::set<std::string> startable;
    int collections = 0;
    lua_State* L = nullptr;
};

// A battle-like core that owns its adventure link.
struct adv_core : core::core_t {
    explicit adv_core(const std::shared_ptr<adv_core>& self)
        : core::core_t(self, nullptr, &link), link(this) {}
    core::has_adv_t link;
};

class Adventure : public scenetest::CoreTest {
  public:
    void SetUp() override {
        CoreTest::SetUp();
        SetScriptHost(&host);
        battle = pre_shared::make_pre_shared<adv_core>();
        battle->step(&body, false, 0.001);
        battle->state->foreground = true;
    }
    void TearDown() override {
        battle.reset();
        SetScriptHost(nullptr);
        CoreTest::TearDown();
    }
    void Queue(const char* label) {
        std::vector<std::string>* log = &this->log;
        core::adv_request_t r;
        r.label = label;
        r.onStart = [log, label] { log->push_back(std::string("taken ") + label); };
        r.onFinish = [log, label] { log->push_back(std::string("returned ") + label); };
        battle->link.request_queue().push_back(std::move(r));
    }
    bool Busy() { return battle->link.token != nullptr; }

    fake_host host;
    std::vector<std::string> log; // outlives the battle, whose destruction may call back
    CProcess body{"Battle"};
    std::shared_ptr<adv_core> battle;
};

TEST_F(Adventure, AStepThatTakesNoInputLeavesTheQueueAlone) {
    battle->link.pending() = [&] { log.push_back("pending"); };
    Queue("win");
    battle->step(&body, true, 0.01); // held: no input
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Adventure, ARequestWaitsForTheBattleOnTopWithTheTokenHeld) {
    host.startable = {"win"};
    Queue("win");
    {
        CProcess above("Script");
        battle->link.on_step(
            &body,
            [] {
                inputter::state_t s;
                s.accepts_input = true;
                return s;
            }(),
            *battle->busy_tokens);
        EXPECT_TRUE(Busy()) << "the token is made for the queued request";
        EXPECT_TRUE(host.calls.empty()) << "no label while the battle is not on top";
        EXPECT_TRUE(battle->draw(&body)) << "the battle reports busy";
    }
    battle->step(&body, false, 0.01);
    EXPECT_EQ(host.calls, std::vector<std::string>{"win"});
    EXPECT_EQ(log, std::vector<std::string>{"taken win"});
    EXPECT_TRUE(battle->link.label_started());
    EXPECT_TRUE(Busy());
}

TEST_F(Adventure, ALabelThatCannotStartIsDroppedAndTheNextTried) {
    host.startable = {"second"};
    Queue("first");
    Queue("second");
    battle->step(&body, false, 0.01);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(battle->link.request_queue().empty());
    host.calls.clear();
    host.startable.clear();
    Queue("third");
    inputter::state_t s;
    s.accepts_input = true;
    EXPECT_FALSE(battle->link.on_step(&body, s, *battle->busy_tokens)) << "nothing started";
    EXPECT_EQ(host.calls, std::vector<std::string>{"third"});
}

TEST_F(Adventure, TheReturnCallbackRunsAtTheNextAcceptingStepAndTheTokenGoesOnlyWithADraw) {
    host.startable = {"win"};
    Queue("win");
    battle->step(&body, false, 0.01);
    ASSERT_TRUE(Busy());
    battle->step(&body, false, 0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"taken win", "returned win"}));
    battle->step(&body, false, 0.01);
    EXPECT_TRUE(Busy()) << "a step never releases the token";
    battle->state->input_block = 0.0;
    EXPECT_FALSE(battle->draw(&body)) << "the draw after the queue emptied releases it";
    EXPECT_FALSE(Busy());
    EXPECT_DOUBLE_EQ(battle->state->input_block, 0.25) << "the input that closed the scenario is swallowed";
}

TEST_F(Adventure, DestroyingTheLinkCallsAPendingReturnOnceAndNoQueuedCallback) {
    battle->link.pending() = [&] { log.push_back("pending"); };
    Queue("never");
    const int collections = host.collections;
    battle.reset();
    EXPECT_EQ(log, std::vector<std::string>{"pending"});
    EXPECT_EQ(host.collections, collections + 1);
}

TEST_F(Adventure, ARealLuaStateIsFullyCollectedWhenTheLinkIsMadeAndWhenItGoes) {
    battle.reset();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    host.L = L;
    int baseline = 0;
    auto make_garbage = [&] {
        lua_gc(L, LUA_GCSTOP, 0);
        ASSERT_EQ(luaL_dostring(L, "for i = 1, 2000 do local t = {i, tostring(i)} end"), 0);
        ASSERT_GT(lua_gc(L, LUA_GCCOUNT, 0), baseline + 50);
        lua_gc(L, LUA_GCRESTART, 0);
    };
    // The baseline: what a full collection leaves after such garbage (the grown string table stays).
    make_garbage();
    lua_gc(L, LUA_GCCOLLECT, 0);
    baseline = lua_gc(L, LUA_GCCOUNT, 0);
    make_garbage();
    battle = pre_shared::make_pre_shared<adv_core>();
    EXPECT_LE(lua_gc(L, LUA_GCCOUNT, 0), baseline + 1) << "collected at construction";
    make_garbage();
    battle.reset();
    EXPECT_LE(lua_gc(L, LUA_GCCOUNT, 0), baseline + 1) << "collected at destruction";
    host.L = nullptr;
    lua_close(L);
}

} // namespace

} // namespace has_adv_test
