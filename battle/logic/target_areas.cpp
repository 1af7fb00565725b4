// The third phase of target resolution: the target areas built from the candidate cells, the aim and the
// area key, and the building blocks the range phase shares.
#include "battle/logic/logic_helpers.h"
#include "battle/logic/target_resolution.h"
#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/UnitStats.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;
using stratum::grid_rect;
using target_areas_unit_list_t = std::vector<std::shared_ptr<unit::unit_t>>;

constexpr int32_t area_floor = 0x220000F0;
constexpr int32_t area_single = 0x220000F1;
constexpr int32_t area_overlapping = 0x220000F2;
constexpr int32_t area_random_a = 0x220000F6;
constexpr int32_t area_random_b = 0x220000F7;
constexpr int32_t area_around_valets = 0x220000F9;
constexpr int32_t area_objects = 0x220000FD;

bool target_areas_less_yx(const grid_point& a, const grid_point& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

void target_areas_sort_unique(cell_list_t& cells) {
    std::sort(cells.begin(), cells.end(), target_areas_less_yx);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

int32_t target_areas_passive_word(const uint8_t* row, int word) {
    return info::passiveinf_t(row).i32(size_t(word) * 4);
}

bool target_areas_mask_bit(const uint8_t* row, int bit) {
    return (row[72 + bit / 8] >> (bit % 8)) & 1;
}

bool target_areas_contains(const grid_rect& r, grid_point p) {
    return p.x >= r.low.x && p.x < r.high.x && p.y >= r.low.y && p.y < r.high.y;
}

bool target_areas_overlaps(const grid_rect& a, const grid_rect& b) {
    return a.low.x < b.high.x && b.low.x < a.high.x && a.low.y < b.high.y && b.low.y < a.high.y;
}

// p + o, an unset coordinate staying unset.
grid_point moved(grid_point p, grid_point o) {
    if (p.x == stratum::unset_coord || p.y == stratum::unset_coord || o.x == stratum::unset_coord ||
        o.y == stratum::unset_coord)
        return stratum::unset_point;
    return {int32_t(uint32_t(p.x) + uint32_t(o.x)), int32_t(uint32_t(p.y) + uint32_t(o.y))};
}

float target_areas_distance2(grid_point p, stratum::float_point c) {
    const stratum::float_point f = stratum::to_float_point(p);
    return (f.x - c.x) * (f.x - c.x) + (f.y - c.y) * (f.y - c.y);
}

void add_area(resolution_t& r, const grid_rect& aim, cell_list_t cells, target_areas_unit_list_t units) {
    r.result.areas.push_back({aim, std::move(cells), std::move(units)});
}

void add_rect_area(resolution_t& r, const grid_rect& rect) {
    add_area(r, rect, rect_cells(rect), {});
}

offset_list_t area_offsets(const resolution_t& r, int32_t area_id, int32_t index) {
    return range_cells_by_id(area_id == 0 ? area_single : area_id, index, r.direction);
}

cell_list_t placed(const offset_list_t& offsets, grid_point at, size_t extra) {
    cell_list_t cells;
    cells.reserve(offsets.size() + extra);
    for (const grid_point& o : offsets)
        cells.push_back(moved(at, o));
    return cells;
}

// Area 0x220000FD: only the candidate cells on which a floor object of each matching row lies.
void keep_cells_with_object(resolution_t& r) {
    battle_state_t* system = r.actor.state;
    auto keep = [&](int32_t object_row) {
        if (!system) {
            r.cells.clear();
            return;
        }
        std::erase_if(r.cells, [&](const grid_point& p) {
            const stratum::grid_no index = stratum::cell_index(p);
            return index < 0 || !system->lowers.find_at_if(
                                    index, [&](unit::lower_t& o) { return o.row_id() == object_row; });
        });
    };
    const int32_t key = info::skillinf_t(r.row).i32(0);
    if (target_areas_mask_bit(r.row, 50)) {
        auto [first, last] = info::passive_table().equal_range(key);
        for (auto it = first; it != last; ++it) {
            const uint8_t* p = (*it).data();
            if (target_areas_passive_word(p, 4) == 0 && target_areas_passive_word(p, 6) == 1)
                keep(target_areas_passive_word(p, 5));
        }
        return;
    }
    r.actor.any_passive_if(163, [&](const uint8_t* p) {
        if (target_areas_passive_word(p, 4) == key && target_areas_passive_word(p, 6) == 1)
            keep(target_areas_passive_word(p, 5));
        return false;
    });
}

void floor_area(resolution_t& r, int32_t area_id) {
    if (r.preview && r.line) {
        const cell_list_t reach = attack_cells_in_dir(r.actor, r.direction);
        std::erase_if(r.cells, [&](const grid_point& p) {
            return !in_line_range(r.actor, stratum::cell_rect(p), r.line, reach);
        });
    }
    if (area_id == area_objects)
        keep_cells_with_object(r);
    add_area(r, r.aim, r.cells, units_on_cells(r, r.cells, false));
}

void around_valets_area(resolution_t& r) {
    std::set<std::pair<int32_t, int32_t>> corners;
    if (battle_state_t* system = r.actor.state)
        for_each_registered_unit(*system, [&](unit::unit_t& u) {
            if (dynamic_cast<unit::valet_unit_t*>(&u))
                corners.insert({u.area.low.x, u.area.low.y});
            return false;
        });
    cell_list_t around;
    for (const grid_point& p : r.cells) {
        if (!corners.count({p.x, p.y}))
            continue;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                around.push_back({p.x + dx, p.y + dy});
    }
    target_areas_sort_unique(around);
    r.cells = std::move(around);
    target_areas_unit_list_t units = units_on_cells(r, r.cells, true);
    if (target_areas_mask_bit(r.row, 1))
        std::erase_if(units,
                      [](const std::shared_ptr<unit::unit_t>& u) { return (u->ally_flags() & 0x01) != 0; });
    add_area(r, r.aim, r.cells, std::move(units));
}

// The cells of each unit's area that are candidate cells, rows first (the candidate cells sorted).
cell_list_t collect_unit_cells(const cell_list_t& sorted, const target_areas_unit_list_t& units,
                               bool movable_only) {
    cell_list_t out;
    for (const std::shared_ptr<unit::unit_t>& u : units) {
        if (movable_only && u->row_flag_2())
            continue;
        for (const grid_point& p : rect_cells(u->area))
            if (std::binary_search(sorted.begin(), sorted.end(), p, target_areas_less_yx))
                out.push_back(p);
    }
    return out;
}

void random_cell_area(resolution_t& r, int32_t area_id) {
    target_areas_sort_unique(r.cells);
    if (area_id == area_random_b && r.cells.size() > 1) {
        const target_areas_unit_list_t units = units_on_cells(r, r.cells, false);
        cell_list_t gathered = collect_unit_cells(r.cells, units, true);
        if (gathered.empty())
            gathered = collect_unit_cells(r.cells, units, false);
        if (!gathered.empty()) {
            target_areas_sort_unique(gathered);
            r.cells = std::move(gathered);
        }
    }
    if (r.cells.size() > 1) {
        Xorshift::xorshift_t<64> draw = Xorshift::xorshift_t<64>::from_state(r.key.state);
        draw.discard(4);
        const uint32_t index = Xorshift::uniform_below(draw, uint32_t(r.cells.size()));
        r.cells = {r.cells[index]};
    }
    if (!r.cells.empty())
        r.aim = stratum::cell_rect(r.cells.front());
    add_area(r, r.aim, r.cells, units_on_cells(r, r.cells, false));
}

// The kind-59 actor offsets of a player whose equipment matches a row.
offset_list_t actor_offsets_of(const resolution_t& r, int32_t area_id) {
    offset_list_t offsets;
    const unit::unit_t& actor = r.actor;
    if (!(actor.ally_flags() & 0x01) || !((r.row[84] & 0x80) || (r.row[80] & 0x40)) ||
        area_id == area_overlapping || !actor.has_passive(59))
        return offsets;
    const data::item_list_t& items = data::item_section(data::item_list_id_t::items).get();
    const std::array<int32_t, 3> worn = data::equipped_ids(items, actor.origin_row_id());
    actor.any_passive_if(59, [&](const uint8_t* p) {
        if (!data::match_triple(worn, {target_areas_passive_word(p, 4), target_areas_passive_word(p, 5),
                                       target_areas_passive_word(p, 6)}))
            return false;
        offsets = range_cells_by_id(target_areas_passive_word(p, 7), 0, r.direction);
        return !offsets.empty();
    });
    return offsets;
}

void per_cell_areas(resolution_t& r, int32_t area_id, int32_t index, const offset_list_t& actor_offsets) {
    const int32_t range = r.choice.range_id;
    cell_list_t used = r.cells;
    if (!(range == 0x220000F0 || range == 0x220000F5 || range == 0x220000F8 || range == 0x220000F9 ||
          range == 0x220000FA || range == 0x220000FC)) {
        const stratum::float_point c = r.actor.center();
        cell_list_t facing;
        for (const grid_point& p : used) {
            const stratum::float_point f = stratum::to_float_point(p);
            if (dir8_from_vector({f.x - c.x, f.y - c.y}) == r.direction)
                facing.push_back(p);
        }
        if (!facing.empty())
            used = std::move(facing);
    }
    if (area_id == 0 || area_id == area_single || area_id == area_overlapping) {
        const target_areas_unit_list_t units = units_on_cells(r, r.cells, false);
        for (const grid_point& p : used)
            for (const std::shared_ptr<unit::unit_t>& u : units)
                if (target_areas_contains(u->area, p)) {
                    add_area(r, u->area, rect_cells(u->area), {u});
                    break;
                }
        return;
    }
    const offset_list_t offsets = area_offsets(r, area_id, index);
    if (offsets.empty())
        return;
    for (const grid_point& p : used) {
        cell_list_t cells = placed(offsets, p, actor_offsets.size() + 1);
        assemble_area(actor_offsets, r.actor, cells);
        target_areas_unit_list_t units = units_on_cells(r, cells, false);
        add_area(r, stratum::cell_rect(p), std::move(cells), std::move(units));
    }
}

void other_area(resolution_t& r, int32_t area_id, int32_t index) {
    const offset_list_t actor_offsets = actor_offsets_of(r, area_id);
    if (r.per_cell && !r.result.nearest_unit_aim && !r.result.line_aim) {
        per_cell_areas(r, area_id, index, actor_offsets);
        return;
    }
    if (area_id == area_overlapping) {
        target_areas_unit_list_t units = units_on_cells(r, r.cells, false);
        r.aim = pick_aim_cell(r);
        std::erase_if(units, [&](const std::shared_ptr<unit::unit_t>& u) {
            return !target_areas_overlaps(u->area, r.aim);
        });
        targets_from_units(r, std::move(units));
        return;
    }
    if ((area_id == 0 || area_id == area_single) && actor_offsets.empty()) {
        targets_from_units(r, units_on_cells(r, r.cells, false));
        return;
    }
    const offset_list_t offsets = area_offsets(r, area_id, index);
    if (offsets.empty()) {
        if (r.aim_fallback)
            add_rect_area(r, pick_aim_cell(r));
        return;
    }
    if (!r.aim_chosen) {
        const cell_list_t cells = r.cells;
        for (const grid_point& p : cells)
            target_at_cell(r, offsets, actor_offsets, p);
    } else {
        const grid_rect aim = r.aim;
        for (const grid_point& p : rect_cells(aim))
            target_at_cell(r, offsets, actor_offsets, p);
    }
    if (r.result.areas.empty() && r.aim_fallback) {
        const grid_rect rect = pick_aim_cell(r);
        cell_list_t cells;
        for (const grid_point& p : rect_cells(rect))
            for (const grid_point& o : offsets)
                cells.push_back(moved(p, o));
        assemble_rect_area(actor_offsets, r.actor, cells);
        add_area(r, rect, std::move(cells), {});
    }
}

} // namespace

target_areas_unit_list_t units_on_cells(const resolution_t& r, const cell_list_t& cells, bool all_sides) {
    target_areas_unit_list_t out;
    battle_state_t* system = r.actor.state;
    if (!system || cells.empty())
        return out;
    const cell_list_t* list = &cells;
    cell_list_t sorted;
    if (!std::is_sorted(cells.begin(), cells.end(), target_areas_less_yx)) {
        sorted = cells;
        std::sort(sorted.begin(), sorted.end(), target_areas_less_yx);
        list = &sorted;
    }
    const int32_t own_kind = skill_relation_kind(r.row);
    int32_t kind = own_kind;
    if ((all_sides || r.any_side) && kind != 0)
        kind = 3;
    const bool others_only = r.any_side && own_kind == 2;
    if (others_only)
        kind = 3;
    for (const auto& [id, u] : system->units) {
        (void)id;
        if (!u || (others_only && u.get() == &r.actor))
            continue;
        if (u->life() >= 1.0 && can_target_unit(r.actor, *u, kind) &&
            in_line_range_sorted(r.actor, u->area, r.line, *list))
            out.push_back(u);
    }
    return out;
}

grid_rect pick_aim_cell(const resolution_t& r) {
    if (r.aim_chosen)
        return r.aim;
    if (r.cells.size() == 1)
        return stratum::cell_rect(r.cells.front());
    const stratum::float_point c = r.actor.center();
    const bool farthest = r.result.nearest_unit_aim || r.result.line_aim;
    cell_list_t picked;
    float best = 0.0f;
    for (const grid_point& p : r.cells) {
        const float d = target_areas_distance2(p, c);
        if (std::isnan(d))
            continue;
        if (picked.empty() || (farthest ? d > best : d < best)) {
            picked.assign(1, p);
            best = d;
        } else if (d == best) {
            picked.push_back(p);
        }
    }
    if (picked.empty())
        return r.aim;
    if (picked.size() == 1)
        return stratum::cell_rect(picked.front());
    return stratum::cell_rect(picked[Xorshift::global_rand() % picked.size()]);
}

void assemble_area(const offset_list_t& actor_offsets, const unit::unit_t& actor, cell_list_t& area_cells) {
    for (const grid_point& o : actor_offsets)
        area_cells.push_back(moved(actor.area.low, o));
    add_holder_cell(area_cells, actor);
    target_areas_sort_unique(area_cells);
}

void assemble_rect_area(const offset_list_t& actor_offsets, const unit::unit_t& actor,
                        cell_list_t& area_cells) {
    for (const grid_point& o : actor_offsets)
        area_cells.push_back(moved(actor.area.low, o));
    target_areas_sort_unique(area_cells);
}

void targets_from_units(resolution_t& r, target_areas_unit_list_t units) {
    if (units.empty()) {
        if (r.aim_fallback)
            add_rect_area(r, pick_aim_cell(r));
        return;
    }
    for (bool found = true; found;) {
        found = false;
        for (size_t i = 0; i < units.size() && !found; ++i) {
            const std::shared_ptr<unit::unit_t> a = units[i];
            if (unit::hug_state(*a) != 1)
                continue;
            for (size_t j = 0; j < units.size(); ++j) {
                const std::shared_ptr<unit::unit_t> b = units[j];
                if (b == a || unit::hug_state(*b) != -1 || !target_areas_contains(b->area, a->area.low))
                    continue;
                add_area(r, b->area, rect_cells(b->area), {a, b});
                units.erase(units.begin() + std::ptrdiff_t(std::max(i, j)));
                units.erase(units.begin() + std::ptrdiff_t(std::min(i, j)));
                found = true;
                break;
            }
        }
    }
    for (const std::shared_ptr<unit::unit_t>& u : units)
        add_area(r, u->area, rect_cells(u->area), {u});
}

void target_at_cell(resolution_t& r, const offset_list_t& area_offsets, const offset_list_t& actor_offsets,
                    grid_point cell) {
    cell_list_t cells = placed(area_offsets, cell, actor_offsets.size() + 1);
    assemble_area(actor_offsets, r.actor, cells);
    target_areas_unit_list_t units = units_on_cells(r, cells, false);
    if (units.empty())
        return;
    if (!r.aim_fallback && r.choice.range_id != area_single &&
        std::none_of(units.begin(), units.end(), [&](const std::shared_ptr<unit::unit_t>& u) {
            return target_areas_contains(u->area, cell);
        }))
        return;
    add_area(r, stratum::cell_rect(cell), std::move(cells), std::move(units));
}

void build_target_areas(resolution_t& r) {
    int32_t area_id = r.key.area_id;
    int32_t index = 0;
    const int32_t key = info::skillinf_t(r.row).i32(0);
    r.actor.any_passive_if(104, [&](const uint8_t* p) {
        if (target_areas_passive_word(p, 4) != key)
            return false;
        area_id = target_areas_passive_word(p, 5);
        index = target_areas_passive_word(p, 6) == 0 ? 1 : 0;
        return true;
    });
    if (area_id == area_floor || area_id == area_objects)
        floor_area(r, area_id);
    else if (area_id == area_around_valets)
        around_valets_area(r);
    else if (area_id == area_random_a || area_id == area_random_b)
        random_cell_area(r, area_id);
    else
        other_area(r, area_id, index);
    if (r.result.areas.empty() && r.aim_fallback)
        add_rect_area(r, r.aim);
}

} // namespace quillon::battle::logic
