// The script core over an in-memory archive: label hand-overs and their notifications, the error block,
// loading, print and coroutine_resume.
#include "app/Process.h"
#include "qlib/string_cast.h"
#include "script/LuaScript.h"
#include "tests/support/script/ScriptFixture.h"

#include <lua.hpp>

namespace scripttest::LuaScript_test {
namespace {

// Labels whose loop answers come from Lua tables; every jump and loop call is noted in `calls`.
const char* kGlobal = R"(
function reload() reloads = (reloads or 0) + 1 end
function init() inits = (inits or 0) + 1 end
calls = ""
function note(s) calls = calls .. s .. " " end
function labels(name, t)
    _G["_" .. name .. "_jump_"] = function(l) note(name .. ".jump." .. l) end
    _G["_" .. name .. "_loop_"] = function(l)
        note(name .. ".loop." .. l)
        local r = t[l]
        if type(r) == "function" then return r() end
        return r[1], r[2], r[3]
    end
    _G["_" .. name .. "_exist_"] = function(l) return t[l] ~= nil end
end
)";

class ScriptCoreTest : public ScriptFixture {
  protected:
    void StartWith(const std::map<std::string, std::string>& scripts) {
        std::map<std::string, std::string> all = scripts;
        all["_global.lua"] = kGlobal;
        Start(all);
        RecordNotifications();
    }
};

TEST_F(ScriptCoreTest, InitLoadsTheGlobalScriptAndCallsReloadAndInitOnce) {
    StartWith({});
    EXPECT_EQ(Number("reloads"), 1);
    // "init" runs on the first start of the program only; another test may have made it.
    Script::Shutdown();
    Script::Init();
    EXPECT_EQ(Number("reloads"), 1);
    EXPECT_EQ(Number("inits"), -1);
    EXPECT_EQ(Script::GlobalVarNames.size() >= 4, true);
}

TEST_F(ScriptCoreTest, HandOversOfOneFrameFollowJumpCallExecAndReturn) {
    StartWith({
        {"main.lua", R"(labels("main", {
            top = {"j", "", "two"},
            two = function() if twice then return nil end twice = true return "c", "sub", "s1" end }))"},
        {"sub.lua", R"(labels("sub", { s1 = {"e", "other", "o1"} }))"},
        {"other.lua", R"(labels("other", { o1 = {"r"} }))"},
    });
    ASSERT_TRUE(ExecScript(ScriptPath("main").c_str(), "top"));
    EXPECT_EQ(notifications, (std::vector<std::string>{"PushProcess+", "AfterExec+"}));
    notifications.clear();

    EXPECT_TRUE(RunScript());
    EXPECT_EQ(String("calls"),
              "main.jump.top main.loop.top main.jump.two main.loop.two sub.jump.s1 sub.loop.s1 "
              "other.jump.o1 other.loop.o1 main.jump.two main.loop.two ");
    EXPECT_EQ(notifications, (std::vector<std::string>{
                                 "PopProcess", "PushProcess+", "AfterJump+", // j
                                 "PushProcess+", "AfterCall+",               // c
                                 "PopProcess", "PushProcess+", "AfterExec+", // e
                                 "PopProcess", "IsTopScript",                // r
                                 "PopProcess", "PushProcess+",               // the caller entered again
                             }));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"main:two"}));
    EXPECT_EQ(quillon::narrow_from_wide(Script::GetStackName(0)), "main");
    EXPECT_STREQ(Script::GetStackLabel(0), "two");
    EXPECT_EQ(Script::GetStackName(1), nullptr);
}

TEST_F(ScriptCoreTest, AReturnBelowAnotherProcessStopsTheFrame) {
    StartWith({
        {"main.lua", R"(labels("main", { top = {"c", "", "inner"}, inner = {"r"} }))"},
    });
    ASSERT_TRUE(ExecScript(ScriptPath("main").c_str(), "top"));
    isTopAnswer = 0;
    EXPECT_TRUE(RunScript());
    // The caller label is not entered again while another process is on top.
    EXPECT_EQ(Stack(), (std::vector<std::string>{"main:top"}));
    EXPECT_EQ(String("calls"), "main.jump.top main.loop.top main.jump.inner main.loop.inner ");
}

TEST_F(ScriptCoreTest, ANilCodeKeepsTheLabelAndReturnOnTheLastEntryEmptiesTheStack) {
    StartWith({{"main.lua", R"(labels("main", {
        top = function() n = (n or 0) + 1 if n < 3 then return nil end return "r" end }))"}});
    ASSERT_TRUE(ExecScript(ScriptPath("main").c_str(), "top"));
    EXPECT_TRUE(RunScript());
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(Stack(), (std::vector<std::string>{"main:top"}));
    EXPECT_TRUE(RunScript());
    EXPECT_TRUE(Stack().empty());
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(Number("n"), 3);
}

