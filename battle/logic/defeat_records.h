// What a fallen party member leaves: the lost-valet record a valet that can come back leaves in the dungeon
// record, the result record of the player's defeat for the scripts, a valet's removal from the stage and from
// the active valets, and the release of hugs that brings a hidden unit back into view.
#pragma once

#include "battle/logic/Presenters.h"

#include <cstdint>

namespace quillon::battle::logic {

// A cause given without its unit: its unit-data id and side flag bytes.
struct cause_record_t {
    int32_t data_id = 0;
    uint8_t ally = 0;
    uint8_t enemy = 0;
};

// Releases the hugs of a unit (and of the unit it holds) and shows a non-player unit again: as orders, or as
// suborders of an action.
void reveal_chain_units(unit::unit_t& unit, order_list_t& orders, subject_slot_t& subject);
void reveal_chain_units_in_action(unit::unit_t& unit, act::action_t& action);
// Hides a unit and the unit it holds inside an action, each actor for as long as it lasts; a non-player unit
// the presence rule had hidden is let go by the rule within the same action.
void hide_chain_units(act::action_t& action, unit::unit_t& unit);
// The execution engine's death step, once for each unit that falls during an action (`first`): the unit it
// held is hidden, and a fallen valet that kept the floor dark ends the darkness when no other unit keeps it.
// The fallen unit's own actor leaves through the action's results (death motion, the scripts' event, fade),
// and its defeat (the player's record, a valet's release, the others' rewards) through the dead-or-alive
// callback, so neither is presented here a second time.
void present_death_in_action(act::action_t& action, unit::unit_t* killer, unit::unit_t& dead, int32_t reason,
                             bool first);
// Writes the result record of the player's defeat (only the battle's first); the cause is a unit, a record or
// neither.
void record_player_defeat(unit::unit_t* cause, unit::unit_t& player, int32_t defeat_kind,
                          const cause_record_t* cause_record);
// A valet with passive 134 leaves its lost-valet record in the dungeon record; the valet's view is refreshed.
void record_lost_valet(unit::unit_t& valet);
// Records the fallen valet, appends its removal order and ends the darkness it kept.
void present_dead_to_hide(order_list_t& orders, unit::unit_t& valet, subject_slot_t& subject,
                          int32_t removal_style);
// The valet no longer counts as active ("avalet").
void release_active_valet(unit::unit_t& valet);

// The removal order of a defeated unit: the single unit (set when `keep`), its id, data id, area and sides,
// and the removal style.
std::shared_ptr<act::order_t> make_dead_to_hide(const unit::unit_t& unit, bool keep, int32_t removal_style);

} // namespace quillon::battle::logic
