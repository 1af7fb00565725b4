// Error texts: the kinds, the message handler's call stack with locals, the value formatter and the path
// separators.
#include "script/LuaScript.h"
#include "script/ScriptDiagnostics.h"
#include "tests/support/script/ScriptFixture.h"

#include <lua.hpp>

#include <sstream>

namespace scripttest::ScriptDiagnostics_test {
namespace {

class DiagnosticsTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        Start({});
        L = Script::Get()->L;
    }
    // The error text the handler gives for a chunk that fails.
    std::string ErrorOf(const std::string& text) {
        lua_pushcfunction(L, &Script::MessageHandler);
        EXPECT_EQ(luaL_loadbuffer(L, text.data(), text.size(), "=chunk"), 0);
        EXPECT_NE(lua_pcall(L, 0, 0, -2), 0);
        std::string out = lua_tostring(L, -1);
        lua_settop(L, 0);
        return out;
    }
    std::string Format(const std::string& expression, bool expand = true) {
        luaL_dostring(L, ("return " + expression).c_str());
        std::ostringstream out;
        Script::FormatValue(out, LuaValueRef{expand, expand, -1, L});
        lua_settop(L, 0);
        return out.str();
    }
    lua_State* L = nullptr;
};

TEST_F(DiagnosticsTest, AFrameEntryShowsLineNameAndVisibleLocals) {
    std::string text = ErrorOf("local function step()\n"
                               "  local a = 1\n"
                               "  local _b = 2\n"
                               "  error('stop')\n"
                               "end\n"
                               "step()\n");
    EXPECT_EQ(text.rfind("chunk:4: stop\r\n-- Lua call stack\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\"chunk\"(4): step() a=1\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("_b="), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 4), "--\r\n");
    EXPECT_EQ(text.find("\r\n--\r\n"), std::string::npos) << "no line end after the last entry: " << text;
}

TEST_F(DiagnosticsTest, NonTextErrorsAndStacksWithoutLuaFrames) {
    std::string text = ErrorOf("error({})");
    EXPECT_EQ(text.rfind("unknown error\r\n-- Lua call stack\r\n", 0), 0u) << text;
    lua_pushstring(L, "plain");
    EXPECT_EQ(Script::ComposeErrorText(L, nullptr), "plain\r\n-- Lua call stack\r\n--\r\n");
    lua_settop(L, 0);
}

TEST_F(DiagnosticsTest, ReportKindsFollowTheStatus) {
    struct Case {
        int status;
        const char* expected;
    } cases[] = {
        {LUA_ERRRUN, "SCRIPT RUNTIME ERROR : oops"}, {LUA_ERRSYNTAX, "SCRIPT SYNTAX ERROR : oops"},
        {LUA_ERRMEM, "SCRIPT MEMORY ERROR : oops"},  {LUA_ERRFILE, "SCRIPT FILE ERROR : oops"},
        {LUA_ERRERR, "executing buffer :  : oops"},
    };
    for (const Case& c : cases) {
        log.clear();
        int before = Script::ErrorCount;
        lua_pushstring(L, "oops");
        Script::ReportError(L, c.status, "executing buffer");
        lua_settop(L, 0);
        EXPECT_TRUE(log.contains(c.expected)) << c.status << ": " << log.text();
        EXPECT_TRUE(log.contains(std::string(Script::SourcePath()) + " : executing buffer : "));
        EXPECT_EQ(Script::ErrorCount, before + 1);
    }
}

TEST_F(DiagnosticsTest, TheFormatterWritesEveryTypeAndStopsAtRepeatedTables) {
    EXPECT_EQ(Format("nil"), "nil");
    EXPECT_EQ(Format("true"), "true");
    EXPECT_EQ(Format("1.5"), "1.5");
    EXPECT_EQ(Format("'x'"), "\"x\"");
    EXPECT_EQ(Format("{10, 20, x = 1}"), "{10,20, \"x\"=1}");
    EXPECT_EQ(Format("{}"), "{}");
    EXPECT_EQ(Format("{{1}}"), "{{1}}");
    EXPECT_EQ(Format("{1}", false).front(), '{');
    EXPECT_NE(Format("{1}", false), "{1}");
    EXPECT_EQ(Format("print").rfind("fun(", 0), 0u);
    EXPECT_EQ(Format("coroutine.create(function() end)").rfind("co(", 0), 0u);
    std::string self = Format("(function() local t = {} t.me = t t[1] = t return t end)()");
    EXPECT_EQ(self, "{{...}, \"me\"={...}}");
    // A long chain is cut at the depth bound instead of exhausting the stack.
    std::string deep = Format("(function() local t = {} for i = 1, 200 do t = {t} end return t end)()");
    EXPECT_NE(deep.find("{...}"), std::string::npos);
}

TEST_F(DiagnosticsTest, AScriptHoldingAHoardGetsAShortReport) {
    // A text of a megabyte, a table of a hundred thousand texts, and both again in every frame of a deep
    // recursion.
    std::string text =
        ErrorOf("local hoard = {}\n"
                "for i = 1, 100000 do hoard[i] = string.rep('x', 20) .. i end\n"
                "local page = string.rep('y', 1048576)\n"
                "local function dig(n, p, t) if n == 0 then error('stop') end dig(n - 1, p, t) end\n"
                "dig(500, page, hoard)\n");
    EXPECT_EQ(text.rfind("chunk:4: stop\r\n-- Lua call stack\r\n", 0), 0u) << text.substr(0, 200);
    EXPECT_LT(text.size(), size_t(256) << 10);
    EXPECT_NE(text.find("...(1048576 bytes)"), std::string::npos);
    EXPECT_NE(text.find("\"chunk\"(5):"), std::string::npos) << "the outermost frame is still there";
    EXPECT_EQ(Format("string.rep('z', 300)"), "\"" + std::string(256, 'z') + "\"...(300 bytes)");
}

TEST_F(DiagnosticsTest, UserdataShowsItsTostringWhenExpanded) {
    lua_newuserdata(L, 4);
    lua_newtable(L);
    luaL_dostring(L, "return function() return 'thing' end");
    lua_setfield(L, -2, "__tostring");
    lua_setmetatable(L, -2);
    std::ostringstream expanded, plain;
    Script::FormatValue(expanded, LuaValueRef{true, true, -1, L});
    Script::FormatValue(plain, LuaValueRef{false, false, -1, L});
    lua_settop(L, 0);
    EXPECT_NE(expanded.str().find(",4,thing>"), std::string::npos) << expanded.str();
    EXPECT_NE(plain.str().find(",4>"), std::string::npos) << plain.str();
}

TEST_F(DiagnosticsTest, SlashesBecomeBackslashes) {
    EXPECT_EQ(Script::NormalizePathText("a/b/\\c\\d"), "a\\b\\c\\d");
    EXPECT_EQ(Script::NormalizePathText("//"), "\\\\");
    EXPECT_STREQ(ToUtf8("abc"), "abc");
    EXPECT_STREQ(ToUtf8(nullptr), "");
}

} // namespace
} // namespace scripttest::ScriptDiagnostics_test
