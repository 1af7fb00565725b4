#include "script/ScriptServices.h"

#include "app/ScriptHost.h"
#include "script/LuaScript.h"
#include "script/TextInputBox.h"

#include <lua.hpp>

namespace {

class ScriptHostImpl : public IScriptHost {
  public:
    std::vector<std::u16string> ScriptStack() override {
        std::vector<std::u16string> names;
        if (Script* core = Script::Get())
            for (const ScriptStackEntry& e : core->stack)
                names.push_back(e.name);
        return names;
    }
    void CollectGarbage() override {
        if (Script* core = Script::Get(); core && core->L)
            lua_gc(core->L, LUA_GCCOLLECT, 0);
    }
};

ScriptHostImpl g_host;

} // namespace

namespace script {

void SetupScripts() {
    Script::Init();
}

bool StartScripts() {
    if (!Script::Get())
        return false;
    return ExecScript(ScriptFileName(u"trial").c_str(), "top");
}

void CloseScripts() {
    TextInputBox::Instance().Shutdown();
    Script::Shutdown();
}

void InstallScriptServices() {
    SetScriptHost(&g_host);
    SetTextInputBox(&TextInputBox::Instance());
}

} // namespace script
