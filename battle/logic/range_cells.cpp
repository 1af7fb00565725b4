#include "battle/logic/range_cells.h"

#include "battle/stratum/CRogueMap.h"
#include "battle/stratum/grid_distance.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <climits>
#include <set>
#include <tuple>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;
using stratum::grid_rect;

bool range_cells_less_yx(const grid_point& a, const grid_point& b) {
    return std::tie(a.y, a.x) < std::tie(b.y, b.x);
}

bool is_unset(const grid_point& p) {
    return p.x == INT32_MIN || p.y == INT32_MIN;
}

bool open_at(const grid_point& p) {
    return !is_unset(p) && stratum::cell_at(p).open != 0;
}

grid_point add_point(const grid_point& p, const grid_point& o) {
    if (is_unset(p) || is_unset(o))
        return stratum::unset_point;
    const int64_t x = int64_t(p.x) + o.x, y = int64_t(p.y) + o.y;
    if (x <= INT32_MIN || x > INT32_MAX || y <= INT32_MIN || y > INT32_MAX)
        return stratum::unset_point;
    return {int32_t(x), int32_t(y)};
}

bool range_cells_inside(const grid_rect& r, const grid_point& p) {
    return !is_unset(p) && r.low.x <= p.x && p.x < r.high.x && r.low.y <= p.y && p.y < r.high.y;
}

// Squared distance of a cell's centre from the area's centre.
double range_cells_distance_from(const stratum::float_point& centre, const grid_point& p) {
    const double dx = double(p.x) - centre.x, dy = double(p.y) - centre.y;
    return dx * dx + dy * dy;
}

void sort_by_distance(cell_list_t& cells, const grid_rect& area) {
    const stratum::float_point centre = stratum::cell_center(area);
    std::stable_sort(cells.begin(), cells.end(), [&](const grid_point& a, const grid_point& b) {
        return range_cells_distance_from(centre, a) < range_cells_distance_from(centre, b);
    });
}

// The cells of the list connected to the area through cells of the list (eight neighbours), sorted; with
// `first_in_area`, the list's first cell is accepted at once when it lies inside the area.
cell_list_t connected_cells(const cell_list_t& cells, const grid_rect& area, bool first_in_area) {
    std::set<std::pair<int32_t, int32_t>> reached; // (y, x)
    for (const grid_point& p : rect_cells(area))
        reached.insert({p.y, p.x});
    std::vector<bool> taken(cells.size(), false);
    cell_list_t result;
    if (first_in_area && !cells.empty() && range_cells_inside(area, cells[0])) {
        taken[0] = true;
        result.push_back(cells[0]);
    }
    bool moved = true;
    while (moved) {
        moved = false;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (taken[i] || is_unset(cells[i]))
                continue;
            const grid_point c = cells[i];
            for (int32_t d = 0; d < 8; ++d) {
                const grid_point n = add_point(c, stratum::direction_offset(d));
                if (!is_unset(n) && reached.count({n.y, n.x})) {
                    taken[i] = true;
                    reached.insert({c.y, c.x});
                    result.push_back(c);
                    moved = true;
                    break;
                }
            }
        }
    }
    sort_cells(result);
    return result;
}

int32_t unit_width(const unit::unit_t& unit) {
    return unit.area.high.x - unit.area.low.x;
}

const uint8_t* attack_skill_row(unit::unit_t& unit) {
    return unit.normal_attack().skill_row;
}

} // namespace

bool is_wall_cell(grid_point p) {
    return stratum::cell_at(is_unset(p) ? grid_point{-1, -1} : p).kind == ROGUE::cell_wall;
}

bool is_corridor_cell(grid_point p) {
    const ROGUE::SCell& cell = stratum::cell_at(is_unset(p) ? grid_point{-1, -1} : p);
    return cell.kind != ROGUE::cell_wall && cell.room <= 0;
}

