#include "battle/logic/area_approach.h"

#include "battle/logic/area_keeper.h"
#include "battle/logic/occupied_cells.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/step_routines.h"
#include "battle/logic/targets.h"
#include "battle/logic/unit_step.h"
#include "battle/stratum/CRogueMap.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/unit_t.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <tuple>

namespace quillon::battle::logic {

namespace {

constexpr int32_t area_approach_stay = -1;

struct area_approach_candidate_t {
    int32_t threat = 0;
    int32_t manhattan = 0;
    int32_t steps = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t direction = area_approach_stay;
};

stratum::grid_rect area_approach_moved_by(const stratum::grid_rect& area, int32_t direction) {
    const stratum::grid_point o = step_offset(direction);
    return {{area.low.x + o.x, area.low.y + o.y}, {area.high.x + o.x, area.high.y + o.y}};
}

stratum::grid_no area_approach_index_of(stratum::grid_point p) {
    if (p.x < 0 || p.y < 0 || uint32_t(p.x) >= stratum::grid_width || uint32_t(p.y) >= stratum::grid_height)
        return -1;
    return stratum::cell_index(p);
}

stratum::grid_rect rect_of(stratum::grid_no index) {
    const stratum::grid_point p = stratum::cell_point(index);
    return {p, {p.x + 1, p.y + 1}};
}

bool covers(const stratum::grid_rect& area, stratum::grid_point p) {
    return p.x >= area.low.x && p.x < area.high.x && p.y >= area.low.y && p.y < area.high.y;
}

bool all_floor(const stratum::grid_rect& area) {
    for (int32_t y = area.low.y; y < area.high.y; ++y)
        for (int32_t x = area.low.x; x < area.high.x; ++x)
            if (!stratum::cell_at({x, y}).open)
                return false;
    return true;
}

int32_t perception_of(const uint8_t* attack) {
    const uint8_t b84 = attack[84];
    return (b84 & 0x20) ? 2 + ((b84 >> 4) & 1) : (b84 >> 4) & 1;
}

// The threat count keeps the written order: each later threat unit's target test sees the unit where the
// previous examination left it; the area is put back only at the end.
void count_threats(unit::unit_t& unit, std::vector<area_approach_candidate_t>& candidates) {
    if (!unit.state)
        return;
    area_keeper_t keeper(unit);
    const int32_t width = unit.area.high.x - unit.area.low.x;
    const int32_t height = unit.area.high.y - unit.area.low.y;
    for (const auto& [id, other] : unit.state->units) {
        (void)id;
        if (!other || other.get() == &unit || other->row_flag_2())
            continue;
        const uint8_t* attack = other->normal_attack().skill_row;
        if (!attack || !can_target_unit(*other, unit, perception_of(attack)))
            continue;
        const bool line = (attack[84] & 0x40) != 0;
        const cell_list_t reach = attack_range_cells(*other);
        for (area_approach_candidate_t& c : candidates) {
            unit.area = {{c.x, c.y}, {c.x + width, c.y + height}};
            if (in_line_range(*other, unit.area, line, reach))
                ++c.threat;
        }
    }
}

area_approach_candidate_t candidate_of(const stratum::grid_rect& target, const stratum::grid_rect& area,
                                       bool room, int32_t direction) {
    area_approach_candidate_t c;
    c.manhattan = stratum::rect_manhattan_distance(target, area);
    c.steps = room ? stratum::rect_distance(target, area) : c.manhattan;
    c.x = area.low.x;
    c.y = area.low.y;
    c.direction = direction;
    return c;
}

bool passable(unit::unit_t& unit, int32_t search, const stratum::grid_rect& area, int32_t direction,
              blocker_map_t* cache) {
    if (cache)
        cache->key = direction;
    return can_stand_on(unit, search, area, cache);
}

// The neighbour ranking; 1 stepped, -1 stayed, 0 nothing taken.
int32_t rank_neighbours(order_list_t& orders, unit::unit_t& unit, int32_t mode, bool must_move,
                        bool hit_check, int32_t room, const stratum::grid_rect& target, bool* blocked,
                        blocker_map_t* cache) {
    const stratum::grid_rect area = unit.area;
    const int32_t search = mode == 2 ? 3 : 0;
    const bool in_room = room != -1;
    std::vector<area_approach_candidate_t> candidates;
    candidates.reserve(9);
    if (!must_move)
        candidates.push_back(candidate_of(target, area, in_room, area_approach_stay));
    if (in_room) {
        for (int32_t d = 0; d < 8; ++d) {
            const stratum::grid_rect moved = area_approach_moved_by(area, d);
            if (passable(unit, search, moved, d, cache))
                candidates.push_back(candidate_of(target, moved, true, d));
        }
    } else if (must_move && hit_check && unit.normal_attack().skill_row) {
        const uint8_t* attack = unit.normal_attack().skill_row;
        bool hit_noted = false;
        for (const int32_t d : {0, 2, 4, 6}) {
            const stratum::grid_rect moved = area_approach_moved_by(area, d);
            if (passable(unit, search, moved, d, cache)) {
                candidates.push_back(candidate_of(target, moved, false, d));
                continue;
            }
            if (!all_floor(moved) || !unit.state)
                continue;
            for (const auto& [id, other] : unit.state->units) {
                (void)id;
                if (other && other.get() != &unit && covers(other->area, moved.low) &&
                    can_attack_in_dir(unit, *other, attack, d)) {
                    hit_noted = true;
                    break;
                }
            }
        }
        if (hit_noted) {
            const int32_t now = stratum::rect_manhattan_distance(target, area);
            std::erase_if(candidates, [now](const area_approach_candidate_t& c) { return c.steps >= now; });
            if (blocked)
                *blocked = true;
        }
    } else {
        for (const int32_t d : {0, 2, 4, 6}) {
            const stratum::grid_rect moved = area_approach_moved_by(area, d);
            if (passable(unit, search, moved, d, cache))
                candidates.push_back(candidate_of(target, moved, false, d));
        }
    }

    if (candidates.size() >= 2) {
        count_threats(unit, candidates);
        const auto first_step =
            candidates.begin() +
            ((!candidates.empty() && candidates[0].direction == area_approach_stay) ? 1 : 0);
        if (unit.ai)
            Xorshift::shuffle(first_step, candidates.end(), unit.ai->streams[0]);
        if (unit.ally_flags() != 0)
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const area_approach_candidate_t& a, const area_approach_candidate_t& b) {
                                 return std::tie(a.steps, a.threat, a.manhattan) <
                                        std::tie(b.steps, b.threat, b.manhattan);
                             });
        else
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const area_approach_candidate_t& a, const area_approach_candidate_t& b) {
                                 return std::tie(a.steps, a.manhattan, a.threat) <
                                        std::tie(b.steps, b.manhattan, b.threat);
                             });
    }
    set_wander_target(unit, -1);
    for (const area_approach_candidate_t& c : candidates) {
        if (c.direction == area_approach_stay)
            return -1;
        if (can_step(unit, c.direction, search)) {
            take_step(orders, unit, mode, 0, c.direction, false);
            return 1;
        }
    }
    return 0;
}

} // namespace

