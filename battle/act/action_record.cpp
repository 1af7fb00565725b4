// The act action of one use as the battle logic makes it: the player's placement, the action serial, the
// copied effect row and acting unit, the take-along record and the camera and valet decisions.
#include "battle/act/action_t.h"
#include "battle/interface/actor/warp.h"
#include "battle/state/battle_state.h"
#include "battle/state/btGlobals.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"

#include <cstring>

namespace quillon::battle::act {

player_placement_t placement_of(const battle_state_t* state) {
    player_placement_t placement;
    if (!state)
        return placement;
    if (const std::shared_ptr<unit::player_unit_t> player = state->player()) {
        placement.id = player->id;
        placement.area = player->area;
    }
    return placement;
}

action_t::action_t(const user_t& snapshot, battle_state_t* battle, bool flag,
                   const std::shared_ptr<const Interface::warp_place_t>& take_along, const uint8_t& run_flags,
                   const uint8_t* effect_row, int32_t word)
    : user(snapshot), state(battle), request_flag(flag), request_word(word) {
    const player_placement_t placement = placement_of(state);
    origin_unit = placement.id;
    origin_area = placement.area;
    action_serial = logic::action_serial();
    if (effect_row)
        std::memcpy(skill_row.data(), effect_row, skill_row.size());
    options = run_flags;
    creation_area = snapshot.area;
    if (take_along) {
        warp = std::make_shared<Interface::warp_t>();
        warp->tag = placement.id;
        warp->unit = snapshot.id;
        warp->place = take_along;
    }
    // The camera stays still for a player's (or a marked unit's) use of a camera-work row while the player
    // has a passive of kind 29.
    const bool player_side = (snapshot.group & 0x01) || (snapshot.group & 0x200) || (skill_row[82] & 0x04);
    if (player_side && (skill_row[86] & 0x06) && state)
        if (const std::shared_ptr<unit::player_unit_t> player = state->player())
            if (player->has_passive(29))
                camera_work = false;
    if ((skill_row[81] & 0x10) && state)
        for_each_registered_unit(*state, [this](unit::unit_t& u) {
            if (u.life() >= 1.0)
                valet_ids.push_back(u.id);
            return false;
        });
}

} // namespace quillon::battle::act
