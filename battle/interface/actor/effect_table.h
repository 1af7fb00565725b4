// Effects that travel between units or stand in a fixed relation to the acting unit ("btEffect" rows): the
// row's four times, the (origin-side, target-side) pairs of one action and the one-shot command that spawns
// the row's effect once per pair, with exactly one pair heard.
#pragma once

#include "battle/stratum/grid.h"
#include "data/PresentationRows.h"
#include "effects/EffectRequest.h"
#include "platform/d3dx9/d3dx9math.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillon::Interface {

class implement_t;

// The acting unit as the act sequencer passes it: its cell rectangle, its race (the "btActor" key) and its
// unit flags, of which the first two bytes are the unit's first and second flag bytes.
struct effect_origin_t {
    stratum::grid_rect rect{};
    int32_t race = 0;
    std::array<uint8_t, 4> flags{};
};
static_assert(sizeof(effect_origin_t) == 24);

// Two world points: the origin-side point first, the target-side point second (reversed by the swap flag).
struct effect_pair_t {
    D3DXVECTOR3 first;
    D3DXVECTOR3 second;
};

// Moves the origin-side point of every pair when the command runs.
using point_adjuster_t = std::function<void(D3DXVECTOR3&)>;

// Where an action's effect goes: the target points, the second point list and the target cells.
struct effect_targets_t {
    std::vector<stratum::float_point> points;
    std::vector<stratum::float_point> second_points;
    std::vector<stratum::grid_point> cells;
};

// Bits of the rows' flag bytes.
enum : uint8_t {
    effect0_distance_timing = 0x01,
    effect0_swap = 0x02,
    effect0_scale_by_width = 0x04,
    effect0_a_first_time = 0x08,
    effect0_at_origin = 0x10,
    effect0_a_int = 0x40,
    effect0_b_int = 0x80,
    effect1_turn = 0x01,
    effect1_a_player = 0x02,
    effect1_a_zero = 0x04,
    effect1_square_ring = 0x08,
    effect1_cells = 0x10,
    effect1_second_points = 0x20,
    effect1_reverse = 0x40,
    effect1_mirror_a = 0x80,
    effect2_mirror_b = 0x01,
    effect2_a_player_exact = 0x02,
    effect2_b_from_player = 0x04,
    effect2_player_tens = 0x08,
    effect2_race_height = 0x10,
    effect2_silent = 0x20,
};

// The pseudo effect ids: the white screen flash, the flying item and the flying ball.
constexpr int32_t effect_white_flash = 0x10000;
constexpr int32_t effect_flying_item = 0x10001;
constexpr int32_t effect_flying_ball = 0x10002;

// The "btEffect" row of an id, or none.
std::optional<effectinf_t> effect_row(int32_t id);

// The row's four times; with distance timing the first grows with the distance in cells from the centre of
// the origin rectangle to the target and is added to the other three. All 0 without a row.
std::array<double, 4> effect_times(int32_t row_id, const stratum::grid_rect& origin,
                                   stratum::float_point target);

// The pairs of a row for an origin facing a grid direction (0 to 7, else none).
std::vector<effect_pair_t> make_effect_pairs(const effectinf_t& row, const effect_origin_t& origin,
                                             int32_t direction, const effect_targets_t& targets);

// The white flash of a request: speed by parameter A's sign, fade-out parameter B.
void flash_from_request(implement_t* implement, const SEffectRequest& request);

} // namespace quillon::Interface
