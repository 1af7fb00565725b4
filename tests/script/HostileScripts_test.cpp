// Hostile scripts in the game's own Lua state: every way out to files, the process or unchecked bytecode is
// refused with a log line naming the script, and runaway scripts (endless loops, self-calls, memory hogs,
// work inside library functions, patterns that nest too deep, finalizers) end with a named log line while the
// game goes on.
#include "qlib/PackArchive.h"
#include "script/LuaScript.h"
#include "script/ScriptLimits.h"
#include "tests/support/script/ScriptFixture.h"

#include <lua.hpp>

#include <chrono>
#include <filesystem>

namespace scripttest::HostileScripts_test {
namespace {

namespace fs = std::filesystem;

const char* kLabels = R"(
function labels(name, t)
    _G["_" .. name .. "_jump_"] = function(l) end
    _G["_" .. name .. "_loop_"] = function(l) local r = t[l] return r[1], r[2], r[3] end
    _G["_" .. name .. "_exist_"] = function(l) return t[l] ~= nil end
end
)";

class HostileScriptTest : public ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        saved = ScriptLimits::Current();
    }
    void TearDown() override {
        ScriptLimits::Set(saved);
        ScriptFixture::TearDown();
    }
    // Runs the text as the script file "hostile.lua"; true when it ran to its end without an error.
    static bool RunHostile(const std::string& text) {
        return Script::LoadBuffer((const BYTE*)text.data(), text.size(), u"script\\hostile.lua");
    }
    // The game goes on: the state still runs scripts.
    void ExpectTheGameGoesOn(const std::string& what) {
        EXPECT_TRUE(Run("alive = (alive or 0) + 1")) << what;
        EXPECT_GE(Number("alive"), 1) << what;
    }
    static void SmallLimits() {
        ScriptLimits::Limits limits;
        // The budget counts one instruction for 8 bytes allocated: it lets a hog reach the ceiling first.
        limits.instructions = 30'000'000;
        limits.memory = size_t(48) << 20;
        ScriptLimits::Set(limits);
    }

    ScriptLimits::Limits saved;
};

// A precompiled chunk made outside the game's state.
std::string Bytecode(const char* text) {
    lua_State* L = luaL_newstate();
    luaL_loadstring(L, text);
    std::string bytes;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* ud) {
            static_cast<std::string*>(ud)->append((const char*)p, n);
            return 0;
        },
        &bytes);
    lua_close(L);
    return bytes;
}

