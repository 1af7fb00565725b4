#include "battle/unit/step_evaluators.h"

#include "battle/state/battle_state.h"
#include "battle/stratum/grid_distance.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/registry.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/KeyedStreams.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;

grid_point area_low(const unit::unit_t& u) {
    return u.area.low;
}

double largest_rate(const unit::unit_t& unit, int32_t kind) {
    double best = 0.0;
    for (double v : unit.passive_values(kind))
        best = std::max(best, v);
    return best;
}

} // namespace

Xorshift::xorshift_t<64>& step_stream(int32_t key) {
    data::keyed_streams_t& streams = data::keyed_streams();
    auto it = streams.find({-1, key});
    if (it != streams.end())
        return it->second;
    const uint32_t k = uint32_t(key);
    uint32_t lo = ~uint32_t(data::ivalue_at(11)) ^ uint32_t(data::ivalue_at(9)) ^ k;
    uint32_t hi = ~uint32_t(data::ivalue_at(10)) ^ uint32_t(data::ivalue_at(8)) ^ k;
    if (lo == 0 && hi == 0) {
        lo = 0xCBBF7A44u;
        hi = 0x0139408Du;
    }
    Xorshift::xorshift_t<64> stream(false);
    stream.lo = lo;
    stream.hi = hi;
    return streams.emplace(data::stream_key_t{-1, key}, stream).first->second;
}

void bs_step_t::refresh(unit::unit_t& unit) {
    needs_refresh = false;
    if (unit.has_passive(passive_kind))
        data = make_data(unit, passive_kind);
}

void bs_step_t::data_t::roll(int32_t key, unit::unit_t& unit, unit::unit_t& candidate) {
    const int32_t turn = unit.state ? int32_t(unit.state->turn_number()) : 0;
    if (last_turn == turn)
        return; // this turn's roll stands
    rolled = false;
    last_turn = turn;
    target.reset();
    if (!applies(unit, candidate))
        return;
    Xorshift::xorshift_t<64>& stream = step_stream(key);
    const Xorshift::xorshift_t<64> before = stream;
    std::shared_ptr<unit::unit_t> chosen;
    if (Xorshift::bernoulli(stream, chance)) {
        const int32_t answer = evaluate(unit, candidate);
        if (answer == 1) {
            chosen = std::static_pointer_cast<unit::unit_t>(candidate.shared_object());
        } else if (answer == -1 && unit.state) {
            // The player's valets, by their order key.
            std::vector<std::pair<uint32_t, std::shared_ptr<unit::unit_t>>> members;
            for_each_registered_unit(*unit.state, [&](unit::unit_t& member) {
                auto* valet = dynamic_cast<unit::valet_unit_t*>(&member);
                members.emplace_back(valet ? valet->order_key : 0xFFFFFFFEu,
                                     std::static_pointer_cast<unit::unit_t>(member.shared_object()));
                return false;
            });
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [order, member] : members) {
                (void)order;
                if (member && evaluate(unit, *member) == 1) {
                    chosen = member;
                    break;
                }
            }
        }
    }
    if (chosen) {
        target = chosen;
        rolled = true;
    } else {
        stream = before; // a roll without effect consumes no randomness
    }
}

bs_step_t::data_t* bs_step_t::data_t::take() {
    if (rolled) {
        rolled = false;
        return this;
    }
    target.reset();
    return nullptr;
}

std::unique_ptr<bs_step_t::data_t> side_step_t::make_data(unit::unit_t& unit, int32_t kind) {
    auto made = std::make_unique<data_t>();
    made->chance = largest_rate(unit, kind);
    return made;
}

bool side_step_t::data_t::applies(unit::unit_t& unit, unit::unit_t& candidate) {
    const int32_t room = stratum::cell_link_at(area_low(unit));
    return room != -1 && room == stratum::cell_link_at(area_low(candidate));
}

int32_t side_step_t::data_t::evaluate(unit::unit_t& unit, unit::unit_t& candidate) {
    return stratum::is_adjacent(unit.area, candidate.area) ? 1 : -1;
}

std::unique_ptr<bs_step_t::data_t> back_step_t::make_data(unit::unit_t& unit, int32_t kind) {
    auto made = std::make_unique<data_t>();
    made->chance = largest_rate(unit, kind);
    for (const auto& [passive, count] : unit.collect_passives(kind)) {
        (void)count;
        if (passive.row)
            if (const int32_t id = info::passiveinf_t(passive.row).target(); id != 0)
                made->excluded.push_back(id);
    }
    std::sort(made->excluded.begin(), made->excluded.end());
    made->excluded.erase(std::unique(made->excluded.begin(), made->excluded.end()), made->excluded.end());
    return made;
}

