#include "battle/system/btProcess.h"

#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "scene/pre_shared.h"
#include "script/LuaScript.h"
#include "qlib/HookRegistry.h"

#include <lua.hpp>

namespace quillon::battle {

namespace {

battle_opening_t& opening() {
    static battle_opening_t o;
    return o;
}

} // namespace

battle_process_t& battle_process() {
    static battle_process_t holder("Battle");
    return holder;
}

battle_body_t* battle_body() {
    return static_cast<battle_body_t*>(battle_process().body());
}

system_t* current_battle() {
    battle_body_t* body = battle_body();
    return body ? body->corePtr_ : nullptr;
}

void set_battle_opening(battle_opening_t o) {
    opening() = std::move(o);
}
QUILLON_HOOK("battle", "set_battle_opening", opening(), opening() = nullptr);

bool initialize_battle(bool first, bool second) {
    battle_process().release();
    process::request_t<system_t> request{[first, second] {
        std::shared_ptr<system_t> made = pre_shared::make_pre_shared<system_t>(first, second);
        if (made)
            made->second = second;
        return made;
    }};
    return battle_process().start(request) == 1;
}

bool run_battle() {
    if (!battle_process().activate())
        return false;
    if (system_t* battle = current_battle(); battle && opening())
        opening()(*battle);
    return true;
}

void set_battle_active(bool active, bool keep_running) {
    battle_body_t* body = battle_body();
    if (!body)
        return;
    if (active) {
        body->active_ = 1;
        body->hold_ = 0;
        body->updateEnabled_ = 1;
    } else if (keep_running) {
        body->active_ = -1;
        body->hold_ = 1;
        body->updateEnabled_ = 1;
    } else {
        body->active_ = 0;
        body->hold_ = 0;
        body->updateEnabled_ = 0;
    }
}

bool battle_active() {
    battle_body_t* body = battle_body();
    return body && body->active_ == 1;
}

void set_battle_visible(bool visible) {
    if (battle_body_t* body = battle_body())
        body->drawEnabled_ = visible ? 1 : 0;
}

bool battle_visible() {
    battle_body_t* body = battle_body();
    return body && body->drawEnabled_;
}

void release_battle() {
    battle_process().release();
    data::run_reset_hook(data::reset_hook_t::reset_manual_draw_timing);
    if (Script* script = Script::Get(); script && script->L) {
        lua_State* L = script->L;
        lua_pushnil(L);
        lua_setfield(L, LUA_GLOBALSINDEX, "btl_backuped_resource");
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    info::reset_dungeon_style();
    battle_globals().battle_mode = false;
    battle_globals().valet_panel = 0;
}

void release_battle_process() {
    battle_process().release();
}

void raise_script_when_left_on_top() {
    battle_process().on_left_on_top = [] {
        const auto& stack = GetProcessStack();
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (*it && process_name_compare(*it, "Script")) {
                MoveProcessToTop(*it);
                return;
            }
    };
}

} // namespace quillon::battle
