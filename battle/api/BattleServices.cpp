#include "battle/api/BattleServices.h"

#include "battle/api/ApiLook.h"
#include "battle/api/ApiRestore.h"
#include "battle/api/ApiResult.h"
#include "battle/api/ApiSetup.h"
#include "battle/api/ApiUnits.h"

#include "battle/act/motion_t.h"
#include "battle/state/btGlobals.h"
#include "battle/io/btIo.h"
#include "battle/control/btController.h"
#include "battle/system/btHudLink.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/state/btText.h"
#include "battle/interface/hud/manual_draw_t.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/range_table.h"
#include "battle/stratum/floor_t.h"
#include "data/ItemRolls.h"
#include "data/ScriptCallbacks.h"
#include "data/GameState.h"
#include "script/LuaScript.h"
#include "script/scenario/SceneDraw.h"

#include <algorithm>
#include <vector>

#include <lua.hpp>

// Made by tolua++ from battle.pkg.
int tolua_battle_open(lua_State* L);

namespace quillon::battle {

namespace {

std::vector<script_binder_t>& further_binders() {
    static std::vector<script_binder_t> binders;
    return binders;
}

} // namespace

void bind_battle_script(lua_State* L) {
    if (!L)
        return;
    const int top = lua_gettop(L);
    tolua_battle_open(L);
    bind_unit_script(L);
    bind_setup_script(L);
    bind_restore_script(L);
    bind_look_script(L);
    bind_result_script(L);
    lua_settop(L, top);
    for (script_binder_t binder : further_binders()) {
        binder(L);
        lua_settop(L, top);
    }
}

void add_script_binder(script_binder_t binder) {
    auto& binders = further_binders();
    if (binder && std::find(binders.begin(), binders.end(), binder) == binders.end())
        binders.push_back(binder);
}

void install() {
    // The modules below: the scripts' battle functions, the game data's resets, texts and questions.
    Script::SetBattleDataBinder(&bind_battle_script);
    data::set_reset_hook(data::reset_hook_t::release_battle_process, &release_battle_process);
    data::set_reset_hook(data::reset_hook_t::clear_battle_count_cache,
                         [] { battle_globals().drop_caches(); });
    data::set_reset_hook(data::reset_hook_t::reset_battle_texts, &btText::reset);
    // The action motions are read again on their next use after a game reset.
    data::set_reset_hook(data::reset_hook_t::free_motion_table, &act::free_motion_table);
    btText::install_text_source();
    stratum::install_floor_services();
    logic::install_range_services();
    // Items decided while a battle's floor is laid out are decided as found in a dungeon (the
    // identification rules apply), and rerolled equipment draws on the battle's generator.
    data::set_in_dungeon_query([] {
        const system_t* battle = current_battle();
        return battle && battle->field_view && battle->field_view->floor;
    });
    data::set_battle_random_query([]() -> data::random64_t* {
        system_t* battle = current_battle();
        return battle ? &battle->rng_item : nullptr;
    });
    // The global guide pages: drawn over the scenario screen, hidden and then forgotten by the game reset.
    scenario::drawManualOverlays = &Interface::manual_draw_t::draw_global_pages;
    data::set_reset_hook(data::reset_hook_t::reset_manual_draw_timing, &Interface::manual_draw_t::reset_all);
    data::set_reset_hook(data::reset_hook_t::clear_manual_draw_entries,
                         &Interface::manual_draw_t::clear_global_pages);

    install_battle_presenters();
    // The battle's life: its opening and the input controller it hands over to, with the controller's
    // answers to the rules (the turn boundaries, the pick-up under the player).
    set_battle_opening(&open_battle);
    install_controller_hooks();
    // The game-state view: the controller's view of the battle, and its answers to the rules (the weapon
    // flick).
    install_io_services();
}

} // namespace quillon::battle
