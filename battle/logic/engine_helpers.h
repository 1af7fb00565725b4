// The small helpers the execution engine and the command runs share: the strike roll, the double strike's
// motion labels, identifying items, the direction and distance rules that pick targets and emission cells,
// the cells of a hidden actor, passive and condition lists, the target mask, and the breakage count.
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace quillon::data {
struct item_t;
class item_list_t;
} // namespace quillon::data

namespace quillon::battle {
class battle_state_t;
namespace act {
class action_t;
class order_t;
class unit_t;
} // namespace act
namespace unit {
class unit_t;
}

namespace logic {

class exec_request_t;
class fighter_t;

// Whether the unit's kind-132 passive asks for its own strike, and whether it turns to a random direction.
struct strike_roll_t {
    uint8_t passive_132 = 0;
    uint8_t random_direction = 0;
};
strike_roll_t roll_strike(const unit::unit_t& unit, const exec_request_t* request);

// Relabels the motion of the act action a run of a double strike just appended (the first or the second
// strike); true when it did.
bool mark_double_strike_motion(const std::vector<std::shared_ptr<act::order_t>>& orders,
                               const unit::unit_t& unit, size_t count_before, bool first);

// Marks every held item of the id known and remembers the id as identified; true when it was not yet
// remembered.
bool identify_item_kind(int32_t id);
void mark_item_known(int32_t id);

// The direction from the actor to the target (0..7), the target's turned-round facing when both share an
// area, or -1; the area a unit is aimed at (its holder's while it is held).
int32_t direction_to_target(const unit::unit_t& actor, const unit::unit_t& target);
stratum::grid_rect direction_area_of(const unit::unit_t& unit);
// The squared distance from the centre of the actor's area to the centre of a cell.
float distance_to_actor(const unit::unit_t& actor, stratum::grid_point cell);
// The cell of the acting unit's recorded area an effect leaves from, as its centre.
stratum::float_point emission_point(const act::action_t& action, stratum::grid_point reference,
                                    const uint8_t* effect);
// Whether cell a is nearer the reference than b (Manhattan, then Euclidean).
bool closer_to_reference(stratum::grid_point a, stratum::grid_point b, stratum::grid_point reference);
// The cell indices of a hidden actor's area for a reflectable row (-1 for cells off the grid).
std::deque<int32_t> cells_of_actor(const uint8_t* effect, const unit::unit_t& actor);
// The rows of a kind (each as many times as it is held): mode 1 always, mode 0 only when the unit has one.
std::vector<const uint8_t*> passives_of_kind(const unit::unit_t& unit, int32_t mode, int32_t kind);
bool some_condition_missing(const std::vector<int32_t>& ids, const fighter_t& fighter);
bool no_condition_present(const std::vector<int32_t>& ids, const fighter_t& fighter);
// Whether the effect row's target mask admits the snapshot's unit.
bool mask_admits_fighter(const fighter_t& fighter, const uint8_t* effect);

// 1 when one of the hit targets' kind-102 passives flicks the player's weapon out of its hand (on the flick
// stream), else 0. Only a living player's plain use of a flicking record, without passive 12, with a weapon
// it may drop, can lose it.
int32_t check_weapon_flick(const fighter_t& actor, const std::vector<fighter_t*>& hit_targets,
                           const exec_request_t& request);
// Whether the player may drop its equipped weapon; the battle's game-state view answers (without one: a
// weapon that is not locked).
using weapon_drop_query_t = std::function<bool(const data::item_t& weapon)>;
void set_weapon_drop_query(weapon_drop_query_t query);

// The actor's kind-160 passives that match the use take away the first condition they name (ascending id)
// that the actor holds; the change is shown in the act record.
void apply_passive_160_conditions(const exec_request_t& request, act::action_t& action, fighter_t& actor);
// Whether a passive row answers a use record (the kind-139, 140 and 160 rows the engine asks about). Bits 3
// to 5 of the row's flag word name the uses it answers: 0x08 normal attacks (record byte 84 bit 7), 0x10
// hit-tested uses (byte 85 bit 4), 0x20 reflectable uses (byte 84 bit 5). A row naming none answers every
// use, one naming several a use of any of them; without a record only a row naming none answers. For kind
// 160 bit 4 keeps its own meaning (the record's byte 81 bit 4, which apply_passive_160_conditions reads).
bool passive_matches(const uint8_t* record, const uint8_t* passive_row);

// The floor items (and carried items) whose id the predicate accepts become known, with footers in the
// action.
void refresh_identified_floor_items(battle_state_t& state, act::action_t& action,
                                    const std::function<bool(int32_t item_id)>& identified);

// What the engine keeps of the units that died during one use.
struct death_record_t {
    std::vector<std::shared_ptr<unit::unit_t>> dead;
    std::unordered_set<int32_t> enemy_ids; // units with bit 9 of their flag word
    bool valet_died = false;               // a unit with bit 1 of its flag word
    std::vector<int32_t> recorded;         // ids whose death was handed on, in order
};
// The reason a unit left by: 6 for the unset dead-or-alive value, 5 when forced, killed by a unit whose row
// has byte 69 bit 6, or by skill 0x1000002b, 2 with a shared unit, else 0.
int32_t death_reason(uint32_t doa, bool forced, const unit::unit_t* killer, int32_t skill_id,
                     bool shared_unit);
// The first death callback: nothing for a dead-or-alive value of 0; else the reason is written and the
// common handler runs (true).
bool on_unit_killed(act::action_t& action, act::unit_t& subject, unit::unit_t* killer, unit::unit_t& dead,
                    bool forced, const std::shared_ptr<unit::unit_t>& shared_unit, death_record_t& record);
// The common handler: the unit joins the dead, its marks are noted and it leaves the unit map; its death is
// handed on to the death step (`present_death_in_action`, `first` once per unit).
void handle_unit_death(act::action_t& action, unit::unit_t* killer, unit::unit_t& dead, int32_t reason,
                       death_record_t& record);
// What a test runs in place of the death step; none puts it back.
using death_step_t = std::function<void(act::action_t& action, unit::unit_t* killer, unit::unit_t& dead,
                                        int32_t reason, bool first)>;
void set_death_step_for_testing(death_step_t step);

// While the engine walks the item list for the used item: the entry of that id loses one (recorded as
// consumed) unless it is worn and locked; true when consumed (the walk stops).
bool consume_used_item(data::item_list_t& list, data::item_t& entry, int32_t used_id,
                       std::vector<int32_t>& consumed);

// How many of n fragile pieces break (0 to min(n, 3)), on the dungeon record's breakage stream.
uint32_t break_count(uint32_t n);

} // namespace logic
} // namespace quillon::battle
