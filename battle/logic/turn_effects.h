// The life a unit loses or gains at a turn start from its conditions, its passives, the unit it is chained
// to and the damage tiles under it: the turn's life-change record, the per-turn effects and their two
// presenters.
#pragma once

#include "battle/logic/Presenters.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace quillon::battle::logic {

// One unit's life change of one turn start.
struct turn_life_change_t {
    double max_life = std::numeric_limits<double>::quiet_NaN(); // filled on first need
    int32_t delta = 0;                                          // positive heals
    std::vector<int32_t> popups;
    int32_t dead_kind = -1; // the first source that sets it wins
    std::array<int32_t, 2> dead_info{0, 0};
    double log_time = 0.0;
    double popup_time = 0.0;

    double fill_max_life(const unit::unit_t& unit);
};

// Special source keys of the per-turn amounts (the others are condition ids).
constexpr int32_t key_tile_passive = -3;
constexpr int32_t key_mirror = -2;
constexpr int32_t key_tile_1015 = -4;
constexpr int32_t key_tile_1016 = -5;
constexpr int32_t key_chained_owner = 0x24000007;

// Which effects to apply: conditions and passives, damage tiles.
constexpr int32_t turn_effect_conditions = 0x01;
constexpr int32_t turn_effect_tiles = 0x02;
constexpr int32_t turn_effect_all = -1;

// The per-side value of a passive row (its three floats at bytes 32, 36 and 40) for a unit.
float per_side_value(const uint8_t* passive_row, const unit::unit_t& unit);

// Collects the turn's heal and damage per source key and presents each total into the record.
void apply_turn_condition_effects(unit::unit_t& unit, order_list_t& orders, turn_life_change_t& record,
                                  subject_slot_t subject, int32_t mask, bool skipped);

// The two presenters: a heal (when the amount is above 0) and a damage (below 0) are rounded to at least one
// point, added to the record with a pop-up, and logged with their text.
void present_turn_heal(unit::unit_t& unit, order_list_t& orders, turn_life_change_t& record,
                       subject_slot_t subject, int32_t text_id, double amount);
void present_turn_damage(unit::unit_t& unit, order_list_t& orders, turn_life_change_t& record,
                         subject_slot_t subject, int32_t text_id, int32_t dead_kind,
                         std::array<int32_t, 2> dead_info, double amount);
// The damage of the mirror key: its own text, dead kind 5, the mirror order and a log time of at least half a
// second.
void present_mirror_damage(unit::unit_t& unit, order_list_t& orders, turn_life_change_t& record,
                           subject_slot_t subject, double amount);

// Whether the centre of the unit's cell, projected with the view of the last 3D draw, lies inside that
// draw's viewport (nothing lies inside before a first draw). The tiles' per-turn damage cries out only there.
bool cell_center_on_screen(const unit::unit_t& unit);

} // namespace quillon::battle::logic