corridor_path_t corridor_path(stratum::grid_no from, stratum::grid_no to,
                              const std::vector<stratum::grid_no>& avoided) {
    corridor_path_t answer;
    const stratum::floor_t* floor = stratum::held_floor();
    if (!floor || from < 0 || to < 0)
        return answer;
    for (const auto& [key, link] : floor->links) {
        (void)key;
        if (!std::binary_search(link.sorted.begin(), link.sorted.end(), from) ||
            !std::binary_search(link.sorted.begin(), link.sorted.end(), to))
            continue;
        const auto at_from = std::find(link.cells.begin(), link.cells.end(), from);
        const auto at_to = std::find(link.cells.begin(), link.cells.end(), to);
        const bool target_first = at_to < at_from;
        const auto low = target_first ? at_to : at_from;
        const auto high = target_first ? at_from : at_to;
        std::vector<stratum::grid_no> between(low + (low == high ? 0 : 1), high);
        const bool clear = std::none_of(between.begin(), between.end(), [&](stratum::grid_no c) {
            return std::find(avoided.begin(), avoided.end(), c) != avoided.end();
        });
        if (!clear)
            continue;
        answer.valid = true;
        answer.target_first = target_first;
        if (between.size() >= 2) {
            answer.between = std::move(between);
            answer.next = target_first ? *(at_from - 1) : *(at_from + 1);
        }
        return answer;
    }
    return answer;
}

int32_t approach_area(order_list_t& orders, unit::unit_t& unit, int32_t mode, bool must_move, bool hit_check,
                      bool local_first, int32_t room, const stratum::grid_rect& target, bool* blocked,
                      blocker_map_t* cache) {
    if (blocked)
        *blocked = false;
    const stratum::grid_no t = area_approach_index_of(target.low);
    const stratum::grid_no u = area_approach_index_of(unit.area.low);

    if (local_first) {
        const int32_t ranked =
            rank_neighbours(orders, unit, mode, must_move, hit_check, room, target, blocked, cache);
        if (ranked != 0)
            return ranked;
    }
    static const std::vector<stratum::grid_no> none;
    const std::vector<stratum::grid_no>& avoided = unit.state ? blocking_unit_cells(*unit.state) : none;

    if (room != -1 && stratum::cell_link_at(target.low) != room) {
        if (const stratum::floor_t* floor = stratum::held_floor(); floor && u >= 0 && t >= 0) {
            for (const stratum::grid_no c : floor->find_route(u, t, avoided)) {
                if (c == u)
                    continue;
                const ROGUE::SCell& cell = stratum::cell_at(stratum::cell_point(c));
                if (cell.room > 0 || cell.kind == 1)
                    continue;
                if (step_toward_area(orders, unit, mode, must_move, 0, rect_of(c)))
                    return 1;
                break;
            }
        }
    }
    const corridor_path_t path = corridor_path(u, t, avoided);
    if (path.valid && path.between.size() >= 2 && path.next != -1)
        if (step_toward_area(orders, unit, mode, must_move, 0, rect_of(path.next)))
            return 1;
    if (hit_check)
        return 0;
    return step_toward_area(orders, unit, mode, must_move, 0, target) ? 1 : 0;
}

int32_t approach_unit(order_list_t& orders, unit::unit_t& unit, int32_t mode, bool must_move, bool hit_check,
                      bool local_first, int32_t room, const unit::unit_t& other, bool* blocked,
                      blocker_map_t* cache) {
    return approach_area(orders, unit, mode, must_move, hit_check, local_first, room, other.area, blocked,
                         cache);
}

} // namespace quillon::battle::logic
