// Hand-written bindings of the voices, background voices, music, sounds and backlog recording (optional
// arguments and argument lists). Texts arrive in the thread's ANSI code page and are made wide here.
#include "script/LuaCall.h"
#include "script/api/ScriptApi.h"
#include "script/scenario/BackVoices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/SoundCommands.h"
#include "script/scenario/VoiceTable.h"
#include "script/scenario/Voices.h"

#include <lua.hpp>

#include <optional>
#include <string>

namespace {

std::optional<std::u16string> OptText(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING)
        return std::nullopt;
    return std::u16string(ToWideChar(lua_tostring(L, index)));
}

const char16_t* Ptr(const std::optional<std::u16string>& t) {
    return t ? t->c_str() : nullptr;
}

int32_t OptInt(lua_State* L, int index, int32_t fallback) {
    return lua_isnumber(L, index) ? (int32_t)lua_tonumber(L, index) : fallback;
}

int PlayVoice(lua_State* L) {
    const auto name = OptText(L, 1);
    const bool force = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    lua_pushboolean(L, scenario::PlayVoiceCommand(name ? name->c_str() : u"", force));
    return 1;
}

int StopVoice(lua_State* L) {
    lua_settop(L, 0);
    scenario::StopVoiceCommand();
    return 0;
}

int GetVoiceTime(lua_State* L) {
    auto name = OptText(L, 1);
    if (name && *name == u"*")
        name.reset();
    lua_settop(L, 0);
    lua_pushnumber(L, scenario::GetVoiceTime(Ptr(name)));
    return 1;
}

int GetVoiceVolume(lua_State* L) {
    const auto name = OptText(L, 1);
    lua_settop(L, 0);
    lua_pushnumber(L, scenario::GetCharacterVoiceVolume(Ptr(name), true));
    return 1;
}

// _backvoice (channel, two unused booleans, then up to ten pairs of name and volume).
int BackVoice(lua_State* L) {
    const int32_t channel = OptInt(L, 1, 0);
    std::vector<scenario::BackVoice::Candidate> pairs;
    for (int i = 0; i < 10; ++i) {
        const int at = 4 + 2 * i;
        const auto name = OptText(L, at);
        if (name && !name->empty())
            pairs.push_back({*name, OptInt(L, at + 1, 100)});
    }
    lua_settop(L, 0);
    scenario::BackVoiceCommand(channel, pairs);
    return 0;
}

int StopBackVoice(lua_State* L) {
    const int32_t channel = OptInt(L, 1, 0);
    lua_settop(L, 0);
    scenario::StopBackVoiceCommand(channel);
    return 0;
}

int PlayMusic(lua_State* L) {
    const int32_t number = OptInt(L, 1, 0);
    const int32_t flags = OptInt(L, 2, scenario::kMusicDefaultFlags);
    const int32_t volume = OptInt(L, 3, 100);
    lua_settop(L, 0);
    scenario::PlayMusicCommand(number, flags, volume);
    return 0;
}

int StopMusic(lua_State* L) {
    lua_settop(L, 0);
    scenario::StopMusicCommand();
    return 0;
}

int Volume(lua_State* L) {
    const int32_t volume = OptInt(L, 1, 100);
    const double seconds = lua_isnumber(L, 2) ? lua_tonumber(L, 2) : 0.0;
    lua_settop(L, 0);
    scenario::VolumeCommand(volume, seconds);
    return 0;
}

int PlaySound(lua_State* L) {
    const auto file = OptText(L, 1);
    const auto tag = OptText(L, 2);
    const int32_t volume = OptInt(L, 3, 100);
    const int32_t loop = lua_isboolean(L, 4) ? (lua_toboolean(L, 4) ? 1 : 0) : OptInt(L, 4, -1);
    lua_settop(L, 0);
    if (file && !file->empty())
        scenario::PlaySoundCommand(*file, tag.value_or(u""), volume, loop);
    return 0;
}

int StopSound(lua_State* L) {
    const auto tag = OptText(L, 1);
    lua_settop(L, 0);
    scenario::StopSoundCommand(tag.value_or(u""));
    return 0;
}

int RecordLog(lua_State* L) {
    const auto text = OptText(L, 1), speaker = OptText(L, 2), voice = OptText(L, 3), face = OptText(L, 4);
    lua_settop(L, 0);
    GetScenarioState().RecordLog(Ptr(text), Ptr(speaker), Ptr(voice), Ptr(face));
    return 0;
}

} // namespace

void RegisterVoiceBindings(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"_playvoice", PlayVoice},           {"_stopvoice", StopVoice}, {"_getvoicetime", GetVoiceTime},
        {"_getvoicevolume", GetVoiceVolume}, {"_backvoice", BackVoice}, {"_stopbackvoice", StopBackVoice},
        {"_playmusic", PlayMusic},           {"_stopmusic", StopMusic}, {"_volume", Volume},
        {"_playsound", PlaySound},           {"_stopsound", StopSound}, {"_RecordLog", RecordLog},
    };
    for (const luaL_Reg& r : kFunctions) {
        lua_pushcfunction(L, r.func);
        lua_setglobal(L, r.name);
    }
}
