// Calls and field summons: a struck unit calls members of its group (kind 13), an enemy brings units next to
// the player's party (kind 41), surrounds itself with units (kind 73) or fills the floor up to a number of
// enemies near the player's side (kind 77). The units they make are presented by one shared step, which the
// bomb placement uses too; each summon has the usage rule the non-player units ask before choosing it.
#pragma once

#include "battle/logic/effect_action.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::logic {

// What the summons ask of the floor beyond making an enemy. The members a unit calls around an area (up to
// `count` attempts): random enemies of the floor's kinds, forced past the enemy cap, spawned from the area's
// corner outwards in `facing`; the spread is the group's chance of strong ones.
std::vector<std::shared_ptr<unit::unit_t>> summon_call_group(battle_state_t& state,
                                                             const stratum::grid_rect& area, int32_t facing,
                                                             int32_t count, float spread);
// A unit id drawn from the floor's appearance table (0 for none).
int32_t summon_floor_unit(battle_state_t& state);
// The floor's candidate cells as cell indexes.
std::vector<stratum::grid_no> summon_free_cells(battle_state_t& state);

// Answers a test gives in place of the three above, all at once (a member left empty calls, draws and offers
// nothing); none puts the floor's own back.
struct summon_services_t {
    std::function<std::vector<std::shared_ptr<unit::unit_t>>(battle_state_t&, const stratum::grid_rect& area,
                                                             int32_t facing, int32_t count, float spread)>
        call_group;
    std::function<int32_t(battle_state_t&)> draw_floor_unit;
    std::function<std::vector<stratum::grid_no>(battle_state_t&)> free_cells;
};
void set_summon_services_for_testing(std::optional<summon_services_t> services);

// An enemy of a row made in play on a cell (the floor's difficulty step added to the level), without an
// actor: the calls bring it on stage in the act record. None when the battle makes none.
std::shared_ptr<unit::unit_t> summon_enemy(battle_state_t& state, const uint8_t* row,
                                           stratum::grid_point cell, int32_t facing, int32_t level);

// The calls share the test that a call may happen at all: the subject was hit, the target lives and its row
// does not block like an object.
class base_call_t : public action_t {
  public:
    using action_t::action_t;
    bool may_call(const act::subject_t& subject, const fighter_t& target) const;
};

class call_t : public base_call_t {
  public:
    using base_call_t::base_call_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class e_summon_t : public base_call_t {
  public:
    using base_call_t::base_call_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class y_summon_t : public base_call_t {
  public:
    using base_call_t::base_call_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

class z_summon_t : public base_call_t {
  public:
    using base_call_t::base_call_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
};

// Presents units just made: with the player's marker object, the player's view of each newcomer recomputed
// and the markers presented again; their controllers marked as having arrived this turn (flags 1 to 4 kept
// when asked); an entry of each actor in the act record (a newcomer the player does not see fades in, kind
// 4, and stays hidden while its view token lives); their rows noted, and each queued as moved. False for an
// empty list.
bool present_new_units(act::action_t& act, const std::vector<std::shared_ptr<unit::unit_t>>& units,
                       bool keep_turn_flags, int32_t kind, bool visible, std::shared_ptr<void> group);

// The units of the battle that exist, belong to the hostile side's first kind (type bit 8), do not block like
// objects and live.
int32_t living_enemy_count(battle_state_t& state);
// Cells ordered by row, then column; sorted that way with repeats dropped.
bool row_order_less(stratum::grid_point a, stratum::grid_point b);
void sort_unique_cells(std::vector<stratum::grid_point>& cells);
// Appends the cells within three of the unit's area, row by row.
void add_area_margin_cells(std::vector<stratum::grid_point>& cells, const unit::unit_t& unit);

// The usage rules of kinds 41, 73 and 77 (0 use, 2 do not use) and the tests behind the last two.
int32_t e_summon_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                            int32_t flag);
bool y_summon_usage_test(const unit::unit_t& actor, const uint8_t* effect);
int32_t y_summon_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                            int32_t flag);
bool z_summon_usage_test(const unit::unit_t& actor, const uint8_t* effect);
int32_t z_summon_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                            int32_t flag);

} // namespace quillon::battle::logic