void sort_cells(cell_list_t& cells) {
    std::sort(cells.begin(), cells.end(), range_cells_less_yx);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

cell_list_t rect_cells(const grid_rect& area) {
    cell_list_t out;
    if (area.high.x <= area.low.x || area.high.y <= area.low.y)
        return out;
    out.reserve(size_t(int64_t(area.high.x) - area.low.x) * size_t(int64_t(area.high.y) - area.low.y));
    for (int32_t y = area.low.y; y < area.high.y; ++y)
        for (int32_t x = area.low.x; x < area.high.x; ++x)
            out.push_back({x, y});
    return out;
}

void add_holder_cell(cell_list_t& cells, const unit::unit_t& unit) {
    if (!unit.hug)
        return;
    std::shared_ptr<unit::unit_t> holder = unit.hug->holder.lock();
    if (!holder || holder->hugging.expired())
        return;
    std::sort(cells.begin(), cells.end(), range_cells_less_yx);
    const grid_point cell = holder->area.low;
    auto at = std::lower_bound(cells.begin(), cells.end(), cell, range_cells_less_yx);
    if (at == cells.end() || !(*at == cell))
        cells.insert(at, cell);
}

cell_list_t place_range_cells(const offset_list_t& offsets, const rangeinf_t* entry, battle_state_t* state,
                              unit::unit_t* unit, const grid_rect& area, bool held, bool with_holder) {
    (void)state;
    cell_list_t cells;
    cells.reserve(offsets.size() + 1);
    for (const offset_t& o : offsets)
        cells.push_back(add_point(area.low, o));
    if (held && unit && with_holder)
        add_holder_cell(cells, *unit);
    if (!entry || !(entry->flags & (range_floor | range_stepped)))
        return cells;
    const uint32_t flags = entry->flags;
    const bool one_cell = area.high.x - area.low.x == 1 && area.high.y - area.low.y == 1;

    cell_list_t walls;
    if (flags & range_walls)
        for (const grid_point& c : cells) {
            if (is_unset(c))
                continue;
            const int64_t distance =
                one_cell ? std::max(std::abs(int64_t(c.x) - area.low.x), std::abs(int64_t(c.y) - area.low.y))
                         : int64_t(stratum::chebyshev_to_rect(c.x, c.y, area));
            if (distance < 2 && is_wall_cell(c))
                walls.push_back(c);
        }

    if (!(flags & range_stepped)) {
        std::erase_if(cells, [](const grid_point& c) { return !open_at(c); });
    } else {
        sort_by_distance(cells, area);
        cell_list_t kept;
        kept.reserve(cells.size());
        auto is_kept = [&](const grid_point& n) {
            return std::find(kept.begin(), kept.end(), n) != kept.end();
        };
        for (size_t i = 0; i < cells.size(); ++i) {
            const grid_point c = cells[i];
            bool reachable = false;
            if (i == 0 && held && (flags & range_chained) && range_cells_inside(area, c))
                reachable = true;
            for (int32_t d = 0; d < 8 && !reachable; ++d) {
                const grid_point o = stratum::direction_offset(d);
                const grid_point n = add_point(c, o);
                if (!open_at(n))
                    continue;
                if (range_cells_inside(area, n))
                    reachable = true;
                else if (open_at(add_point(n, o)) && (!(flags & range_chained) || is_kept(n)))
                    reachable = true;
            }
            if (!reachable)
                break; // the first unreachable cell cuts off every farther one
            kept.push_back(c);
        }
        cells = std::move(kept);
    }

    if (!walls.empty()) {
        cells.insert(cells.end(), walls.begin(), walls.end());
        sort_cells(cells);
        sort_by_distance(cells, area);
    }

    if (flags & range_same_room) {
        int32_t room = -1;
        for (const grid_point& p : rect_cells(area))
            if ((room = stratum::cell_link_at(p)) != -1)
                break;
        if (room != -1)
            std::erase_if(
                cells, [&](const grid_point& c) { return is_unset(c) || stratum::cell_link_at(c) != room; });
        else
            cells = connected_cells(cells, area, false);
    }
    if (flags & range_chained)
        cells = connected_cells(cells, area, held);
    return cells;
}

bool line_only_for(const unit::unit_t& unit, const uint8_t* skill_row) {
    if (!skill_row || (skill_row[80] & 0x04))
        return false;
    if (skill_row[80] & 0x08)
        return true;
    if ((unit.ally_flags() & 0x01) || (unit.enemy_flags() & 0x02))
        return false;
    return true;
}

cell_list_t attack_range_cells(unit::unit_t& unit) {
    const unit::range_request_t request = unit.range_request();
    rangeinf_t* entry = find_range_entry(request, unit_width(unit));
    const int32_t index = line_only_for(unit, attack_skill_row(unit)) ? 1 : 0;
    return place_range_cells(rangeinf_t::all_cells(entry, index), entry, unit.state, &unit,
                             unit.area, unit::hug_state(unit) == -1, true);
}

cell_list_t attack_cells_in_dir(unit::unit_t& unit, int32_t direction) {
    const unit::range_request_t request = unit.range_request();
    rangeinf_t* entry = find_range_entry(request, unit_width(unit));
    const int32_t index = line_only_for(unit, attack_skill_row(unit)) ? 1 : 0;
    return place_range_cells(rangeinf_t::cells(entry, index, direction), entry, unit.state, &unit,
                             unit.area, unit::hug_state(unit) == -1, true);
}

cell_list_t range_cells_at(const unit::range_request_t& request, unit::unit_t& unit, int32_t index,
                           int32_t direction, bool with_holder) {
    rangeinf_t* entry = find_range_entry(request, unit_width(unit));
    return place_range_cells(rangeinf_t::cells(entry, index, direction), entry, unit.state, &unit,
                             unit.area, unit::hug_state(unit) == -1, with_holder);
}

offset_list_t range_cells_by_id(int32_t range_id, int32_t index, int32_t direction) {
    return rangeinf_t::cells(find_range_entry(range_id, 1), index, direction);
}

int32_t max_skill_reach(const std::vector<int32_t>& skills, const unit::unit_t& unit) {
    const int32_t whole_area = btConfig::get_int_or(183, 10);
    std::map<int32_t, bool> gathered; // skill id -> line flag
    for (int32_t skill : skills) {
        const std::optional<info::skillinf_t> row = info::skill_row(skill);
        if (!row)
            continue;
        if (unit.enemy_flags() != 0 && !(row->u8(84) & 0x20))
            continue;
        const int32_t id = row->i32(12);
        if (id == 0x220000F0 || (id >= 0x220000F5 && id <= 0x220000FA) || id == 0x220000FC ||
            id == 0x220000FD)
            return whole_area;
        if (id == 0x22FFFFFF)
            continue;
        gathered.emplace(id, line_only_for(unit, row->data()));
    }
    int32_t reach = btConfig::get_int_or(182, 3);
    const int32_t size = unit.row ? info::unitinf_t(unit.row).i32(16) : 1;
    for (const auto& [id, line] : gathered)
        for (const offset_t& o : rangeinf_t::all_cells(find_range_entry(id, size), line ? 1 : 0)) {
            if (o.x == INT32_MIN || o.y == INT32_MIN)
                continue;
            reach = int32_t(std::max<int64_t>({reach, std::abs(int64_t(o.x)), std::abs(int64_t(o.y))}));
        }
    if (unit.row && (unit.row[72] & 0x08))
        reach += btConfig::get_int_or(184, 2);
    return reach;
}

grid_rect widened_area(const grid_rect& a, int32_t m) {
    auto sub = [](int32_t v, int32_t d) { return int32_t(std::max<int64_t>(int64_t(v) - d, INT32_MIN)); };
    auto add = [](int32_t v, int32_t d) { return int32_t(std::min<int64_t>(int64_t(v) + d, INT32_MAX)); };
    return {{sub(a.low.x, m), sub(a.low.y, m)}, {add(a.high.x, m), add(a.high.y, m)}};
}

namespace {

bool has_area(const unit::object_t& object) {
    return dynamic_cast<const unit::unit_t*>(&object) != nullptr;
}

} // namespace

bool overlaps_with_margin(const unit::unit_t& unit, const unit::object_t& object, int32_t margin) {
    const grid_rect w = widened_area(unit.area, std::max(margin, 0));
    const grid_rect r = object.occupied();
    if (has_area(object))
        return rects_overlap(w, r);
    const grid_point p = r.low;
    return w.low.x <= p.x && p.x < w.high.x && w.low.y <= p.y && p.y < w.high.y;
}

bool in_chained_reach(const unit::unit_t& actor, const unit::unit_t& target, int32_t margin, bool use_held) {
    const unit::unit_t* t = &target;
    std::shared_ptr<unit::unit_t> held;
    if (use_held && (held = unit::chained_object(target)))
        t = held.get();
    return rects_overlap(widened_area(actor.area, std::max(margin, 0)), t->area);
}

bool in_unit_reach(const unit::unit_t& unit, const unit::object_t& target, int32_t room_index,
                   const margin_request_t& request) {
    const grid_rect r = target.occupied();
    if (request.flag == 0 && room_index != -1 && stratum::cell_link_at(r.low) == room_index)
        return true;
    return rects_overlap(widened_area(unit.area, std::max(request.margin, 0)), r);
}

namespace {

// The line rule from a party in a corridor (from) toward the other (to).
bool line_of_fire(const grid_rect& from, const grid_rect& to) {
    if ((to.low.x <= from.low.x && from.high.x <= to.high.x) ||
        (to.low.y <= from.low.y && from.high.y <= to.high.y) || stratum::is_adjacent(from, to))
        return true;
    const int64_t dx = std::abs(int64_t(to.low.x) - from.low.x),
                  dy = std::abs(int64_t(to.low.y) - from.low.y);
    if (dx != dy)
        return false;
    const stratum::float_point a = stratum::cell_center(from), b = stratum::cell_center(to);
    const int32_t d = dir8_from_vector({b.x - a.x, b.y - a.y});
    const grid_point o = stratum::direction_offset(d);
    for (int64_t k = 1; k < dx; ++k) {
        const grid_point c{int32_t(from.low.x + k * o.x), int32_t(from.low.y + k * o.y)};
        if (!open_at(c))
            return false;
    }
    return true;
}

} // namespace

bool in_line_range(const unit::unit_t& unit, const grid_rect& target, bool line, const cell_list_t& cells) {
    if (std::is_sorted(cells.begin(), cells.end(), range_cells_less_yx))
        return in_line_range_sorted(unit, target, line, cells);
    cell_list_t sorted = cells;
    std::sort(sorted.begin(), sorted.end(), range_cells_less_yx);
    return in_line_range_sorted(unit, target, line, sorted);
}

bool in_line_range_sorted(const unit::unit_t& unit, const grid_rect& target, bool line,
                          const cell_list_t& cells) {
    const cell_list_t* list = &cells;
    const grid_rect& u = unit.area;
    for (int32_t y = target.low.y; y < target.high.y; ++y)
        for (int32_t x = target.low.x; x < target.high.x; ++x) {
            if (!std::binary_search(list->begin(), list->end(), grid_point{x, y}, range_cells_less_yx))
                continue;
            if (!line)
                return true;
            if (is_corridor_cell(u.low))
                return line_of_fire(u, target);
            if (is_corridor_cell(target.low))
                return line_of_fire(target, u);
            return true;
        }
    return false;
}

} // namespace quillon::battle::logic
