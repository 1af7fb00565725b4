#include "battle/logic/targets.h"

#include "battle/state/battle_state.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/unit_t.h"

#include <vector>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;
using stratum::grid_rect;

bool targets_same_side(const unit::unit_t& a, const unit::unit_t& b) {
    return (a.ally_flags() && b.ally_flags()) || (a.enemy_flags() && b.enemy_flags());
}
bool opposite_sides(const unit::unit_t& a, const unit::unit_t& b) {
    return (a.ally_flags() && b.enemy_flags()) || (a.enemy_flags() && b.ally_flags());
}

// The program-wide stack, newest last (window thread only).
std::vector<std::weak_ptr<meddling_t>>& meddling_stack() {
    static std::vector<std::weak_ptr<meddling_t>> stack;
    return stack;
}

void drop_expired_top() {
    auto& stack = meddling_stack();
    while (!stack.empty() && stack.back().expired())
        stack.pop_back();
}

bool held_by_hug(const unit::unit_t& unit) {
    return unit::hug_state(unit) == -1;
}

bool margin_applies(const std::optional<margin_request_t>& margin) {
    return margin && margin->flag != 0;
}

} // namespace

bool relation_test(const unit::unit_t& candidate, const unit::unit_t& actor, int32_t kind, bool flag) {
    switch (kind) {
    case 1:
        return targets_same_side(candidate, actor) && !flag && !candidate.has_condition_19();
    case 2:
        return opposite_sides(candidate, actor) || flag;
    case 3:
        return true;
    case 4:
        return targets_same_side(candidate, actor) || flag;
    case 5:
        return opposite_sides(candidate, actor) && !flag;
    case 6:
        return !flag;
    case 7:
        return flag;
    case 8:
        return opposite_sides(candidate, actor) && !candidate.row_flag_2();
    default:
        return false;
    }
}

std::shared_ptr<const meddling_t> current_meddling() {
    static const auto none = std::make_shared<const meddling_t>(0, std::deque<stratum::grid_no>{});
    drop_expired_top();
    auto& stack = meddling_stack();
    if (!stack.empty())
        if (std::shared_ptr<meddling_t> record = stack.back().lock())
            return record;
    return none;
}

std::shared_ptr<meddling_t> push_meddling_cells(const std::deque<stratum::grid_no>& cells) {
    drop_expired_top();
    auto record = std::make_shared<meddling_t>(1, cells);
    meddling_stack().push_back(record);
    return record;
}

std::shared_ptr<meddling_t> push_meddling_cells_from(const cell_list_t& cells) {
    std::deque<stratum::grid_no> indexes;
    for (const grid_point& p : cells)
        indexes.push_back(stratum::cell_index(p));
    return push_meddling_cells(indexes);
}

std::shared_ptr<meddling_t> meddling_any() {
    drop_expired_top();
    auto& stack = meddling_stack();
    if (!stack.empty())
        if (std::shared_ptr<meddling_t> record = stack.back().lock(); record && record->first == 3)
            return record;
    auto record = std::make_shared<meddling_t>(3, std::deque<stratum::grid_no>{});
    stack.push_back(record);
    return record;
}

void meddling_add_unit_cells(bool all, std::deque<stratum::grid_no>& cells, const unit::unit_t& unit) {
    if (!all && !unit.inactive_or_hidden())
        return;
    for (const grid_point& p : rect_cells(unit.area))
        cells.push_back(stratum::cell_index(p));
}

void clear_meddling_stack() {
    meddling_stack().clear();
}

bool can_target_unit(const unit::unit_t& actor, const unit::unit_t& candidate, int32_t kind) {
    if (!candidate.inactive_or_hidden())
        return relation_test(candidate, actor, kind, candidate.row_flag_2());
    std::shared_ptr<const meddling_t> record = current_meddling();
    const int32_t treatment = record->first;
    if (treatment == 0)
        return false;
    if (!relation_test(candidate, actor, kind, candidate.row_flag_2() || treatment == 2))
        return false;
    if (treatment == 2 || treatment == 3)
        return true;
    if (treatment != 1)
        return false;
    for (stratum::grid_no cell : record->second) {
        const grid_point p = stratum::cell_point(cell);
        if (p == stratum::unset_point)
            continue;
        if (candidate.area.low.x <= p.x && p.x < candidate.area.high.x && candidate.area.low.y <= p.y &&
            p.y < candidate.area.high.y)
            return true;
    }
    return false;
}

bool can_target_in_cells(const unit::unit_t& actor, const unit::unit_t& candidate, int32_t kind, bool line,
                         const cell_list_t& cells) {
    return can_target_unit(actor, candidate, kind) && in_line_range(actor, candidate.area, line, cells);
}

