#include "script/ScriptProcess.h"

#include "script/LuaScript.h"

CScriptProcess::CScriptProcess() : CProcess("Script") {}

bool CScriptProcess::Update(double) {
    RunScript();
    return true;
}

CProcess* CreateScriptProcess() {
    return new CScriptProcess();
}
