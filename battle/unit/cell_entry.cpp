#include "battle/unit/cell_entry.h"

#include "battle/state/battle_state.h"
#include "battle/stratum/CRogueMap.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "data/MasterTables.h"

#include <climits>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;
using stratum::grid_rect;

bool row_has_flag_2(const uint8_t* row) {
    return row && (row[70] & 0x02);
}
bool row_has_entry_flag(const uint8_t* row) {
    return row && (row[73] & 0x80);
}

// The party order key: the player first, then the battle's order of party members, then those without one.
struct party_key_t {
    int64_t number = 0;
    bool flag = false;
};
party_key_t party_key(const unit::unit_t& u) {
    if (u.ally_flags() & 0x01)
        return {-1, false};
    if (u.state) {
        auto it = u.state->object_keys.find(u.id);
        if (it != u.state->object_keys.end())
            return {int64_t(int32_t(it->second.order)), it->second.flag};
    }
    return {0x7FFFFFFF, false};
}
bool comes_before(const party_key_t& a, const party_key_t& b) {
    if (a.flag != b.flag)
        return !a.flag;
    return a.number < b.number;
}

void note_hidden_blocker(blocker_map_t* blockers, unit::unit_t& blocker) {
    if (!blockers || !blocker.is_hidden() || row_has_flag_2(blocker.row))
        return;
    auto npc = std::dynamic_pointer_cast<unit::npc_unit_t>(blocker.shared_object());
    if (!npc)
        return;
    if (!blockers->map)
        blockers->map =
            std::make_unique<std::unordered_map<int32_t, std::vector<std::shared_ptr<unit::npc_unit_t>>>>();
    (*blockers->map)[blockers->key].push_back(std::move(npc));
}

// Whether a valet of the party gives way to `unit` under the party's order rule.
bool gives_way(unit::unit_t& unit, unit::unit_t& u) {
    if (!(u.ally_flags() & 0x02) || unit::in_hug(u))
        return false;
    if (u.get_log().turn_flag)
        return false;
    if (dynamic_cast<unit::npc_unit_t*>(&u) && u.ai && u.ai->turn_flags[0])
        return false;
    return comes_before(party_key(unit), party_key(u));
}

bool blocks(unit::unit_t& unit, int32_t mode, unit::unit_t& u) {
    if (mode == 1)
        return !((u.ally_flags() & 0x02) && !unit::in_hug(u));
    if (mode == 0 && unit.ally_flags() != 0)
        return !gives_way(unit, u);
    return !(row_has_flag_2(u.row) && row_has_entry_flag(unit.row));
}

// The rectangle of a row's size at a position; false when it does not fit in coordinates.
bool sized_rect(grid_point p, int64_t w, int64_t h, grid_rect& out) {
    if (p.x == INT32_MIN || p.y == INT32_MIN)
        return false;
    const int64_t x1 = int64_t(p.x) + w, y1 = int64_t(p.y) + h;
    if (x1 > INT32_MAX || y1 > INT32_MAX || x1 < INT32_MIN || y1 < INT32_MIN)
        return false;
    out = {p, {int32_t(x1), int32_t(y1)}};
    return true;
}

} // namespace

bool area_passable(const grid_rect& rect) {
    if (rect.high.x <= rect.low.x || rect.high.y <= rect.low.y)
        return true;
    if (rect.low.x < 0 || rect.low.y < 0 || int64_t(rect.high.x) > int64_t(stratum::grid_width) ||
        int64_t(rect.high.y) > int64_t(stratum::grid_height))
        return false; // reaches off the floor, whose outside cell is closed
    for (int32_t y = rect.low.y; y < rect.high.y; ++y)
        for (int32_t x = rect.low.x; x < rect.high.x; ++x)
            if (!stratum::cell_at({x, y}).open)
                return false;
    return true;
}

bool rects_overlap(const grid_rect& a, const grid_rect& b) {
    return a.low.x < b.high.x && b.low.x < a.high.x && a.low.y < b.high.y && b.low.y < a.high.y;
}

grid_rect moved_rect(const grid_rect& rect, int32_t direction) {
    const grid_point o = stratum::direction_offset(direction);
    auto shift = [](int32_t v, int32_t d) {
        if (v == INT32_MIN || v == INT32_MIN + 1)
            return v;
        const int64_t r = int64_t(v) + d;
        return (r < INT32_MIN || r > INT32_MAX) ? INT32_MIN : int32_t(r);
    };
    return {{shift(rect.low.x, o.x), shift(rect.low.y, o.y)},
            {shift(rect.high.x, o.x), shift(rect.high.y, o.y)}};
}

bool can_stand_on(unit::unit_t& unit, int32_t mode, const grid_rect& rect, blocker_map_t* blockers) {
    if (!area_passable(rect))
        return false;
    if (mode == 2 || !unit.state)
        return true;
    for (auto& [id, u] : unit.state->units) {
        (void)id;
        if (!u || u.get() == &unit || !rects_overlap(u->area, rect))
            continue;
        if (blocks(unit, mode, *u)) {
            note_hidden_blocker(blockers, *u);
            return false;
        }
    }
    return true;
}

bool can_stand_at(unit::unit_t& unit, int32_t mode, grid_point position, blocker_map_t* blockers) {
    grid_rect rect;
    if (!sized_rect(position, int64_t(unit.area.high.x) - unit.area.low.x,
                    int64_t(unit.area.high.y) - unit.area.low.y, rect))
        return false;
    return can_stand_on(unit, mode, rect, blockers);
}

