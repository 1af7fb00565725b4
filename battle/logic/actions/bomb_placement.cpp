#include "battle/logic/actions/bomb_placement.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/order_makers_effects.h"
#include "battle/logic/spiral.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btRowFields.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterTables.h"
#include "qlib/qdlFLD.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_bombs = 157;
constexpr int32_t max_picks = 8;

bool bomb_placement_blocks_like_object(const unit::unit_t& u) {
    const uint8_t* row = u.current_row();
    return row && (row[70] & 0x02);
}

stratum::grid_rect grown(const stratum::grid_rect& a) {
    return {{a.low.x - 1, a.low.y - 1}, {a.high.x + 1, a.high.y + 1}};
}

bool is_avoided(const std::vector<stratum::grid_point>& avoided, stratum::grid_point p) {
    return std::binary_search(avoided.begin(), avoided.end(), p, row_order_less);
}

void erase_cell(std::vector<stratum::grid_point>& bucket, stratum::grid_point p) {
    auto it = std::lower_bound(bucket.begin(), bucket.end(), p, row_order_less);
    if (it != bucket.end() && *it == p)
        bucket.erase(it);
}

} // namespace

void remove_area_from_buckets(distance_buckets_t& buckets, const stratum::grid_rect& area) {
    for (auto& [key, bucket] : buckets) {
        (void)key;
        for (int32_t y = area.low.y; y < area.high.y; ++y)
            for (int32_t x = area.low.x; x < area.high.x; ++x)
                erase_cell(bucket, {x, y});
    }
}

void append_area_cells(std::vector<stratum::grid_point>& cells, const stratum::grid_rect& area) {
    for (int32_t y = area.low.y; y < area.high.y; ++y)
        for (int32_t x = area.low.x; x < area.high.x; ++x)
            cells.push_back({x, y});
}

bool take_bomb_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    const std::optional<info::unitinf_t> row = info::unit_row(row_int(effect, 0x20));
    if (!row || !state || !act || !actor || !actor->unit)
        return true;
    Xorshift::xorshift_t<32>& stored = effect_stream(placement_seed);
    Xorshift::xorshift_t<32> copy = stored;
    stored.next();

    // The floor's candidate cells by their distance from the actor; every cell within the near radius is
    // equally near.
    const stratum::grid_rect& own = actor->unit->area;
    const bool single = own.high.x - own.low.x == 1 && own.high.y - own.low.y == 1;
    const int32_t near = row_int(effect, 0x30);
    distance_buckets_t buckets;
    for (const stratum::grid_no index : summon_free_cells(*state)) {
        const stratum::grid_point p = stratum::cell_point(index);
        if (p == stratum::unset_point)
            continue;
        const int32_t d = single ? std::max(std::abs(p.x - own.low.x), std::abs(p.y - own.low.y))
                                 : stratum::chebyshev_to_rect(p.x, p.y, own);
        buckets[std::max(d, near)].push_back(p);
    }
    for (auto& [key, bucket] : buckets) {
        (void)key;
        std::sort(bucket.begin(), bucket.end(), row_order_less);
    }

    // Standing units take their cells; those that block like objects keep the bombs off their neighbours.
    std::vector<stratum::grid_point> avoided;
    for (const auto& [id, u] : state->units) {
        (void)id;
        if (!u || u->life() < 1.0)
            continue;
        remove_area_from_buckets(buckets, u->area);
        append_area_cells(avoided, bomb_placement_blocks_like_object(*u) ? grown(u->area) : u->area);
    }
    sort_unique_cells(avoided);

    int32_t count = row_int(effect, 0x24);
    if (row_int(effect, 0x24) < row_int(effect, 0x28))
        count = Xorshift::uniform_int32(copy, row_int(effect, 0x24), row_int(effect, 0x28));
    count = std::max(count, 1);

    const std::shared_ptr<int32_t> group = std::make_shared<int32_t>(0);
    entry_test_t test;
    test.row_id = row->id();
    test.size = row->i32(16);
    test.mode = row->type();
    std::vector<std::shared_ptr<unit::unit_t>> bombs;
    for (int32_t b = 0; b < count; ++b) {
        std::vector<stratum::grid_point>* bucket = nullptr;
        free_cell_t found;
        for (auto& [key, cells] : buckets) {
            (void)key;
            while (!cells.empty()) {
                size_t at = 0;
                for (int32_t picks = 1;; ++picks) {
                    at = size_t(Xorshift::uniform_below32(copy, int32_t(cells.size())));
                    if (picks >= max_picks || !is_avoided(avoided, cells[at]))
                        break;
                }
                const stratum::grid_point picked = cells[at];
                found = best_spiral_cell(*state, picked, 4, test, 0, nullptr);
                cells.erase(cells.begin() + ptrdiff_t(at));
                if (found.found)
                    break;
            }
            if (found.found) {
                bucket = &cells;
                break;
            }
        }
        if (!bucket)
            continue;
        const stratum::grid_point cell{found.x, found.y};
        spawn_request_t request;
        request.row = row->data();
        request.cell = cell;
        request.facing = 4;
        request.level = INT32_MIN; // the row's own level
        request.hold = std::make_shared<int32_t>(0);
        request.hide_at_once = false;
        std::shared_ptr<unit::unit_t> bomb = spawn_unit(*state, request);
        if (!bomb)
            continue;
        if (!act->scatter_list) {
            act->scatter_list = std::make_shared<act::scatter_list_t>();
            const stratum::float_point origin = stratum::cell_center(own);
            act->scatter_list->origin_x = origin.x;
            act->scatter_list->origin_y = origin.y;
        }
        act::scatter_list_t::entry_t entry;
        entry.unit = bomb->id;
        entry.wait_for = group;
        entry.release = request.hold;
        entry.target = cell;
        act->scatter_list->entries.push_back(std::move(entry));
        bucket->erase(std::remove(bucket->begin(), bucket->end(), bomb->area.low), bucket->end());
        append_area_cells(avoided, grown(bomb->area));
        sort_unique_cells(avoided);
        bombs.push_back(std::move(bomb));
    }

    btText::message_t line = btText::expand(text_bombs);
    unit::unit_name_with_color(line, *actor->unit);
    line.put_str(btText::name(row->id()));
    if (present_new_units(*act, bombs, true, 0, false, group) && !line.text.empty())
        push_show_log4(*act, text_t(line.text.c_str(), int32_t(line.text.size())));
    return true;
}

int32_t take_bomb_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                             int32_t flag) {
    (void)candidate, (void)flag;
    if (!actor.state)
        return 0;
    int32_t count = 0;
    for (const auto& [id, u] : actor.state->units) {
        (void)id;
        if (u && u->enemy_flags() != 0 && bomb_placement_blocks_like_object(*u) && u->life() >= 1.0)
            ++count;
    }
    return row_int(effect, 0x2c) < count ? 2 : 0;
}

} // namespace quillon::battle::logic
