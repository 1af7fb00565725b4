// The player's command entries.
#include "battle/logic/player_commands.h"

#include "battle/logic/exec_request_t.h"
#include "battle/state/btGlobals.h"
#include "battle/unit/unit_t.h"

namespace quillon::battle::logic {

namespace {

command_maker_t& maker() {
    static command_maker_t installed;
    return installed;
}

} // namespace

void set_command_maker(command_maker_t m) {
    maker() = std::move(m);
}

command_t make_command(unit::unit_t& unit, exec_request_t& request, bool chained) {
    if (maker())
        return maker()(unit, request, chained);
    return [](act::order_list_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) { return false; };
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

act::order_list_t run_player_attack(unit::unit_t& unit, bool skip) {
    ++action_serial();
    const unit::normal_attack_t& profile = unit.normal_attack();
    if (!profile.skill_row)
        return run_npc_phase(unit, command_t(), skip, false);
    exec_request_t request(profile.skill_row, 0, {}, false);
    return run_player_command(unit, skip, request);
}

} // namespace quillon::battle::logic