TEST_F(ScriptCoreTest, ResultErrorsBlockTheScriptUntilACallResetsTheCount) {
    StartWith({{"main.lua", R"(labels("main", {
        top = function() n = (n or 0) + 1 return mode end }))"}});
    ASSERT_TRUE(ExecScript(ScriptPath("main").c_str(), "top"));
    struct Case {
        const char* mode;
        const char* line;
    } cases[] = {
        {"'x'", "error: RunScript: result code error. x"},
        {"{}", "error: RunScript: result code error. ?"},
        {"'j'", "error: RunScript: no label for the code j."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(std::string("mode = ") + c.mode + " n = 0"));
        log.clear();
        EXPECT_FALSE(RunScript()) << c.mode;
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        EXPECT_TRUE(log.contains("-- Script call stack")) << c.mode;
        EXPECT_FALSE(RunScript());
        EXPECT_EQ(Number("n"), 1) << "blocked after the error";
    }
    // A failing loop function.
    ASSERT_TRUE(Run("_main_loop_ = function() error('boom') end"));
    log.clear();
    EXPECT_FALSE(RunScript());
    EXPECT_TRUE(log.contains("SCRIPT RUNTIME ERROR")) << log.text();
    EXPECT_TRUE(log.contains("calling function<_main_loop_>"));
    EXPECT_GT(Script::ErrorCount, 0);
}

TEST_F(ScriptCoreTest, LuaNamesReplaceEveryCharacterThatIsNotAWordCharacter) {
    StartWith({{"a-b.lua", R"(
        function _a_b_jump_(l) jumped = l end
        function _a_b_loop_(l) return nil end
        function _a_b_exist_(l) return l == "here" or l == "start" end)"}});
    ASSERT_TRUE(ExecScript(ScriptPath("a-b").c_str(), "start"));
    EXPECT_EQ(String("jumped"), "start");
    EXPECT_TRUE(Script::LabelExists(nullptr, "here"));
    EXPECT_FALSE(Script::LabelExists(nullptr, "elsewhere"));
    EXPECT_EQ(ScriptLuaName(u"x.y z"), u"x_y_z");
}

TEST_F(ScriptCoreTest, ALabelMayStartWhenItsScriptRunsAndDoesNotDenyIt) {
    EXPECT_TRUE(LabelMayExist(ScriptPath("main").c_str(), "top")) << "no core: nothing to ask";
    StartWith({{"main.lua", R"(labels("main", { top = {nil} }))"},
               {"silent.lua", "function _silent_jump_() end"},
               {"broken.lua", "this is not lua"}});
    EXPECT_TRUE(LabelMayExist(ScriptPath("main").c_str(), "top"));
    EXPECT_FALSE(LabelMayExist(ScriptPath("main").c_str(), "nowhere"));
    EXPECT_TRUE(LabelMayExist(ScriptPath("silent").c_str(), "any")) << "a script that does not answer";
    EXPECT_FALSE(LabelMayExist(ScriptPath("broken").c_str(), "top"));
    EXPECT_FALSE(LabelMayExist(ScriptPath("absent").c_str(), "top"));
}

TEST_F(ScriptCoreTest, LabelExistsWithAnEmptyStackLoadsNothing) {
    StartWith({{"counted.lua", "loads = (loads or 0) + 1"}});
    EXPECT_FALSE(Script::LabelExists(ScriptPath("counted").c_str(), "top"));
    EXPECT_EQ(Number("loads"), -1);
}

TEST_F(ScriptCoreTest, AScriptRunsOncePerPathAndAFailedChunkIsNotRemembered) {
    StartWith({{"counted.lua", "loads = (loads or 0) + 1"},
               {"broken.lua", "tries = (tries or 0) + 1 error('no')"}});
    std::u16string counted = ScriptPath("counted");
    EXPECT_TRUE(LoadScript(counted.c_str()));
    EXPECT_TRUE(LoadScript(counted.c_str()));
    EXPECT_EQ(Number("loads"), 1);
    std::u16string broken = ScriptPath("broken");
    EXPECT_FALSE(LoadScript(broken.c_str()));
    EXPECT_FALSE(LoadScript(broken.c_str()));
    EXPECT_EQ(Number("tries"), 2);
    log.clear();
    EXPECT_FALSE(LoadScript(ScriptPath("missing").c_str()));
    EXPECT_TRUE(log.contains("error: LoadScript: script is not found.")) << log.text();
    log.clear();
    EXPECT_FALSE(CallScript(ScriptPath("missing").c_str(), "top", ": CallScript:"));
    EXPECT_TRUE(log.contains("error: CallScript: script is not found.")) << log.text();
    EXPECT_TRUE(log.contains("[top]"));
}

TEST_F(ScriptCoreTest, PrecompiledChunksLoadOnlyFromTheArchives) {
    StartWith({});
    lua_State* L = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(L, "compiled = 7"), 0);
    std::string bytes;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* ud) {
            static_cast<std::string*>(ud)->append((const char*)p, n);
            return 0;
        },
        &bytes);
    lua_close(L);
    ASSERT_EQ(bytes[0], '\x1B');
    log.clear();
    EXPECT_FALSE(Script::LoadBuffer((const BYTE*)bytes.data(), bytes.size(), u"loose"));
    EXPECT_TRUE(log.contains("precompiled chunk")) << log.text();
    EXPECT_EQ(Number("compiled"), -1);
    EXPECT_TRUE(Script::LoadBuffer((const BYTE*)bytes.data(), bytes.size(), u"packed", true));
    EXPECT_EQ(Number("compiled"), 7);
}

