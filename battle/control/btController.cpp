#include "battle/control/btController.h"

#include "battle/system/btProcess.h"

#include "battle/control/btMain.h"
#include "battle/control/btRuns.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/turn_boundaries.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btOpening.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "scene/pre_shared.h"
#include "script/LuaScript.h"
#include "script/SystemFlags.h"

#include <lua.hpp>

namespace quillon::battle {

std::shared_ptr<main_t> make_controller(system_t& battle) {
    battle.control.player_turn = current_phase(battle);
    std::shared_ptr<main_t> controller =
        pre_shared::make_pre_shared<main_t>(&battle, 0, &battle.control.player_turn);
    // The controller keeps the battle going from here on.
    battle.controller_hold.reset();
    return controller;
}

void finish_battle_setup(system_t& battle) {
    if (!battle.save_disabled)
        RequestSavePointSnapshot();
    battle_globals().save_pending = false;
    if (Script* script = Script::Get(); script && script->L) {
        lua_State* L = script->L;
        lua_pushnil(L);
        lua_setfield(L, LUA_GLOBALSINDEX, "btl_backuped_resource");
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    battle.begin_first_turn();
}

void install_controller_hooks() {
    controller_hooks_t hooks;
    hooks.prepare_floor_start = [](system_t& battle) {
        // The battle keeps going until its controller is made at the opening's hand-over.
        if (battle.player() && battle.player_controller.expired()) {
            battle.controller_hold = std::make_shared<int32_t>(0);
            battle.busy_tokens->tokens.push_back(battle.controller_hold);
        }
        battle.begin_first_turn();
    };
    hooks.make_controller = [](system_t& battle, const std::shared_ptr<unit::player_unit_t>&) {
        return std::shared_ptr<controller_link_t>(make_controller(battle));
    };
    set_controller_hooks(std::move(hooks));
    set_setup_finisher(&finish_battle_setup);
    // A battle that has ended hands the top back to its script.
    raise_script_when_left_on_top();
    // What lies at the player's new cell is picked up while the non-player phase runs.
    logic::set_floor_pickup_service([](unit::unit_t& unit) {
        logic::floor_pickup_t out;
        if (!unit.state)
            return out;
        pick_up_result_t r = pick_up_at_unit_cell(*system_of(unit.state), unit);
        out.picked.assign(r.picked.begin(), r.picked.end());
        out.left.assign(r.left.begin(), r.left.end());
        out.flag = r.blocked;
        return out;
    });
}

} // namespace quillon::battle
