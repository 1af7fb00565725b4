#include "qlib/IntegerConversion.h"
#include "script/LuaScript.h"
#include "script/SystemFlags.h"
#include "script/api/ApiBodies.h"

using quillon::truncate_to_int32;

double api_GetVar(const char* name) {
    return Script::GetWord(name);
}

double api_GetVarF(const char* name) {
    return Script::GetWordReal(name);
}

double api_GetVarB1st(const char* name) {
    return Script::GetWordPair(name).first;
}

double api_GetVarB2nd(const char* name) {
    return Script::GetWordPair(name).second;
}

void api_SetVar(const char* name, double value) {
    Script::SetWord(name, truncate_to_int32(value));
}

void api_SetVarF(const char* name, double value) {
    Script::GetVarSlot(name) = ScriptWord::FromReal(value);
}

void api_SetVarB(const char* name, double a, double b) {
    Script::GetVarSlot(name) = ScriptWord{truncate_to_int32(a), truncate_to_int32(b)};
}

bool api_HasVar(const char* name) {
    return ScriptVariables.count(name ? name : "") != 0;
}

void api_EraseVar(const char* name) {
    ScriptVariables.erase(name ? name : "");
}

void api_InitGlobalVar() {
    ScriptGlobalVariables.clear();
}

double api_GetGlobalVar(const char* name) {
    auto it = ScriptGlobalVariables.find(name ? name : "");
    return it == ScriptGlobalVariables.end() ? 0 : it->second.first;
}

void api_SetGlobalVar(const char* name, double value) {
    ScriptGlobalVariables[name ? name : ""] = ScriptWord{truncate_to_int32(value), 0};
}

bool api_HasGlobalVar(const char* name) {
    return ScriptGlobalVariables.count(name ? name : "") != 0;
}

void api_AddMemoryVerName(const char* name) {
    Script::AddGlobalVarName(name);
}

bool api_SetSystemFlag(double id, double value) {
    return SetSystemFlag(truncate_to_int32(id), truncate_to_int32(value));
}

bool api_ResetSystemFlag(double id) {
    return SetSystemFlag(truncate_to_int32(id), 0);
}

bool api_GetSystemFlag(double id) {
    return GetSystemFlag(truncate_to_int32(id));
}

void api_DispDebugMsg(const char* text) {
    DispDebugMsg(text);
}