TEST_F(ScriptCoreTest, MissingFunctionsAreCountedAndLeaveTheStackAsItWas) {
    StartWith({});
    lua_State* L = Script::Get()->L;
    int top = lua_gettop(L);
    EXPECT_FALSE(Script::CallFunction("absent"));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(Script::ErrorCount, 1);
    EXPECT_TRUE(log.contains("calling function<absent> : the function not found.")) << log.text();
    ScriptValues args, results;
    args.AddNumber(2);
    args.AddString("x");
    args.AddBoolean(true);
    ASSERT_TRUE(Run("function echo(a, b, c) return c, b, a, {} end"));
    EXPECT_TRUE(Script::CallFunction("echo", &results, 4, &args));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].boolean);
    EXPECT_STREQ(results.GetString(1), "x");
    EXPECT_EQ(results[2].number, 2);
    EXPECT_EQ(results[3].type, LUA_TTABLE) << "a table comes back without a value";
    EXPECT_EQ(results.GetString(3), nullptr);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptCoreTest, PrintWritesTabSeparatedValuesAndALineEnd) {
    StartWith({});
    log.clear();
    ASSERT_TRUE(Run("print(1, 2, 3)"));
    EXPECT_TRUE(log.contains("1\t2\t3\r\n")) << log.text();
}

TEST_F(ScriptCoreTest, CoroutineResumeReportsStatesAndTheCoroutinesOwnStack) {
    StartWith({});
    ASSERT_TRUE(Run(R"(
        local co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
        ok1, v1 = coroutine_resume(co, 1)
        ok2, v2 = coroutine_resume(co, 5)
        ok3, v3 = coroutine_resume(co)
        local bad = coroutine.create(function() local inside = 42 error("deep") end)
        ok4, v4 = coroutine_resume(bad)
        ok5, v5 = pcall(coroutine_resume, 3))"));
    EXPECT_EQ(String("ok1") + String("v1"), "true2");
    EXPECT_EQ(String("ok2") + String("v2"), "true10");
    EXPECT_EQ(String("ok3"), "false");
    EXPECT_EQ(String("v3"), "cannot resume dead coroutine");
    EXPECT_EQ(String("ok4"), "false");
    std::string v4 = String("v4");
    EXPECT_NE(v4.find("deep\r\n-- Lua call stack\r\n"), std::string::npos) << v4;
    EXPECT_NE(v4.find("inside=42"), std::string::npos) << v4;
    EXPECT_NE(String("v5").find("coroutine expected"), std::string::npos);
}

TEST_F(ScriptCoreTest, TheProcessFactoryKeepsOneScriptProcessPerEntry) {
    StartWith({{"main.lua", R"(labels("main", { top = {"c", "", "inner"}, inner = {nil} }))"}});
    Script::Get()->callback = &Script::ProcessFactory;
    size_t base = GetProcessStack().size();
    ASSERT_TRUE(ExecScript(ScriptPath("main").c_str(), "top"));
    EXPECT_EQ(GetProcessStack().size(), base + 1);
    EXPECT_TRUE(IsTopProcess("Script"));
    RunScript();
    EXPECT_EQ(GetProcessStack().size(), base + 2);
    ASSERT_TRUE(ExecScript(ScriptPath("main").c_str(), "top"));
    EXPECT_EQ(GetProcessStack().size(), base + 2) << "exec replaces the top entry and its process";
}

TEST_F(ScriptCoreTest, RemovedLibraryFunctionsAreRefused) {
    StartWith({});
    ASSERT_TRUE(Run(R"(
        gone = 0
        for _, f in pairs({os.execute, os.exit, os.remove, os.rename, os.tmpname, io.popen, io.open,
                            io.lines, dofile, loadfile, package.loadlib}) do
            if pcall(f) then gone = gone + 1 end
        end
        searchers = #package.loaders
        kept = type(os.time) .. type(string.format))"));
    EXPECT_EQ(Number("gone"), 0);
    EXPECT_EQ(Number("searchers"), 1);
    EXPECT_EQ(String("kept"), "functionfunction");
}

} // namespace
} // namespace scripttest::LuaScript_test
