#include "battle/logic/actions/trap_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/trap_steps.h"
#include "battle/logic/weighted_pick.h"
#include "battle/state/btRowFields.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/grid.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/ParamSets.h"
#include "qlib/Random.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace quillon::battle::logic {

namespace {

constexpr uint32_t first_trap_kind_entry = 205;

float trap_actions_real_at(const uint8_t* effect, size_t offset) {
    return effect ? std::bit_cast<float>(fld_detail::le_u32(effect + offset)) : 0.0f;
}

bool inside_grid(stratum::grid_point p) {
    return p.x >= 0 && p.y >= 0 && uint32_t(p.x) < stratum::grid_width &&
           uint32_t(p.y) < stratum::grid_height;
}

bool has_object_on(battle_state_t& battle, stratum::grid_point p) {
    return battle.lowers.any_in_rect(stratum::cell_rect(p));
}

// The trap kinds the configuration lists in pairs from entry 205 on (the kind's row id, then its weight),
// until an entry is missing or names no kind; kinds without a row are passed over.
weighted_table_t configured_trap_kinds(double& total) {
    weighted_table_t kinds;
    total = 0.0;
    for (uint32_t id = first_trap_kind_entry;; id += 2) {
        const btConfig::entry_t* entry = btConfig::at(id);
        if (!entry || entry->index() <= 0)
            break;
        const int32_t kind = entry->as_int(0);
        if (kind == 0)
            break;
        if (!info::unit_row(kind))
            continue;
        const btConfig::entry_t* weight = btConfig::at(id + 1);
        kinds.push_back({weight && weight->index() > 0 ? weight->as_double(0.0) : 0.0, kind});
    }
    for (const auto& kind : kinds)
        total += kind.weight;
    return kinds;
}

// The battle's generator the room-cell traps fork: a copy, while the generator itself moves on one step.
Xorshift::xorshift_t<64> fork_system_rng(battle_state_t& battle) {
    Xorshift::xorshift_t<64> copy = battle.rng_trap;
    battle.rng_trap.discard(1);
    return copy;
}

// Runs a placement step with the use's shared token, then hands the token to the act action with the line
// naming the actor (text 0: none).
void place_traps(action_t& action, int32_t text_id, const std::function<void(const trap_counter_t&)>& step) {
    const unit::unit_t* actor = action.actor ? action.actor->unit_ptr : nullptr;
    if (action.act) {
        trap_fr_before_compute(*action.act, actor, text_id, step);
        return;
    }
    step(std::make_shared<int32_t>(0));
}

// A trap a use lays with its shared count: held back while the count lives, its actor in the second
// container.
std::shared_ptr<unit::lower_t> lay(battle_state_t& battle, const uint8_t* row, stratum::grid_point cell,
                                   int32_t reveal, const trap_counter_t& counter) {
    return battle.makers().add_lower(info::unitinf_t(row), cell, 0, reveal, counter, true);
}

} // namespace

// ---- traps in rings around the actor ----

