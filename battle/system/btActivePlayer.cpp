#include "battle/system/btActivePlayer.h"

#include "battle/logic/btPlayerSetup.h"
#include "battle/system/btCampLink.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSaving.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"

#include <iterator>

namespace quillon::battle {

switch_result_t switch_player(const switch_options_t& options, int32_t race) {
    system_t* battle = current_battle();
    if (!battle) {
        data::set_ivalue(0, race);
        return {true, nullptr, race};
    }
    if (!options.force && !battle->player_ready() && !camp_link().camp_exists())
        return {};
    if (const std::shared_ptr<unit::player_unit_t> old = battle->player()) {
        const stratum::grid_point cell = old->area.low;
        const int32_t facing = old->dir;
        const system_t::made_unit_t made =
            logic::create_player(*battle, race, cell, facing, options.create_mode);
        const auto player = std::dynamic_pointer_cast<unit::player_unit_t>(made.unit);
        if (!player)
            return {};
        auto_save(true, true, false);
        return {true, player, race};
    }
    // Kept as it has always been: a battle without a player gets one off the grid.
    if (!logic::set_player(*battle, race, {-1, -1}, 4, 0).success)
        return {};
    return {true, battle->player(), race};
}

switch_result_t set_active_player(int32_t race) {
    if (race == 0)
        return {};
    switch_result_t result = switch_player({1, false}, race);
    if (result.switched && camp_link().camp_exists())
        camp_link().broadcast_switch_player(race);
    return result;
}

switch_result_t step_active_player(bool forward) {
    const data::int_set_t& party = data::exist();
    if (party.empty())
        return {};
    const int32_t current = data::ivalues().empty() ? 0 : data::ivalues()[0];
    int32_t next = 0;
    const auto at = party.find(current);
    if (forward) {
        if (at == party.end())
            next = *party.begin();
        else
            next = std::next(at) == party.end() ? *party.begin() : *std::next(at);
    } else {
        if (at == party.end() || at == party.begin())
            next = *party.rbegin();
        else
            next = *std::prev(at);
    }
    if (next == current)
        return {};
    switch_result_t result = set_active_player(next);
    if (!result.switched)
        return {};
    result.race = next;
    return result;
}

} // namespace quillon::battle
