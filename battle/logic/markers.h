// The floor's hidden and marked objects: how one object's state goes into a unit's pending view (with the
// upkeep of the noticed enemies and their exclamation), the enemy marker rule, the recomputations after a
// move, for one object and for the whole floor, and the presentation of a change of the detection bits.
#pragma once

#include "battle/logic/order_makers.h"

#include <cstdint>
#include <memory>
#include <set>

namespace quillon::battle::unit {
class object_t;
}

namespace quillon::battle::logic {

// The enemy reveal mode: 2 when the dungeon's reveal flags have bit 1, else 1.
int32_t enemy_reveal_mode();
// Whether the noticed-enemy upkeep runs (the "BtlExclamation" setting); tests may switch it.
bool& exclamation_upkeep();

// Writes one object's state into the record: a marked object joins the new marker set; a revealed object
// gives up its view token (a newly noticed enemy adds the shared exclamation token), a hidden one gets a
// token and a hide entry.
void set_object_marker(pending_view_t& view, unit::object_t& object, bool revealed, bool marked);
// Whether an enemy is marked without being seen: never in mode 1, always in mode 2 (unless it has passive
// 85), else when its row asks for it and the reveal flags have bit 1.
bool marker_rule(const unit::object_t& object, int32_t mode);
// After the unit moved into `room` (-1: no room): everything hidden and unmarked outside rooms; otherwise
// marked when marked before, in the room, within the margin of the unit or by the marker rule (floor
// objects only). `previous` is consumed.
void update_markers_in_range(pending_view_t& view, battle_state_t& system, const unit::unit_t& unit,
                             int32_t margin, std::unique_ptr<std::set<int32_t>>& previous, int32_t room);
// One object seen from the unit (within the margin, or by the marker rule).
void update_marker_of(pending_view_t& view, const unit::unit_t& unit, int32_t margin, unit::object_t& object,
                      int32_t mode);
// Every floor object (with the marker rule) and every unit (without it) seen from the unit.
void update_all_markers(pending_view_t& view, battle_state_t& system, const unit::unit_t& unit,
                        int32_t margin);

// The names of a set of detection bits (empty for none): the detection effect's names (floor_detection.h),
// unless a test installs others.
using detection_names_t = std::function<text_t(uint32_t bits)>;
void set_detection_names_for_testing(detection_names_t names);
// A change of the unit's detection bits: the gained kinds' line, then the marker update order.
void present_detection_change(order_list_t& orders, const unit::unit_t& unit, uint32_t new_bits,
                              uint32_t old_bits, int32_t marker_value, const subject_slot_t& subject);

} // namespace quillon::battle::logic