bool add_trap_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    auto* npc = actor ? dynamic_cast<unit::npc_unit_t*>(actor->unit_ptr) : nullptr;
    battle_state_t* const battle = action_t::battle();
    if (!npc || !battle || !effect)
        return true;
    Xorshift::xorshift_t<64> g = npc->get_ai()->streams[0];
    const stratum::grid_rect a = npc->area;

    // Each cell around the area joins the first ring with a positive count whose widened area holds it.
    std::vector<stratum::grid_point> rings[4];
    const auto count_of = [this](int32_t i) { return int32_t(int8_t(effect[36 + i])); };
    for (int32_t y = a.low.y - 4; y <= a.high.y + 3; ++y)
        for (int32_t x = a.low.x - 4; x <= a.high.x + 3; ++x) {
            if (x >= a.low.x && x < a.high.x && y >= a.low.y && y < a.high.y)
                continue;
            for (int32_t i = 0; i < 4; ++i) {
                const int32_t w = i + 1;
                if (count_of(i) <= 0 || x < a.low.x - w || x >= a.high.x + w || y < a.low.y - w ||
                    y >= a.high.y + w)
                    continue;
                const stratum::grid_point p{x, y};
                if (inside_grid(p) && stratum::cell_at(p).open && !has_object_on(*battle, p))
                    rings[i].push_back(p);
                break;
            }
        }
    for (int32_t i = 0; i < 4; ++i) {
        std::vector<stratum::grid_point>& ring = rings[i];
        if (ring.empty())
            continue;
        const double p = double(trap_actions_real_at(effect, 52 + 4 * size_t(i)));
        if (p < 1.0)
            std::erase_if(ring, [&](const stratum::grid_point&) { return !Xorshift::bernoulli(g, p); });
        const size_t limit = size_t(std::max(0, count_of(i)));
        if (ring.size() > limit) {
            Xorshift::shuffle(ring.begin(), ring.end(), g);
            ring.resize(limit);
        }
    }

    double total = 0.0;
    const weighted_table_t kinds = configured_trap_kinds(total);
    if (kinds.empty())
        return true;
    const int32_t text_id = int32_t(int16_t(uint16_t(effect[34] | effect[35] << 8)));
    place_traps(*this, text_id, [&](const trap_counter_t& counter) {
        for (const auto& ring : rings)
            for (const stratum::grid_point& cell : ring) {
                const int32_t* kind = pick_weighted_canonical(g, kinds, total);
                if (const std::optional<info::unitinf_t> row = kind ? info::unit_row(*kind) : std::nullopt)
                    battle->makers().add_lower(*row, cell, 0, 0, counter, false);
            }
    });
    return true;
}

// ---- traps on room cells ----

add_trap_b_t::room_cells_t add_trap_b_t::room_cells(Xorshift::xorshift_t<64>& g, bool exclude) const {
    room_cells_t out;
    battle_state_t* const battle = action_t::battle();
    const stratum::floor_t* floor = stratum::held_floor();
    if (!battle || !floor)
        return out;
    int32_t player_cell = -1;
    if (const std::shared_ptr<unit::player_unit_t> player = battle->player();
        player && inside_grid(player->area.low))
        player_cell = stratum::cell_index(player->area.low);
    for (const ROGUE::SRect& room : floor->map.room_rects)
        for (int32_t y = room.y; y < room.y + room.h; ++y)
            for (int32_t x = room.x; x < room.x + room.w; ++x) {
                const stratum::grid_point p{x, y};
                if (!inside_grid(p) || !stratum::cell_at(p).open)
                    continue;
                ++out.walkable;
                const int32_t index = stratum::cell_index(p);
                if (!exclude || (index != player_cell && !has_object_on(*battle, p)))
                    out.cells.push_back(index);
            }
    Xorshift::shuffle(out.cells.begin(), out.cells.end(), g);
    return out;
}

void add_trap_fr_t::place_shares(const std::shared_ptr<int32_t>& token, const uint8_t* row,
                                 room_cells_t& cells, float hidden_share, float revealed_share) {
    battle_state_t* const battle = action_t::battle();
    if (!battle)
        return;
    const std::pair<float, int32_t> shares[2] = {{hidden_share, 0}, {revealed_share, 1}};
    for (const auto& [share, reveal] : shares) {
        const double k = round_half_even(double(float(uint32_t(cells.walkable)) * share));
        for (double n = 0; n < k && !cells.cells.empty(); n += 1.0) {
            lay(*battle, row, stratum::cell_point(cells.cells.back()), reveal, token);
            cells.cells.pop_back();
        }
    }
}

bool add_trap_fr_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    auto* npc = actor ? dynamic_cast<unit::npc_unit_t*>(actor->unit_ptr) : nullptr;
    battle_state_t* const battle = action_t::battle();
    const std::optional<info::unitinf_t> row = effect ? info::unit_row(row_int(effect, 32)) : std::nullopt;
    if (!npc || !battle || !row)
        return true;
    Xorshift::xorshift_t<64> g = fork_system_rng(*battle);
    room_cells_t cells = room_cells(g, row->type() != 12);
    // A floor shown whole gets only traps the player can see.
    const bool revealed = battle->difficulty.data() && (battle->difficulty.flags() & 1);
    const float hidden_share = revealed ? 0.0f : trap_actions_real_at(effect, 56);
    place_traps(*this, row_int(effect, 36), [&](const trap_counter_t& token) {
        place_shares(token, row->data(), cells, hidden_share, trap_actions_real_at(effect, 52));
    });
    return true;
}

