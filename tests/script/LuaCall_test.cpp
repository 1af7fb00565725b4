// Scoped calls into Lua, userdata objects, the run-once binder and the text conversions at the boundary.
#include "script/LuaCall.h"
#include "tests/support/script/ScriptFixture.h"

#include <lua.hpp>

namespace scripttest::LuaCall_test {
namespace {

class LuaCallTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        Start({});
        L = Script::Get()->L;
    }
    lua_State* L = nullptr;
};

TEST_F(LuaCallTest, CallsHandOverTheirResultsAndRestoreTheStack) {
    ASSERT_TRUE(Run("function pair(a) return a, a * 2 end function fail() error('x') end"));
    int base = lua_gettop(L);
    {
        quillon::lua::call_t call(L, lua_gettop(L));
        lua_getglobal(L, "pair");
        lua_pushnumber(L, 4);
        quillon::lua::call_result_t r = call.pcall();
        EXPECT_TRUE(r.success);
        ASSERT_EQ(r.count, 2);
        EXPECT_EQ(lua_tonumber(L, -1), 8);
    }
    EXPECT_EQ(lua_gettop(L), base);
    {
        quillon::lua::call_t call(L, lua_gettop(L));
        lua_getglobal(L, "absent");
        quillon::lua::call_result_t r = call.call(true);
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(lua_gettop(L), base);
    }
    {
        quillon::lua::call_t call(L, lua_gettop(L));
        lua_getglobal(L, "fail");
        quillon::lua::call_result_t r = call.call(true);
        EXPECT_FALSE(r.success);
        ASSERT_EQ(r.count, 1);
        EXPECT_NE(std::string(lua_tostring(L, -1)).find("-- Lua call stack"), std::string::npos)
            << "the core's handler wrote the error text";
    }
    EXPECT_EQ(lua_gettop(L), base);
    {
        quillon::lua::call_t call(L, lua_gettop(L));
        EXPECT_FALSE(call.pcall().success) << "no function at all";
    }
    EXPECT_EQ(lua_gettop(L), base);
}

struct Counter : quillon::lua::full_userdata_t {
    static int hooks;
    int value = 0;
    void register_methods(lua_State* state, int, int index) override {
        ++hooks;
        lua_pushcfunction(state, [](lua_State* s) -> int {
            auto* held = static_cast<std::shared_ptr<full_userdata_t>*>(lua_touserdata(s, 1));
            lua_pushnumber(s, ++static_cast<Counter*>(held->get())->value);
            return 1;
        });
        lua_setfield(state, index, "bump");
    }
};
int Counter::hooks = 0;

TEST_F(LuaCallTest, UserdataSharesOneMetatablePerClassAndReleasesItsReference) {
    Counter::hooks = 0;
    auto a = std::make_shared<Counter>();
    auto b = std::make_shared<Counter>();
    a->push(L);
    lua_setglobal(L, "a");
    b->push(L);
    lua_setglobal(L, "b");
    EXPECT_EQ(Counter::hooks, 1);
    EXPECT_EQ(Eval("a:bump() return a:bump(), b:bump()"), "2,1");
    // Scripts reach the methods, never the metatable: no finalizer of their own, no early call of ours.
    EXPECT_EQ(Eval("return getmetatable(a), a.__gc, a.__index, a.__metatable"), "false,nil,nil,nil");
    EXPECT_EQ(a.use_count(), 2);
    ASSERT_TRUE(Run("a = nil b = nil collectgarbage()"));
    EXPECT_EQ(a.use_count(), 1);
    Counter loose;
    EXPECT_THROW(loose.push(L), std::bad_weak_ptr);
}

TEST_F(LuaCallTest, TheBinderRunsOncePerState) {
    int runs = 0;
    auto binder = [&](lua_State*) { ++runs; };
    quillon::lua::run_once_per_state(L, "_test_marker", binder);
    quillon::lua::run_once_per_state(L, "_test_marker", binder);
    EXPECT_EQ(runs, 1);
    Script::NewState();
    quillon::lua::run_once_per_state(Script::Get()->L, "_test_marker", binder);
    EXPECT_EQ(runs, 2);
    quillon::lua::run_once_per_state(nullptr, "_test_marker", binder);
    EXPECT_THROW(quillon::lua::run_once_per_state(Script::Get()->L, "_other", {}), std::bad_function_call);
}

TEST_F(LuaCallTest, TextsCrossTheBoundaryInTheAnsiCodePage) {
    EXPECT_EQ(std::u16string(ToWideChar(nullptr)), u"");
    EXPECT_EQ(std::u16string(ToWideChar("abc")), u"abc");
    const char16_t* first = ToWideChar("one");
    const char16_t* second = ToWideChar("two");
    EXPECT_EQ(std::u16string(first), u"one") << "scratch buffers rotate";
    EXPECT_EQ(std::u16string(second), u"two");
    EXPECT_EQ(ToMultiByteString(u"xyz"), "xyz");
    EXPECT_EQ(ToNarrowString(nullptr), "");
    std::u16string big(40000, u'a');
    Script::PushWideString(L, big.c_str());
    EXPECT_EQ(lua_objlen(L, -1), 32767u) << "cut to the buffer";
    Script::PushWideString(L, nullptr);
    EXPECT_EQ(lua_objlen(L, -1), 0u);
    lua_settop(L, 0);
    quillon::lua::abs_index_t at(L, -1);
    EXPECT_EQ(at.index, 0);
}

} // namespace
} // namespace scripttest::LuaCall_test