bool can_step_to(unit::unit_t& unit, const grid_rect& destination, int32_t direction, int32_t step_mode) {
    const int32_t mode = step_mode == 3 ? 3 : ((unit.ally_flags() & 0x01) ? 1 : 0);
    if (!can_stand_on(unit, mode, destination))
        return false;
    if (direction % 2 == 0)
        return true;
    // A diagonal step may not cut past a wall's corner.
    const int32_t left = (direction - 1) & 7;
    return area_passable(moved_rect(unit.area, uint32_t(direction) > 7 ? -1 : left)) &&
           area_passable(moved_rect(unit.area, stratum::turn_direction(direction, 1)));
}

bool can_step(unit::unit_t& unit, int32_t direction, int32_t step_mode) {
    return can_step_to(unit, moved_rect(unit.area, direction), direction, step_mode);
}

int32_t slide_direction(float angle, int32_t direction, unit::unit_t& unit, int32_t turn) {
    if (std::isnan(angle))
        return -1;
    constexpr float pi = 3.1415927f, two_pi = 6.2831855f;
    auto wrap = [&](float x) { return std::fmod(x + pi, two_pi) - pi; };
    float own = (direction >= 0 && direction <= 7) ? float(direction) * two_pi * 0.125f : std::nanf("");
    float wanted = wrap(angle);
    own = wrap(own);
    if (wanted < own)
        wanted += two_pi;
    const float difference = wrap(wanted - own);
    if (std::fabs(difference) <= 0.017453292f)
        return -1;
    const int32_t s = stratum::turn_direction(direction, difference >= 0.0f ? turn : -turn);
    if (s < 0)
        return -1;
    return can_stand_on(unit, 1, moved_rect(unit.area, s)) ? s : -1;
}

int32_t choose_step_direction(unit::unit_t& unit, int32_t direction, float angle) {
    if (uint32_t(direction) > 7)
        return -1;
    if (can_step(unit, direction, 1))
        return direction;
    const grid_rect ahead = moved_rect(unit.area, direction);
    if (unit.state)
        for (auto& [id, u] : unit.state->units) {
            (void)id;
            if (u && u.get() != &unit && !(u->ally_flags() & 0x02) && rects_overlap(u->area, ahead))
                return -1; // a unit in the way stops the move; only terrain is slid along
        }
    if (direction % 2 == 0)
        return slide_direction(angle, direction, unit, 2);
    const int32_t right = stratum::turn_direction(direction, 1);
    const int32_t left = stratum::turn_direction(direction, -1);
    const grid_rect right_rect = moved_rect(unit.area, right), left_rect = moved_rect(unit.area, left);
    const bool right_ok = can_stand_on(unit, 1, right_rect);
    const bool left_ok = can_stand_on(unit, 1, left_rect);
    if (right_ok && left_ok) {
        const int32_t s = slide_direction(angle, direction, unit, 1);
        if (s != -1)
            return s;
        const int32_t size = unit.row ? info::unitinf_t(unit.row).i32(16) : unit.size;
        if (size > 1)
            return -1;
        auto corridor = [](const grid_rect& r) {
            const ROGUE::SCell& cell = stratum::cell_at(r.low);
            return cell.kind != ROGUE::cell_wall && cell.room <= 0;
        };
        const bool k0 = corridor(unit.area), kr = corridor(right_rect), kl = corridor(left_rect);
        if (kr == kl)
            return -1;
        if (k0 != kr && can_step(unit, right, 0))
            return right;
        if (k0 != kl && can_step(unit, left, 0))
            return left;
        return -1;
    }
    if (right_ok)
        return can_step(unit, right, 0) ? right : -1;
    if (left_ok)
        return can_step(unit, left, 0) ? left : -1;
    return -1;
}

bool can_enter_cell(battle_state_t& state, grid_point position, int32_t row_id, int32_t size, int32_t mode,
                    bool avoid_exits, const lower_predicate_t& predicate) {
    grid_rect rect;
    if (!sized_rect(position, size, size, rect) || !area_passable(rect))
        return false;
    if (mode == 1) {
        int32_t entry_flag = -1; // looked up once, at the first object row met
        for (auto& [id, u] : state.units) {
            (void)id;
            if (!u || !rects_overlap(u->area, rect))
                continue;
            if (row_has_flag_2(u->row)) {
                if (entry_flag < 0) {
                    const std::optional<info::unitinf_t> row = info::unit_row(row_id);
                    entry_flag = row && row_has_entry_flag(row->data()) ? 1 : 0;
                }
                if (entry_flag == 1)
                    continue;
            }
            return false;
        }
    } else if (mode >= 3 && mode <= 12) {
        const bool any_object =
            predicate
                ? state.lowers.find_in_rect_if(rect, [&](unit::lower_t& object) { return predicate(object); })
                : state.lowers.any_in_rect(rect);
        if (any_object)
            return false;
        for (auto& [id, u] : state.units) {
            (void)id;
            if (u && row_has_flag_2(u->row) && rects_overlap(u->area, rect))
                return false;
        }
    }
    if (avoid_exits) {
        const int32_t room = stratum::room_of_cell(stratum::cell_index(position));
        if (room == -1) {
            for (int32_t d = 0; d < 8; ++d) {
                const grid_point o = stratum::direction_offset(d);
                if (stratum::cell_link_at({position.x + o.x, position.y + o.y}) != -1)
                    return false;
            }
        } else {
            for (stratum::grid_no exit : stratum::room_at(room)) {
                const grid_point e = stratum::cell_point(exit);
                if (std::abs(int64_t(e.x) - position.x) + std::abs(int64_t(e.y) - position.y) < 2)
                    return false;
            }
        }
    }
    return true;
}

} // namespace quillon::battle::logic
