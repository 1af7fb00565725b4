// The saved form of battle objects read back: positions, the construction record of a saved unit (fresh id,
// defaults for missing keys, controllers and hug), and the restore of a unit through the battle's makers.
#pragma once

#include "battle/unit/unit_t.h"

#include <functional>
#include <memory>
#include <vector>

namespace quillon::data {
class tagged_value_t;
}

namespace quillon::battle::unit {

// What a saved valet keeps under "valet": its order key, panel flag and valet key.
struct valet_saved_t {
    uint32_t order_key = 0xFFFFFFFEu;
    bool panel_flag = false;
    int32_t valet_key = 0;
};

// The battle's makers of restored units, and its id counter.
struct restore_context_t {
    battle_state_t* state = nullptr;
    int32_t* id_counter = nullptr;
    std::function<std::shared_ptr<unit_t>(const unit_init_t&)> make_player;
    std::function<std::shared_ptr<unit_t>(const unit_init_t&, const valet_saved_t&)> make_valet;
    std::function<std::shared_ptr<unit_t>(const unit_init_t&, const std::vector<uint8_t>& state)> make_enemy;
};

// x from "x", y from "z"; a missing or non-integer key reads 0.
stratum::grid_point read_position(const data::tagged_value_t& saved);
// The construction record of a saved unit: a fresh id, the given row and type, "dir" (else 4), "seeds" (else
// 0 and 0x0139408D), the controllers, "general" and the hug of "hug2" (relinked later).
unit_init_t load_unit_init(battle_state_t* state, int32_t& id_counter, const uint8_t* row,
                           const data::tagged_value_t& saved, uint32_t type);
// Type bit 0x01 makes the player, another non-zero low byte a valet ("valet"), else an enemy ("npc").
std::shared_ptr<unit_t> restore_unit(const restore_context_t& context, const data::tagged_value_t& saved,
                                     const uint8_t* row);

// Lets every restored unit map the ids it remembers (only hug records hold ids).
void relink_all(const std::vector<std::shared_ptr<unit_t>>& units, const id_map_t& ids);

} // namespace quillon::battle::unit