bool add_trap_eff_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* const battle = action_t::battle();
    const std::optional<info::unitinf_t> row = effect ? info::unit_row(row_int(effect, 32)) : std::nullopt;
    if (!battle || !row || !act)
        return true;
    stratum::grid_rect room{};
    const stratum::floor_t* floor = stratum::held_floor();
    if (floor && actor && actor->unit_ptr) {
        const int32_t at = stratum::cell_link_at(actor->unit_ptr->area.low);
        if (at >= 0 && size_t(at) < floor->map.room_rects.size()) {
            const ROGUE::SRect& r = floor->map.room_rects[size_t(at)];
            room = {{r.x, r.y}, {r.x + r.w, r.y + r.h}};
        }
    }
    trap_eff_before_compute(
        act->focus_cells, room,
        [&](stratum::grid_point cell, bool inside, const trap_counter_t& counter) {
            lay(*battle, row->data(), cell, inside ? 1 : 0, counter);
        },
        *act, actor ? actor->unit_ptr : nullptr, row_int(effect, 36));
    return true;
}

bool add_trap_ex_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    unit::unit_t* u = actor ? actor->unit_ptr : nullptr;
    auto* npc = dynamic_cast<unit::npc_unit_t*>(u);
    battle_state_t* const battle = action_t::battle();
    if (!u || (u->ally_flags() & 0x01) || !npc || !battle || !effect)
        return false;
    ai_t& controller = *npc->get_ai();
    const data::tagged_value_t& plan = data::btparam_entry(row_int(effect, 0) & ~0x00800000);
    const data::unit_candidates_t picks = data::pick_param_entries(plan, controller.delivery_count());
    ++controller.delivery_count();
    if (picks.entries.empty())
        return false;
    weighted_table_t kinds;
    for (const data::unit_candidate_t& pick : picks.entries)
        kinds.push_back({pick.weight, pick.row.id()});

    Xorshift::xorshift_t<64> g = fork_system_rng(*battle);
    const double ratio = data::find_member(plan, "area-ratio").as_double_or(0.25);
    Xorshift::xorshift_t<64> shuffler = g;
    room_cells_t cells = room_cells(shuffler, true);
    const double m = double(cells.cells.size());
    const double k = round_half_even(m * ratio);
    if (k <= m)
        cells.cells.resize(size_t(std::max(0.0, k)));
    if (cells.cells.empty())
        return false;

    const auto place_picks = [&](const trap_counter_t& counter) {
        while (!cells.cells.empty()) {
            const int32_t* kind = pick_weighted_canonical(g, kinds, picks.total);
            if (const std::optional<info::unitinf_t> row = kind ? info::unit_row(*kind) : std::nullopt)
                lay(*battle, row->data(), stratum::cell_point(cells.cells.back()), 0, counter);
            cells.cells.pop_back();
        }
    };
    place_traps(*this, 0, place_picks);
    return true;
}

int32_t test_add_trap_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                          int32_t flag) {
    (void)candidate, (void)flag;
    const bool wants = effect && (effect[32] | effect[33] << 8) != 0;
    bool all_hidden = true;
    bool any = false;
    if (actor.state)
        for (const lowers_t::entry_t& entry : actor.state->lowers.entries) {
            const auto* trap = dynamic_cast<const unit::ltrap_t*>(entry.second.get());
            if (!trap || !trap->row || !(trap->row[71] & 0x04))
                continue;
            any = true;
            all_hidden = all_hidden && trap->ext;
        }
    if (!any || !all_hidden)
        return wants ? 0 : 2;
    return wants ? 2 : 0;
}

} // namespace quillon::battle::logic
