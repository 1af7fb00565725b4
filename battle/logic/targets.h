// Target selection: the relation test between an acting unit and a candidate, the meddling records that let
// hidden or inactive units be targeted, and the searches that join the relation test with range cells.
#pragma once

#include "battle/logic/range_cells.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace quillon::battle::logic {

// How hidden or inactive candidates are treated: 0 never targeted, 1 only on the record's cells, 2 and 3
// always (2 also as if the candidate were an object row).
using meddling_t = std::pair<int32_t, std::deque<stratum::grid_no>>;

// Relation kinds 0..8 between a candidate and an actor; `flag` is the candidate's object-row flag or the
// caller's override.
bool relation_test(const unit::unit_t& candidate, const unit::unit_t& actor, int32_t kind, bool flag);
bool can_target_unit(const unit::unit_t& actor, const unit::unit_t& candidate, int32_t kind);

// The newest live meddling record, or a shared record of treatment 0 without cells.
std::shared_ptr<const meddling_t> current_meddling();
// A new record of treatment 1 over a copy of the cells, on top of the program-wide stack; it applies while
// the caller holds it.
std::shared_ptr<meddling_t> push_meddling_cells(const std::deque<stratum::grid_no>& cells);
std::shared_ptr<meddling_t> push_meddling_cells_from(const cell_list_t& cells);
// The newest live record when its treatment is 3, else a new one of treatment 3 on the stack.
std::shared_ptr<meddling_t> meddling_any();
// Appends the cell index (-1 off the grid) of every cell of the unit's area, rows first; unless `all`, only
// for an inactive or hidden unit.
void meddling_add_unit_cells(bool all, std::deque<stratum::grid_no>& cells, const unit::unit_t& unit);
// Drops every record of the stack (test fixtures).
void clear_meddling_stack();

bool can_target_in_cells(const unit::unit_t& actor, const unit::unit_t& candidate, int32_t kind, bool line,
                         const cell_list_t& cells);
bool can_target_in_dir(unit::unit_t& actor, const unit::unit_t& candidate, int32_t kind, bool line,
                       int32_t index, rangeinf_t* entry);
bool can_attack_in_dir(unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* skill_row,
                       int32_t direction);
bool can_attack(unit::unit_t& actor, const unit::unit_t& candidate);
bool can_use_on(unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* skill_row);

// The first unit of the battle's unit map (in its order) that the actor can target on the cells, within the
// margin when one is asked.
std::shared_ptr<unit::unit_t> find_first_target(unit::unit_t& actor, int32_t kind, bool line,
                                                const cell_list_t& cells,
                                                const std::optional<margin_request_t>& margin, bool use_held);
std::shared_ptr<unit::unit_t> first_attack_target(unit::unit_t& actor);
std::shared_ptr<unit::unit_t> first_target_in_reach(unit::unit_t& actor, const margin_request_t& margin);
std::shared_ptr<unit::unit_t> first_target_in_dir(unit::unit_t& actor, int32_t kind, int32_t direction,
                                                  const std::optional<margin_request_t>& margin);

// A point to pick a unit at: mode 1 also finds a holder at its hug's return rectangle.
struct point_request_t {
    stratum::grid_point point{0, 0};
    int32_t mode = 0;
    cell_list_t cells;
    std::optional<margin_request_t> margin;
    // For the facing-direction form.
    bool line = true;
    int32_t index = 0;
    rangeinf_t* entry = nullptr;
};
std::shared_ptr<unit::unit_t> find_unit_at(const point_request_t& request, unit::unit_t& actor);
std::shared_ptr<unit::unit_t> find_unit_at_in_dir(const point_request_t& request, unit::unit_t& actor);

} // namespace quillon::battle::logic
