// The valet formation (effect kind 55): before the use's targets are computed it plans a cell and a facing
// for each of the player's valets (a block on a range's cells, a line along the player's facing, or a return
// to where they stood before the turn's first formation) without moving anyone; each struck valet then moves
// to its planned place, and the valets' controllers are stamped with the turn.
#pragma once

#include "battle/logic/effect_action.h"
#include "battle/stratum/grid.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quillon::battle {
namespace unit {
class player_unit_t;
}
namespace logic {

// A planned place: the facing and the low cell.
struct planned_place_t {
    int32_t direction = 0;
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const planned_place_t&, const planned_place_t&) = default;
};
// Unit object id -> its planned place.
using planned_places_t = std::map<int32_t, planned_place_t>;

class repos_valet_t : public action_t, public has_global_before_compute_t, public has_global_after_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    void after_compute(fighters_t& fighters, int32_t stage) override;

    const planned_places_t& planned() const { return planned_; }

  private:
    planned_places_t planned_;
};

// The range key of the return to the remembered places.
constexpr int32_t formation_return_key = 0x220000FB;

// Plans the player's valets' places by the effect row (byte 32 the range key or the return, byte 36: 0 block,
// else line); every unit it touched is back on its cell when it returns. False when the range has no cell.
bool plan_valet_formation(planned_places_t& planned, unit::player_unit_t& player, const uint8_t* effect);

// The cells a formation skill (its row as the effect) would put the player's valets on, planned without
// moving anyone; none when the plan finds no cell.
std::optional<std::vector<stratum::grid_point>> extra_range_cells(const uint8_t* skill_row,
                                                                  unit::player_unit_t& player);

// A cell of the grid that can be stood on and that no unit of the battle covers.
bool is_free_cell(battle_state_t& battle, stratum::grid_point cell);
// The order of the line formation's cells: nearer to p first, then by 15-degree bearing buckets from the
// facing angle, then counter-clockwise first.
bool formation_cell_less(stratum::grid_point p, float facing_angle, stratum::grid_point a,
                         stratum::grid_point b);
// The line formation's neighbour biases (front, front-left, front-right, left, right, back-left, back-right,
// back).
const std::array<double, 8>& line_bias_table();
// The neighbour offsets in that order for a facing.
std::array<stratum::grid_point, 8> neighbour_order(int32_t direction);
// 0 for the cell straight behind the player, then the directions in turn up to 7.
int32_t bearing_from_back(stratum::grid_point p, int32_t direction, stratum::grid_point cell);

} // namespace logic
} // namespace quillon::battle
