// The order makers the effect actions and the engine call besides the shared ones: state-changing orders
// handed back to the caller (log orders, placed effects, pile-ups, HP gauges and pop-ups, speech), the
// suborders appended to the act action being built, the plain suborder makers and the actor entry, the
// condition refresh run before the anacoustic actions compute, and the flush of a whole scope's view.
#pragma once

#include "battle/logic/order_makers.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillon::Interface {
class gauge_change_t;
}
namespace quillon::sound {
struct voice_t;
}
namespace quillon::battle::act {
class suborder_t;
class pileup_t;
class add_actor_t;
class combine_t;
struct aura_value_t;
} // namespace quillon::battle::act

namespace quillon::battle::logic {

// ---- state-changing orders (the caller moves them into the order vector) ----

// A log order by the subject rule (the partner, when given, second), shown `delay` seconds late.
std::shared_ptr<act::order_t> make_log(const unit::unit_t& unit, const unit::unit_t* partner,
                                       const text_t& text, double delay = 0.0);
// A log order of a list of units, chaining flags (0, 0).
std::shared_ptr<act::order_t> make_log_for_units(std::vector<int32_t> units, const text_t& text);
// A one-shot effect placed on a unit's area (source and target alike), the unit alone as its subject.
std::shared_ptr<act::order_t> make_singly_od(const unit::unit_t& unit, int32_t effect_id, int32_t unit_id,
                                             const stratum::grid_rect& area, double delay = 0.0);
// A unit's HP gauges redrawn to a change (its number popped when asked) and the HP number alone, both by the
// subject rule.
std::shared_ptr<act::order_t> make_change_hp(const unit::unit_t& unit, const unit::unit_t* partner,
                                             const Interface::gauge_change_t& change, bool pop, double delay);
std::shared_ptr<act::order_t> make_pop_hp(const unit::unit_t& unit, const unit::unit_t* partner,
                                          const Interface::gauge_change_t& change, bool flag, double delay);
// A unit's sound and voices, by the subject rule.
std::shared_ptr<act::order_t> make_se_speak(const unit::unit_t& unit, const unit::unit_t* partner,
                                            const std::string& sound, std::vector<sound::voice_t> voices);
// A unit pushed along by a blow: its identity, its area before and after, its facing.
std::shared_ptr<act::pileup_t> make_pileup(const unit::unit_t& unit, const stratum::grid_rect& before,
                                           const stratum::grid_rect& after, int32_t facing);

// ---- suborders appended to the act action ----

// A suborder is appended (or put in front of the others) only when there is one.
void push_suborder(act::action_t& action, std::unique_ptr<act::suborder_t> suborder);
void push_front_suborder(act::action_t& action, std::unique_ptr<act::suborder_t> suborder);
// Log lines at anchors 0, 5, 6 and 7.
void push_show_log0(act::action_t& action, text_t text);
void push_show_log5(act::action_t& action, text_t text);
void push_show_log6(act::action_t& action, text_t text);
void push_show_log7(act::action_t& action, text_t text);
// The HP of a unit an effect brings into the battle (its life limited to the maximum).
void push_show_hp(act::action_t& action, const unit::unit_t& unit, double life, double max_life, bool pinch,
                  bool immediate);
// The radar marks cells.
void push_touch_ladar(act::action_t& action, std::vector<int32_t> cells);
// Units leaving side by side; one unit leaving once `held` is let go of (after anchor 4 when late).
void push_erase_actors(act::action_t& action, std::vector<int32_t> units);
void push_erase_actor(act::action_t& action, int32_t unit_id, std::shared_ptr<void> held, bool late,
                      int32_t dust_rounds = 0);
void push_shake(act::action_t& action, double amplitude, double duration, bool late, double lead);
// The markers of the mask refreshed, then the single marker's update.
void push_update_marker(act::action_t& action, uint32_t markers, bool all_first);
// A unit's condition icons.
void push_actor_condition(act::action_t& action, int32_t unit_id, std::vector<int32_t> conditions,
                          std::vector<act::aura_value_t> changes, bool final);
void push_discard_object4(act::action_t& action, std::shared_ptr<void> object);
// Units shown at anchor 3 while their handles live.
void make_show_hide_so(act::action_t& action, std::vector<std::pair<int32_t, std::weak_ptr<void>>> units,
                       bool first, bool second, int32_t style);

// ---- plain suborders ----

std::unique_ptr<act::suborder_t> make_discard_object2(std::shared_ptr<void> object);
std::unique_ptr<act::suborder_t> make_discard_object3(std::shared_ptr<void> object);
// What a use costs a unit, every value unchanged until the caller fills it.
std::unique_ptr<act::suborder_t> make_show_consumed(int32_t unit_id);
std::unique_ptr<act::suborder_t> make_hide_marker(int32_t unit_id, const std::shared_ptr<void>& handle);
std::unique_ptr<act::suborder_t> make_scope_so(int32_t kind, const std::shared_ptr<void>& holder,
                                               bool visible);
// The unit flash (one-shot effect 25 on the unit's area).
std::unique_ptr<act::suborder_t> make_flash_unit(const unit::unit_t& unit);
// Two units merging: A's argument and two facings, B and its argument and the object held until they stand;
// the caller adds where they stand afterwards (without a placement both leave).
std::unique_ptr<act::combine_t> make_combine(int32_t unit_a, int32_t argument_a, int32_t facing1,
                                             int32_t facing2, int32_t unit_b, int32_t argument_b,
                                             std::shared_ptr<void> held);
// A unit's actor entering: its HP, its condition icons, the entry kind and flag; the unit is held while the
// suborder lives and `handle` is let go of once the actor stands.
std::unique_ptr<act::add_actor_t> make_add_actor(const unit::unit_t& unit, double life, double max_life,
                                                 std::vector<int32_t> conditions,
                                                 std::vector<act::aura_value_t> changes, int32_t kind,
                                                 bool flag, std::shared_ptr<void> handle);

// ---- condition refresh and scope flush ----

// Before an anacoustic switch computes: the shared appended conditions are dropped and every unit of the unit
// map, its caches dropped, shows its condition icons in the action.
void present_condition_changes(battle_state_t& state, act::action_t& action);

// The flush of the view changes gathered over a whole scope: the steps of the pending-view flush with a
// marker mode, every order carrying the scope's units as its subject list (no single subject).
void flush_scoped_view(pending_view_t&& scoped, order_list_t& orders, const std::vector<int32_t>& units,
                       bool inside, int32_t new_mode, bool force);

} // namespace quillon::battle::logic
