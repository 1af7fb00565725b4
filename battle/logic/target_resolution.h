// Skill target resolution: the range a use goes by, the cells it can reach with its preferred aim, and the
// target areas (aim, covered cells, units inside) it can be carried out on.
#pragma once

#include "battle/logic/range_cells.h"
#include "battle/logic/targets.h"
#include "battle/unit/unit_t.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::battle::logic {

// The range a use goes by: a range id (0: taken from the skill row), the passive-86 modifiers and whether
// the full offset list is used even where the line-only rule would pick the line-only list.
using range_choice_t = unit::range_request_t;

// An area program with its own random state. The state is a copy: draws made from it never advance the
// caller's stream, so one key always gives the same picks.
struct area_key_t {
    int32_t area_id = 0;
    uint64_t state = 0;
    // The published seed for a non-zero id, 0 for none.
    static area_key_t of(int32_t area_id);
};

struct target_area_t {
    stratum::grid_rect aim{};
    cell_list_t cells;
    std::vector<std::shared_ptr<unit::unit_t>> units;
};

struct resolved_targets_t {
    std::vector<target_area_t> areas;
    cell_list_t cells; // the candidate cells as the resolution left them
    bool nearest_unit_aim = false;
    bool line_aim = false;
    bool undirected_cells = false;
};

// One resolution's inputs and working state; the building blocks below work on it.
struct resolution_t {
    resolution_t(const uint8_t* skill_row, unit::unit_t& actor) : row(skill_row), actor(actor) {}

    const uint8_t* row;
    range_choice_t choice;
    bool line = false;
    unit::unit_t& actor;
    int32_t direction = 0;
    bool aim_fallback = false;
    bool any_side = false;
    bool preview = false;
    area_key_t key;

    bool per_cell = false;
    bool aim_chosen = false;
    stratum::grid_rect aim{};
    cell_list_t cells;
    resolved_targets_t result;
    std::shared_ptr<meddling_t> held; // the treatment-3 record, once a unit was found under range flag 0x100
};

// Resolves one use: inputs as the callers pass them (the straight-line flag is bit 6 of the row's byte 84,
// the direction the actor's own). Never fails; an impossible use gives no areas, or with `aim_fallback` one
// area without units.
resolved_targets_t resolve_skill_targets(const uint8_t* skill_row, const range_choice_t* choice, bool line,
                                         unit::unit_t& actor, int32_t direction, bool aim_fallback,
                                         bool any_side, bool preview, area_key_t key);
// The decision makers' form: an empty range choice, the row's straight-line flag, preview off.
resolved_targets_t resolve_targets_with_key(const uint8_t* skill_row, area_key_t key, unit::unit_t& actor,
                                            int32_t direction, bool aim_fallback, bool any_side);
// The player's command form: aim fallback and preview on, any-side off, the default key of the row's area
// id with 0x220000F6, 0x220000F7 and 0x220000FD folded into 0x220000F0.
resolved_targets_t resolve_command_targets(const uint8_t* skill_row, unit::unit_t& actor, int32_t direction);

// ---- building blocks ----
// The living units of the unit map (in its order) the actor may target on the cells.
std::vector<std::shared_ptr<unit::unit_t>> units_on_cells(const resolution_t& r, const cell_list_t& cells,
                                                          bool all_sides);
// The aim when chosen, else the only candidate cell, else one of the farthest (nearest-unit or line aim) or
// nearest candidate cells, drawn on the program-wide generator when several tie.
stratum::grid_rect pick_aim_cell(const resolution_t& r);
// Completes an area around a cell: the actor offsets at the actor's low corner and the holder's cell of a
// held actor are added, then the list is sorted without duplicates.
void assemble_area(const offset_list_t& actor_offsets, const unit::unit_t& actor, cell_list_t& area_cells);
void assemble_rect_area(const offset_list_t& actor_offsets, const unit::unit_t& actor,
                        cell_list_t& area_cells);
// One area per unit, a holder standing on the unit it holds together with it as one area.
void targets_from_units(resolution_t& r, std::vector<std::shared_ptr<unit::unit_t>> units);
// The area aimed at one cell, when a unit is in it.
void target_at_cell(resolution_t& r, const offset_list_t& area_offsets, const offset_list_t& actor_offsets,
                    stratum::grid_point cell);

// The third phase: the target areas of the candidate cells (filled into r.result.areas).
void build_target_areas(resolution_t& r);

} // namespace quillon::battle::logic