bool back_step_t::data_t::applies(unit::unit_t& unit, unit::unit_t& candidate) {
    (void)candidate;
    first_check = true;
    return !unit.has_condition(0x24000004);
}

int32_t back_step_t::data_t::evaluate(unit::unit_t& unit, unit::unit_t& candidate) {
    if (!stratum::is_adjacent(unit.area, candidate.area))
        return -1;
    if (first_check) {
        first_check = false;
        if (unit.state)
            for (auto& [id, u] : unit.state->units) {
                (void)id;
                if (!u || u->ally_flags() == 0 || u->life() < 1.0 || u->inactive || u->is_hidden() ||
                    u->normal_attack().skill_id == 0x22000001)
                    continue;
                if (stratum::is_adjacent(u->area, unit.area))
                    return 0;
                break; // only the first such unit is asked
            }
    }
    for (int32_t id : excluded)
        if (candidate.has_condition(id))
            return -1;
    const stratum::float_point a = unit.center(), b = candidate.center();
    const int32_t d = dir8_from_vector({b.x - a.x, b.y - a.y});
    if (d < 0 || d > 7)
        return -1;
    const grid_point o = stratum::direction_offset((d + 4) % 8);
    const grid_point cell{unit.area.low.x + o.x, unit.area.low.y + o.y};
    if (!unit.state || !unit.row)
        return -1;
    const info::unitinf_t row(unit.row);
    return can_enter_cell(*unit.state, cell, row.id(), row.i32(16), row.type(), true) ? 1 : -1;
}

std::pair<Xorshift::xorshift_t<64>, int32_t> collect_passive_84(const unit::unit_t& unit) {
    Xorshift::xorshift_t<64> state = unit.seeds;
    std::vector<int32_t> ids;
    info::unit_table_t& table = info::unit_table();
    for (const auto& [passive, count] : unit.collect_passives(84)) {
        (void)count;
        if (!passive.row)
            continue;
        const info::passiveinf_t row(passive.row);
        const int32_t lo = row.target(), hi = row.i32(20);
        if (lo > hi)
            continue;
        auto it = std::lower_bound(table.begin(), table.end(), lo, info::unitinf_t::fld_less());
        int32_t last = 0;
        bool any = false;
        for (; it != table.end() && (*it).id() <= hi; ++it) {
            const int32_t id = (*it).id();
            if (any && id == last)
                continue;
            ids.push_back(id);
            last = id;
            any = true;
        }
    }
    if (ids.empty())
        return {state, 0};
    const uint32_t low = state.next();
    return {state, ids[low % ids.size()]};
}

void locate_unit(unit::unit_t& unit, const place_t& place) {
    if (place.x == INT32_MIN || place.y == INT32_MIN) {
        unit.area = {stratum::unset_point, stratum::unset_point};
    } else {
        auto high = [&](int32_t v) {
            const int64_t r = int64_t(v) + unit.size;
            return r > INT32_MAX ? stratum::unset_high : int32_t(r);
        };
        unit.area = {{place.x, place.y}, {high(place.x), high(place.y)}};
    }
    unit.dir = place.dir;
}

warping_t::warping_t(const place_t& from_, const place_t& to_, std::weak_ptr<unit::object_t> linked_,
                     std::weak_ptr<unit::unit_t> unit_)
    : from(from_), to(to_), linked(std::move(linked_)), unit(std::move(unit_)) {
    locate(to);
}

warping_t::~warping_t() {
    finish();
}

void warping_t::locate(const place_t& place) {
    if (std::shared_ptr<unit::unit_t> u = unit.lock())
        locate_unit(*u, place);
}

void warping_t::finish() {
    std::shared_ptr<unit::unit_t> u = unit.lock();
    if (!u)
        return;
    if (std::shared_ptr<unit::unit_t> held = unit::chained_object(*u)) {
        const float nan = std::nanf("");
        const float fx = from.x == INT32_MIN ? nan : float(from.x);
        const float fy = from.y == INT32_MIN ? nan : float(from.y);
        const stratum::float_point c = held->center();
        int32_t d = dir8_from_vector({c.x - fx, c.y - fy});
        if (d < 0 || d > 7)
            d = from.dir;
        locate_unit(*u, {held->area.low.x, held->area.low.y, d});
    } else if (u->hug) {
        locate_unit(*u, {u->hug->pos_now.x, u->hug->pos_now.y, from.dir});
    } else {
        locate_unit(*u, from);
    }
    unit.reset();
}

} // namespace quillon::battle::logic
