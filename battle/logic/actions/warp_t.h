// The warp (effect kind 7): units go to the floor's special object, onto its teleport traps or to a free
// cell near them; the player's party follows the player and arrives grouped. With the usage test of the
// non-player units and the small services the warp leans on.
#pragma once

#include "battle/logic/effect_action.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::battle::logic {

class warp_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    ~warp_t() override;
    // Brings the player's living party into the fighters when a unit of the player's side is among them.
    bool before_compute(fighters_t& fighters) override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    // Puts the target on the cell and shows the move in the act record.
    void move_to(act::subject_t& subject, fighter_t& target, stratum::grid_point cell);

    // Snapshots made for the party members that joined the fighters.
    std::vector<std::unique_ptr<fighter_t>> made;
};

// Ends the unit's hug condition and presents the change; false for an empty pointer.
bool end_hug_of(act::action_t* act, const std::shared_ptr<unit::unit_t>& unit);

bool warp_usage_test(const unit::unit_t& actor, const unit::unit_t& candidate);
int32_t warp_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                        int32_t flag);

// The candidate cells kept by the distance preference: those farther than 6 from the area, else farther than
// 3, else all of them.
std::vector<stratum::grid_point> prefer_far_cells(std::vector<stratum::grid_point> cells,
                                                  const stratum::grid_rect& area);

// The cell of the floor's special trap (its way on, its skip, its exits or its retreat), first in the
// floor-object index; none on a floor without one.
std::optional<stratum::grid_point> special_trap_cell(const battle_state_t& state);

// What the warp asks of the battle: the cell of the floor's special object, and a free cell for a unit inside
// a rectangle. Tests may install their own; by default the special object is the special trap and the free
// cell is drawn among the cells of the rectangle the unit may stand on alone (row by row, on the battle's
// relocation stream).
struct warp_services_t {
    std::function<std::optional<stratum::grid_point>(battle_state_t&)> special_object;
    std::function<std::optional<stratum::grid_point>(battle_state_t&, unit::unit_t&,
                                                     const stratum::grid_rect&)>
        free_cell;
};
void set_warp_services_for_testing(warp_services_t services);
std::optional<stratum::grid_point> default_free_cell(battle_state_t& state, unit::unit_t& unit,
                                                     const stratum::grid_rect& rect);

} // namespace quillon::battle::logic