bool can_target_in_dir(unit::unit_t& actor, const unit::unit_t& candidate, int32_t kind, bool line,
                       int32_t index, rangeinf_t* entry) {
    if (!can_target_unit(actor, candidate, kind))
        return false;
    const cell_list_t cells =
        place_range_cells(rangeinf_t::cells(entry, index, actor.dir), entry, actor.state, &actor,
                          actor.area, held_by_hug(actor), true);
    return in_line_range(actor, candidate.area, line, cells);
}

bool can_attack_in_dir(unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* skill_row,
                       int32_t direction) {
    const int32_t kind = skill_row ? (skill_row[84] >> 4) & 0x03 : 0;
    const bool line = skill_row && (skill_row[84] & 0x40);
    return can_target_in_cells(actor, candidate, kind, line, attack_cells_in_dir(actor, direction));
}

bool can_attack(unit::unit_t& actor, const unit::unit_t& candidate) {
    return can_target_in_cells(actor, candidate, 2, true, attack_range_cells(actor));
}

bool can_use_on(unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* skill_row) {
    const int32_t kind = skill_row ? (skill_row[84] >> 4) & 0x03 : 0;
    const bool line = skill_row && (skill_row[84] & 0x40);
    return can_target_in_cells(actor, candidate, kind, line, attack_range_cells(actor));
}

std::shared_ptr<unit::unit_t> find_first_target(unit::unit_t& actor, int32_t kind, bool line,
                                                const cell_list_t& cells,
                                                const std::optional<margin_request_t>& margin,
                                                bool use_held) {
    if (!actor.state)
        return nullptr;
    cell_list_t sorted = cells;
    std::sort(sorted.begin(), sorted.end(), [](const grid_point& a, const grid_point& b) {
        return std::tie(a.y, a.x) < std::tie(b.y, b.x);
    });
    for (auto& [id, u] : actor.state->units) {
        (void)id;
        if (!u || !can_target_unit(actor, *u, kind) || !in_line_range(actor, u->area, line, sorted))
            continue;
        if (margin_applies(margin) && !in_chained_reach(actor, *u, margin->margin, use_held))
            continue;
        return u;
    }
    return nullptr;
}

std::shared_ptr<unit::unit_t> first_attack_target(unit::unit_t& actor) {
    return find_first_target(actor, 5, true, attack_range_cells(actor), std::nullopt, false);
}

std::shared_ptr<unit::unit_t> first_target_in_reach(unit::unit_t& actor, const margin_request_t& margin) {
    return find_first_target(actor, 8, true, attack_range_cells(actor), margin, held_by_hug(actor));
}

std::shared_ptr<unit::unit_t> first_target_in_dir(unit::unit_t& actor, int32_t kind, int32_t direction,
                                                  const std::optional<margin_request_t>& margin) {
    return find_first_target(actor, kind, true, attack_cells_in_dir(actor, direction), margin,
                             held_by_hug(actor));
}

namespace {

bool point_on(const unit::unit_t& u, const point_request_t& request) {
    grid_rect area = u.area;
    if (request.mode == 1)
        if (std::shared_ptr<unit::hug_t> record = unit::chained_unit(u))
            area = unit::chained_area(*record);
    const grid_point& p = request.point;
    return area.low.x <= p.x && p.x < area.high.x && area.low.y <= p.y && p.y < area.high.y;
}

template <class Test>
std::shared_ptr<unit::unit_t> pick_at(const point_request_t& request, unit::unit_t& actor, Test&& test) {
    if (!actor.state)
        return nullptr;
    for (auto& [id, u] : actor.state->units) {
        (void)id;
        if (!u || !point_on(*u, request) || !test(*u))
            continue;
        if (margin_applies(request.margin) &&
            !rects_overlap(u->area, widened_area(actor.area, std::max(request.margin->margin, 0))))
            continue;
        return u;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<unit::unit_t> find_unit_at(const point_request_t& request, unit::unit_t& actor) {
    cell_list_t sorted = request.cells;
    sort_cells(sorted);
    return pick_at(request, actor, [&](const unit::unit_t& u) {
        return can_target_unit(actor, u, 2) && in_line_range(actor, u.area, true, sorted);
    });
}

std::shared_ptr<unit::unit_t> find_unit_at_in_dir(const point_request_t& request, unit::unit_t& actor) {
    return pick_at(request, actor, [&](const unit::unit_t& u) {
        return can_target_in_dir(actor, u, 2, request.line, request.index, request.entry);
    });
}

} // namespace quillon::battle::logic
