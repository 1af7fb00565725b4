// Unit placement on the floor: the candidate cells of a placement, the choice of a free cell with optional
// room balancing and a unit's facing.
#include "battle/logic/placement.h"

#include "battle/state/battle_state.h"
#include "battle/stratum/CRogueMap.h"
#include "battle/stratum/floor_t.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"

#include <algorithm>
#include <iterator>

namespace quillon::battle::logic {

namespace {

using stratum::grid_no;
using stratum::grid_point;
using stratum::grid_rect;
using cells_t = std::vector<grid_no>;

// The floor candidates are drawn from: the battle's own, else the held one.
const stratum::floor_t* placement_floor(const battle_state_t& battle) {
    if (battle.field_view && battle.field_view->floor)
        return battle.field_view->floor.get();
    return stratum::held_floor();
}

void placement_append_rect(cells_t& out, const grid_rect& r) {
    for (int32_t y = r.low.y; y < r.high.y; ++y)
        for (int32_t x = r.low.x; x < r.high.x; ++x)
            out.push_back(stratum::cell_index_of(x, y));
}

void placement_sort_unique(cells_t& cells) {
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

cells_t difference(const cells_t& a, const cells_t& b) {
    cells_t out;
    out.reserve(a.size());
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

bool is_set(grid_point p) {
    return p.x != stratum::unset_coord && p.y != stratum::unset_coord;
}

// Whether a unit or object of the row may stand at a point: its id, size (word 4) and kind (word 3) as the
// entry mode, exits not avoided, every floor object counted.
bool may_enter(battle_state_t& battle, const info::unitinf_t& row, grid_point p) {
    return can_enter_cell(battle, p, row.id(), row.placement_word(), row.type(), false);
}

} // namespace

std::vector<grid_no> placement_area(battle_state_t& state, int32_t radius, bool exclude_player_room,
                                    bool corridors_only, bool rooms_only, const grid_rect* excluded) {
    const stratum::floor_t* floor = placement_floor(state);
    const std::shared_ptr<unit::player_unit_t> player = state.player();
    const int32_t room_count = floor ? floor->room_count : 0;

    grid_no last = floor ? stratum::cell_index_of(floor->width - 1, floor->height - 1) : -1;
    const grid_no n = last == -1 ? -1 : last + 1;

    cells_t a;
    if (rooms_only) {
        for (int32_t room = 0; room < room_count; ++room)
            placement_append_rect(a, floor->room_bounds(room));
    } else {
        for (grid_no i = 0; i < n; ++i) {
            const ROGUE::SCell& cell = stratum::cell_at(stratum::cell_point(i));
            if (!cell.open)
                continue;
            if (corridors_only && (cell.kind == 1 || cell.room > 0))
                continue;
            a.push_back(i);
        }
    }
    placement_sort_unique(a);

    cells_t b;
    b.reserve(100);
    if (excluded)
        placement_append_rect(b, *excluded);
    if (exclude_player_room && room_count > 1) {
        int32_t room = player ? stratum::cell_link_at(player->area.low) : -1;
        placement_append_rect(b, floor->room_bounds(room < 0 ? 0 : room));
    }
    for (int32_t room = 0; room < room_count; ++room)
        for (grid_no exit : stratum::room_at(room)) {
            const grid_point c = stratum::cell_point(exit);
            placement_append_rect(b, grid_rect{{c.x - 1, c.y - 1}, {c.x + 2, c.y + 2}});
        }
    placement_sort_unique(b);

    cells_t r = difference(a, b);
    if (r.size() < 10)
        return {};

    if (radius != 0 && player) {
        bool kept = false;
        for (int32_t d = std::max(radius, 0); d >= 0; --d) {
            const grid_rect& area = player->area;
            cells_t e;
            placement_append_rect(
                e, grid_rect{{area.low.x - d, area.low.y - d}, {area.high.x + d, area.high.y + d}});
            std::sort(e.begin(), e.end());
            cells_t rest = difference(r, e);
            if (rest.size() >= 10) {
                r = std::move(rest);
                kept = true;
                break;
            }
        }
        if (!kept)
            return {};
    }

    cells_t occupied;
    for (const auto& [id, unit] : state.units)
        if (unit)
            placement_append_rect(occupied, unit->area);
    std::sort(occupied.begin(), occupied.end());
    auto taken = [&occupied](grid_no c) { return std::binary_search(occupied.begin(), occupied.end(), c); };

    // Occupied cells to the front, free ones to the back, by exchanging from both ends.
    size_t i = 0, j = r.size();
    while (true) {
        while (i < j && taken(r[i]))
            ++i;
        while (j > i && !taken(r[j - 1]))
            --j;
        if (i >= j)
            break;
        std::swap(r[i], r[j - 1]);
        ++i;
        --j;
    }
    const auto split = std::find_if_not(r.begin(), r.end(), taken);

    Xorshift::xorshift_t<64> copy = state.rng_locate;
    state.rng_locate.next();
    Xorshift::shuffle(r.begin(), split, copy);
    Xorshift::shuffle(split, r.end(), copy);
    return r;
}

bool find_free_cell(battle_state_t& state, const info::unitinf_t& row, grid_point& position, int32_t& facing,
                    const std::vector<grid_no>& candidates, double balance_chance) {
    if (uint32_t(facing) >= 8)
        facing = int32_t(Xorshift::uniform_below(state.rng_locate, 8));
    if (is_set(position))
        return true;

    const stratum::floor_t* floor = placement_floor(state);
    const int32_t room_count = floor ? floor->room_count : 0;

    if (room_count >= 3 && Xorshift::bernoulli(state.rng_reloc, balance_chance)) {
        std::vector<int32_t> counts(size_t(room_count), 0);
        auto count = [&counts](grid_point p) {
            const int32_t room = stratum::cell_link_at(p);
            if (room >= 0 && size_t(room) < counts.size())
                ++counts[size_t(room)];
        };
        const int32_t kind = row.type();
        if (kind == 1) {
            for (const auto& [id, unit] : state.units)
                if (unit)
                    count(unit->area.low);
        } else if (kind >= 3 && kind <= 12) {
            for (const auto& [cell, object] : state.lowers.entries)
                if (object)
                    count(object->occupied().low);
        }
        const int32_t least = *std::min_element(counts.begin(), counts.end());
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            const int32_t room = stratum::room_of_cell(*it);
            if (room < 0 || size_t(room) >= counts.size() || counts[size_t(room)] > least)
                continue;
            const grid_point p = stratum::cell_point(*it);
            if (may_enter(state, row, p)) {
                position = p;
                return true;
            }
        }
    }

    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const grid_point p = stratum::cell_point(*it);
        if (may_enter(state, row, p)) {
            position = p;
            return true;
        }
    }
    return false;
}

bool locate_unit(battle_state_t& state, const info::unitinf_t& row, grid_point& position, int32_t& facing,
                 int32_t radius, bool exclude_player_room, double balance_chance) {
    if (uint32_t(facing) >= 8) {
        if (row.unit_flags() & 0x01)
            facing = 3 + 2 * int32_t(state.rng_locate.next() & 1);
        else
            facing = int32_t(Xorshift::uniform_below(state.rng_locate, 8));
    }
    if (is_set(position))
        return true;
    const std::vector<grid_no> candidates =
        placement_area(state, radius, exclude_player_room, false, true, nullptr);
    return find_free_cell(state, row, position, facing, candidates, balance_chance);
}

} // namespace quillon::battle::logic