TEST_F(HostileScriptTest, EveryWayOutOfTheGameIsRefusedWithALineNamingTheScript) {
    Start({{"_global.lua", kLabels}});
    const std::string outside = (dir.path() / "written-by-a-script.txt").string();
    const std::string bytecode = Bytecode("escaped = true");
    lua_State* L = Script::Get()->L;
    lua_pushlstring(L, bytecode.data(), bytecode.size());
    lua_setglobal(L, "compiled");
    lua_pushstring(L, outside.c_str());
    lua_setglobal(L, "outside");

    struct Case {
        const char* script;
        const char* line; // what the log line says
    } cases[] = {
        {"io.open(outside, 'w')", "io.open is not available to scripts."},
        {"io.input(outside) return io.read('*a')", "io.input is not available to scripts."},
        {"io.output(outside) io.write('x')", "io.output is not available to scripts."},
        {"io.tmpfile()", "io.tmpfile is not available to scripts."},
        {"io.lines(outside)", "io.lines is not available to scripts."},
        {"io.popen('true')", "io.popen is not available to scripts."},
        {"io.stdout = nil", "io is not available to scripts."},
        {"require('io').open(outside, 'w')", "io.open is not available to scripts."},
        {"os.getenv('HOME')", "os.getenv is not available to scripts."},
        {"os.setlocale('C')", "os.setlocale is not available to scripts."},
        {"os.execute('true')", "os.execute is not available to scripts."},
        {"os.remove(outside)", "os.remove is not available to scripts."},
        {"os.exit(3)", "os.exit is not available to scripts."},
        {"debug.sethook()", "debug.sethook is not available to scripts."},
        {"debug.getinfo(1)", "debug.getinfo is not available to scripts."},
        {"require('debug').getregistry()", "debug.getregistry is not available to scripts."},
        {"string.dump(print)", "string.dump is not available to scripts."},
        {"('x'):dump()", "string.dump is not available to scripts."},
        {"dofile(outside)", "dofile is not available to scripts."},
        {"loadfile(outside)", "loadfile is not available to scripts."},
        {"package.loadlib(outside, 'f')", "package.loadlib is not available to scripts."},
        {"pcall(io.open, outside, 'w') error('caught')", "io.open is not available to scripts."},
        {"local f, e = loadstring(compiled) assert(not f and e:find('precompiled')) error('refused')",
         "loadstring: a precompiled chunk is accepted only from the program's archives."},
        {"local once = compiled local f, e = load(function() local s = once once = nil return s end) "
         "assert(not f and e:find('precompiled')) error('refused')",
         "load: a precompiled chunk is accepted only from the program's archives."},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(RunHostile(c.script)) << c.script;
        EXPECT_TRUE(log.contains(c.line)) << c.script << "\n" << log.text();
        EXPECT_TRUE(log.contains("hostile.lua")) << c.script << "\n" << log.text();
        EXPECT_FALSE(fs::exists(outside)) << c.script;
        ExpectTheGameGoesOn(c.script);
    }
    EXPECT_EQ(Number("escaped"), -1);

    // What the game's own scripts use is still there: text chunks, the clock and the calendar.
    EXPECT_TRUE(Run(R"(
        assert(loadstring("return 1 + 1")() == 2)
        local parts = {"return ", "40 + 2"}
        assert(load(function() return table.remove(parts, 1) end)() == 42)
        assert(type(os.time()) == "number" and type(os.clock()) == "number")
        assert(os.date("%Y", 0) and os.difftime(2, 1) == 1)
        assert(#package.loaders == 1))"))
        << log.text();
}

TEST_F(HostileScriptTest, RunawayScriptsEndWithANamedLineAndTheGameGoesOn) {
    Start({{"_global.lua", kLabels}});
    SmallLimits();
    struct Case {
        const char* script;
        const char* line;
    } cases[] = {
        {"while true do end", "the script ran 30000000 instructions in one call and is stopped."},
        {"local n = 0 repeat n = n + 1 until n < 0", "the script ran 30000000 instructions in one call"},
        // Catching the stop does not let the loop go on.
        {"while true do pcall(function() while true do end end) end", "instructions in one call"},
        {"local co = coroutine.create(function() while true do end end) while true do coroutine.resume(co) "
         "end",
         "instructions in one call"},
        {"local function f() return f() end f()", "instructions in one call"},
        {"local function f() return 1 + f() end f()", "stack overflow"},
        {"local t = {} while true do t[#t + 1] = string.rep('x', 1000000) .. #t end",
         "the script's memory would pass its ceiling of 48 MiB"},
        {"local s = 'x' while true do s = s .. s end", "would pass"},
        // Texts and repetitions past the largest value, however the count is written.
        {"return string.rep('x', 1e12)", "would pass the limit of 4 MiB for one value"},
        {"return string.rep('x', 2^31)", "would pass the limit of 4 MiB for one value"},
        {"return string.rep('x', 1e9)", "would pass the limit of 4 MiB for one value"},
        {"return string.rep('x', 300 * 2^20)", "would pass the limit of 4 MiB for one value"},
        {"local s = string.rep('x', 2^21) return s .. s .. s", "would pass the limit of 4 MiB for one value"},
        // Work inside library functions counts into the budget: the same 1 MB text made again and again (it
        // takes no more memory), a search through a long text, backtracking, moves and sorts of a table.
        {"local t = {} for i = 1, 100000 do t[i] = string.rep('x', 1048576) end", "instructions in one call"},
        {"local s = string.rep('a', 4194304) while true do s:find('b', 1, true) end",
         "instructions in one call"},
        {"return string.find(string.rep('a', 5000), string.rep('a*', 12) .. 'b')",
         "instructions in one call"},
        {"local t = {} for i = 1, 1e6 do table.insert(t, 1, i) end", "instructions in one call"},
        {"local t = {} for i = 1, 1e5 do t[i] = '' end while true do table.concat(t) end",
         "instructions in one call"},
        {"local t = {} for i = 1, 1e5 do t[i] = i end while true do table.sort(t) end",
         "instructions in one call"},
        {"local t = {} for i = 1, 5e4 do t[-i] = i end while true do table.maxn(t) end",
         "instructions in one call"},
        {"local s = string.rep(' ', 2^20) while true do tonumber(s) end", "instructions in one call"},
        {"while true do collectgarbage() end", "instructions in one call"},
        // The matcher's nesting is bounded: no stack overflow that no pcall could catch.
        {"return string.find(string.rep('a', 1048576), string.rep('a?', 1048576))", "pattern too complex"},
        {"return string.gsub(string.rep('a', 1048576), string.rep('a?', 1048576), '')",
         "pattern too complex"},
        // A finalizer would run with no count looking, and a stopped collector would stop it for every call.
        {"local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil "
         "collectgarbage()",
         "newproxy is not available to scripts."},
        {"collectgarbage('stop')", "collectgarbage(\"stop\") is not available to scripts."},
        {"collectgarbage('setpause', 0)", "collectgarbage(\"setpause\") is not available to scripts."},
        {"collectgarbage('setstepmul', 1e9)", "collectgarbage(\"setstepmul\") is not available to scripts."},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(RunHostile(c.script)) << c.script;
        EXPECT_TRUE(log.contains(c.line)) << c.script << "\n" << log.text();
        EXPECT_TRUE(log.contains("hostile.lua")) << c.script << "\n" << log.text();
        ExpectTheGameGoesOn(c.script);
    }
    // A repetition of nothing costs nothing, however often; the largest value still fits; what the game's
    // scripts do with the collector still works.
    ScriptLimits::Set(saved);
    EXPECT_TRUE(RunHostile("assert(string.rep('', 1e15) == '' and string.rep('ab', 3) == 'ababab')"));
    EXPECT_TRUE(RunHostile("assert(#string.rep('ab', 2^21) == 2^22 and string.rep('x', 2.9) == 'xx')"));
    EXPECT_TRUE(RunHostile("collectgarbage() collectgarbage('step') collectgarbage('restart') "
                           "assert(collectgarbage('count') > 0)"))
        << log.text();
    lua_gc(Script::Get()->L, LUA_GCCOLLECT, 0);
    EXPECT_LT(ScriptLimits::MemoryInUse(Script::Get()->L), size_t(16) << 20) << "the hog's memory is freed";
}

TEST_F(HostileScriptTest, NativeWorkThatNoCountSeesEndsAtTheTimeLimit) {
    Start({{"_global.lua", kLabels}});
    ScriptLimits::Limits limits;
    limits.milliseconds = 200;
    ScriptLimits::Set(limits);
    // Each comparison of the two texts is one instruction that reads through 4 MiB: within the instruction
    // budget this loop would run for hours.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(
        RunHostile("local a = string.rep('a', 2^22 - 1) .. 'b' local b = string.rep('a', 2^22 - 1) .. 'c' "
                   "while true do local _ = a < b end"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(log.contains("the script ran longer than 200 ms in one call and is stopped.")) << log.text();
    EXPECT_TRUE(log.contains("hostile.lua")) << log.text();
    ExpectTheGameGoesOn("after the long comparisons");
}

TEST_F(HostileScriptTest, AnEndlessLoopInTheGlobalScriptStopsWithinTheGamesOwnBudget) {
    // The real budget: the start of the game is not frozen, reload still runs.
    Start({{"_global.lua", "function reload() reloaded = true end\nwhile true do end"}});
    EXPECT_EQ(String("reloaded"), "true");
    EXPECT_TRUE(log.contains("_global.lua")) << log.text();
    EXPECT_TRUE(log.contains("instructions in one call and is stopped.")) << log.text();
    ExpectTheGameGoesOn("after _global");
}

TEST_F(HostileScriptTest, LabelsThatNeverSettleStopWithANamedLine) {
    struct Case {
        const char* labels;
        const char* line;
        size_t deepest; // the script stack may not grow past this
    } cases[] = {
        {R"(labels("main", { top = {"c", "", "top"} }))", "the script stack is full (256 labels", 256},
        {R"(labels("main", { top = {"j", "", "top"} }))", "hand-overs in one frame without a pause", 1},
        {R"(labels("main", { top = {"e", "main", "top"} }))", "hand-overs in one frame without a pause", 1},
        {R"(labels("main", { top = {"j", "", "nowhere"} }))", "label is not found.", 1},
        {R"(labels("main", { top = {"c", "main", "nowhere"} }))", "label is not found.", 1},
    };
    for (const Case& c : cases) {
        Script::Shutdown();
        ClosePackArchives();
        Start({{"_global.lua", kLabels}, {"main.lua", c.labels}});
        log.clear();
        ASSERT_TRUE(ExecScript(ScriptPath("main").c_str(), "top")) << c.labels;
        EXPECT_FALSE(RunScript()) << c.labels;
        EXPECT_TRUE(log.contains(c.line)) << c.labels << "\n" << log.text();
        EXPECT_TRUE(log.contains("main.lua")) << c.labels << "\n" << log.text();
        EXPECT_LE(Script::Get()->stack.size(), c.deepest) << c.labels;
        // The game goes on: the next call into the scripts resets the error count.
        ExpectTheGameGoesOn(c.labels);
        EXPECT_EQ(Script::ErrorCount, 0) << c.labels;
    }
}

} // namespace
} // namespace scripttest::HostileScripts_test
