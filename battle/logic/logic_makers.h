// The makers of the effect actions the execution engine adds on its own (the inflict, bad-condition and
// hug-condition actions) with the fixed effect rows it gives them, and the fighter snapshots of an action.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace quillon::battle::logic {

// The engine's fixed effect row of a kind (built once per program run): the kind, the parameter block's five
// integers unset (0x80000000) and four reals NaN, byte 84 bit 5 set, everything else 0.
const uint8_t* engine_effect_row(int32_t kind);

// Effect kind 28: used by the factory for its rows and by the engine with its fixed row.
std::unique_ptr<action_t> make_inflict(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                       exec_request_t* request, const uint8_t* effect, const uint8_t* header);
// The engine's bad-condition (kind 60) and hug-condition (kind 64) actions, always on their fixed rows.
std::unique_ptr<action_t> make_bad_condition(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                             exec_request_t* request);
std::unique_ptr<action_t> make_hug_condition(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                             exec_request_t* request);
// The engine's falling capture (kind 74) on its fixed row, keeping the flag that makes a defeat by the
// target's whole life certain; the engine adds it through `make_auto_capture`.
std::unique_ptr<action_t> make_auto_capture_action(act::action_t* act, fighter_t* actor,
                                                   std::set<int32_t>* scratch, exec_request_t* request,
                                                   bool flag);

// ---- fighter snapshots ----

using fighter_list_t = std::vector<std::unique_ptr<fighter_t>>;

std::unique_ptr<fighter_t> make_fighter(const std::shared_ptr<unit::unit_t>& unit);
// One snapshot per unit appended in the units' order; answers the list.
fighter_list_t& make_fighters(const std::vector<std::shared_ptr<unit::unit_t>>& units, fighter_list_t& out);
// The last snapshot of the unit's id, searched from the back; the list's start when there is none.
fighter_list_t::iterator find_last_fighter(fighter_list_t& fighters, const unit::unit_t& unit);

} // namespace quillon::battle::logic
