// Hugs between units: the record binding a holder to the unit it holds, how it is made, re-made after a
// restore, queried and ended, where the holder goes when it lets go, and the nearest free cell around a unit.
#pragma once

#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>

namespace quillon::battle::unit {

class unit_t;
using area_t = stratum::grid_rect;

// Owned by the held unit's `hug`; the holder keeps a weak reference in `hugging`.
class hug_t {
  public:
    int32_t held_id = 0;
    std::weak_ptr<unit_t> held;
    int32_t holder_id = 0;
    std::weak_ptr<unit_t> holder;
    stratum::grid_point pos_now{0, 0};      // the held unit's position, kept up to date by its moves
    stratum::grid_point pos_start{0, 0};    // the same, as made
    stratum::grid_point holder_start{0, 0}; // the holder's effective low corner, as made
    int32_t dir = 0;                        // from the held unit toward the holder
};

// The holder's effective rectangle: at its newest live anchor (expired anchors are dropped from the end),
// else its area.
area_t effective_area(unit_t& holder);

// Ends any earlier hug of either unit silently and binds them.
std::shared_ptr<hug_t> make_hug(unit_t& holder, unit_t& held);
// The same with the holder's facing toward the held unit ((dir + 4) mod 8).
std::pair<std::shared_ptr<hug_t>, int32_t> make_hug_facing(unit_t& holder, unit_t& held);
// Re-makes a hug after a restore, keeping the held unit's saved geometry.
void rehug(unit_t& holder, unit_t& held);

// Where the holder goes when it lets go: `holder_start` while the held unit has not moved, else next to the
// held unit on the side of `dir`.
stratum::grid_point hug_return_point(const hug_t& record);
// The holder's rectangle at the return point (one cell when the holder is gone).
area_t chained_area(const hug_t& record);

// What end_hug answers: the return point, the held unit and the holder (all empty when nothing ended).
struct hug_end_t {
    stratum::grid_point point{0, 0};
    std::shared_ptr<unit_t> held;
    std::shared_ptr<unit_t> holder;
};
// Empties the held unit's field; answers the return point and both units while the holder lives.
hug_end_t end_hug(std::shared_ptr<hug_t>& field);

// The record in which the unit holds another, the unit it holds, a record's holder and held unit, and a held
// unit's holder; empty where there is none.
std::shared_ptr<hug_t> chained_unit(const unit_t& unit);
std::shared_ptr<unit_t> chained_object(const unit_t& unit);
std::shared_ptr<unit_t> chained_owner(const hug_t* record);
std::shared_ptr<unit_t> held_of(const hug_t* record);
std::shared_ptr<unit_t> holder_of_held(const unit_t& unit);
bool in_hug(const unit_t& unit);
// 1 while holding, -1 while held, else 0.
int32_t hug_state(const unit_t& unit);
void clear_hug_fields(unit_t& unit);

// A cell the unit may enter (its `may_enter` test): `wanted` itself, else the border cells of the unit's area
// widened by 1 to 8, each ring ordered by distance to a goal one degree round from `wanted`; `wanted` with
// found false when none is free.
struct free_point_t {
    stratum::grid_point point{0, 0};
    bool found = false;
};
using may_enter_t = std::function<bool(const unit_t& unit, stratum::grid_point cell)>;
free_point_t nearest_free_cell(const may_enter_t& may_enter, const unit_t& unit, stratum::grid_point wanted);

} // namespace quillon::battle::unit
