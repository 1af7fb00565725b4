// The player's command entries.
#include "battle/logic/player_commands.h"

#include "battle/state/btGlobals.h"
#include "battle/state/battle_state.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/turn_hooks.h"
#include "battle/unit/unit_t.h"
#include "qlib/HookRegistry.h"

namespace quillon::battle::logic {

namespace {

command_maker_t& player_commands_maker() {
    static command_maker_t installed;
    return installed;
}

} // namespace

void set_command_maker_for_testing(command_maker_t m) {
    player_commands_maker() = std::move(m);
}
QUILLON_HOOK("battle", "set_command_maker_for_testing", player_commands_maker(),
             player_commands_maker() = nullptr);

command_t make_command(unit::unit_t& unit, exec_request_t& request, bool chained) {
    if (player_commands_maker())
        return player_commands_maker()(unit, request, chained);
    return make_command_closure(unit, request);
}

act::order_list_t run_player_command(unit::unit_t& unit, bool skip, exec_request_t& request) {
    ++action_serial();
    const uint8_t* record = request.effective_record();
    if (!record)
        return run_npc_phase(unit, command_t(), skip, false);
    ++action_serial();
    const bool chained = (record[82] & 0x80) != 0;
    const command_t command = make_command(unit, request, chained);
    return run_npc_phase(unit, command, skip, false);
}

act::order_list_t run_player_walk(unit::unit_t& unit, bool skip, int32_t direction) {
    ++action_serial();
    return run_npc_phase(unit, make_walk_hook(unit, direction), skip, false);
}

act::order_list_t run_player_stand(unit::unit_t& unit, bool skip, int32_t direction, bool run_in_place) {
    ++action_serial();
    if (direction >= 0 && direction <= 7)
        unit.dir = direction;
    if (!unit.state)
        return run_npc_phase(unit, command_t(), skip, false);
    return run_npc_phase(unit, make_wait_hook(*unit.state, direction, run_in_place), skip, false);
}

act::order_list_t run_others_turn(unit::unit_t& unit, bool skip) {
    ++action_serial();
    bool resume = false;
    if (unit.state) {
        const std::array<uint32_t, 8>& e = unit.state->turn.element;
        resume = e[6] < e[5];
    }
    return run_npc_phase(unit, command_t(), skip, resume);
}

act::order_list_t run_player_attack(unit::unit_t& unit, bool skip) {
    ++action_serial();
    const unit::normal_attack_t& profile = unit.normal_attack();
    if (!profile.skill_row)
        return run_npc_phase(unit, command_t(), skip, false);
    exec_request_t request(profile.skill_row, 0, {}, false);
    return run_player_command(unit, skip, request);
}

} // namespace quillon::battle::logic
