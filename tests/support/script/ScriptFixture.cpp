#include "tests/support/script/ScriptFixture.h"

#include "app/Process.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "qlib/PackArchive.h"
#include "qlib/string_cast.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/script/ScenarioFixture.h"

#include <lua.hpp>

#include <cstdlib>

namespace scripttest {

std::vector<std::string> ScriptFixture::notifications;
int ScriptFixture::isTopAnswer = 1;

namespace {
int32_t Recorder(Script*, int32_t command, int32_t result, int32_t) {
    static const char* const kNames[] = {"AfterExec",   "AfterCall",   "AfterJump",
                                         "IsTopScript", "PushProcess", "PopProcess"};
    std::string text = command >= 0 && command <= 5 ? kNames[command] : "?";
    if (command != Script::IsTopScript && command != Script::PopProcess)
        text += result ? "+" : "-";
    ScriptFixture::notifications.push_back(text);
    return command == Script::IsTopScript ? ScriptFixture::isTopAnswer : 1;
}
} // namespace

void ScriptFixture::SetUp() {
    ClosePackArchives();
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    program = GamePathFromHostPath(dir.path().string()) + u"\\";
    notifications.clear();
    isTopAnswer = 1;
    Script::ErrorCount = 0;
    ResetScenarioFlags();
}

void ScriptFixture::TearDown() {
    Script::Shutdown();
    // Processes the core made and did not release.
    while (CProcess* p = GetTopProcess())
        delete p;
    ClosePackArchives();
    unsetenv("VELMORRA_PROGRAM_DIR");
}

void ScriptFixture::Start(const std::map<std::string, std::string>& scripts) {
    testsupport::PakWriter w;
    for (const auto& [name, text] : scripts)
        w.add_file("script/" + name, text);
    dir.write("scripts.pak", w.build());
    ASSERT_TRUE(OpenPackArchive((program + u"scripts.pak").c_str()));
    Script::Init();
    ASSERT_NE(Script::Get(), nullptr);
}

void ScriptFixture::RecordNotifications() {
    Script::Get()->callback = &Recorder;
}

bool ScriptFixture::Run(const std::string& text) {
    return Script::LoadBuffer((const BYTE*)text.data(), text.size(), u"test");
}

double ScriptFixture::Number(const char* global) {
    lua_State* L = Script::Get()->L;
    lua_getglobal(L, global);
    double v = lua_isnil(L, -1) ? -1 : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

std::string ScriptFixture::String(const char* global) {
    return Eval(std::string("return ") + global);
}

std::string ScriptFixture::Eval(const std::string& chunk) {
    lua_State* L = Script::Get()->L;
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        std::string e = lua_tostring(L, -1);
        lua_settop(L, 0);
        size_t at = e.find("]:1: ");
        return "error: " + (at == std::string::npos ? e : e.substr(at + 5));
    }
    std::string out;
    int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        if (i > 1)
            out += ",";
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        out += lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    return out;
}

std::vector<std::string> ScriptFixture::Stack() {
    std::vector<std::string> out;
    for (const ScriptStackEntry& e : Script::Get()->stack)
        out.push_back(quillon::narrow_from_wide(e.name.c_str()) + ":" + e.label);
    return out;
}

std::u16string ScriptPath(const char* name) {
    return ScriptFileNameA(name);
}

} // namespace scripttest
