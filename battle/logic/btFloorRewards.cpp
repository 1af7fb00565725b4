// Reward items: the floor's reward candidates collected into the reward tier's buckets, laid out around a
// cell with the floor's special drops and shown rising and sinking into the floor; the battle's item
// generators come out of a reward as they went in.
#include "battle/logic/btFloorRewards.h"

#include "battle/act/trace_args.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/defeat_drops.h"
#include "battle/logic/floor_entries.h"
#include "battle/logic/spiral.h"
#include "battle/state/battle_state.h"
#include "battle/stratum/floor_t.h"
#include "battle/unit/lower_t.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/ItemText.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "scene/driver.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace quillon::battle {

namespace {

constexpr int32_t group_a = 0x21000060;
constexpr int32_t group_b = 0x21000061;
constexpr int32_t group_c = 0x21000062;

// The bucket of a candidate row, or -1 when no slot takes it.
int32_t slot_of(const info::unitinf_t& row, const reward_context_t& context) {
    switch (row.type()) {
    case 7:
        for (int32_t i = 0; i < context.slot_count && i < int32_t(context.slot_rows.size()); ++i) {
            const uint8_t* equipped = context.slot_rows[size_t(i)];
            if (equipped && info::unitinf_t(equipped).i32(24) == row.i32(24))
                return i;
        }
        return -1;
    case 8:
        return 3;
    case 9:
        return 4;
    case 10:
        switch (row.group()) {
        case group_a:
            return 5;
        case group_b:
            return 6;
        case group_c:
            return 7;
        default:
            return -1;
        }
    default:
        return -1;
    }
}

// The entry test of an item row on the floor.
logic::entry_test_t item_entry_test(const info::unitinf_t& row) {
    logic::entry_test_t test;
    test.row_id = row.id();
    test.size = row.i32(16);
    test.mode = row.type();
    return test;
}

} // namespace

std::vector<int32_t> special_drop_picks(double rate, Xorshift::xorshift_t<64>& rng) {
    std::vector<int32_t> picks;
    if (!(rate > 0.0))
        return picks;
    double sure = 0.0;
    if (rate > 0.9999)
        sure = std::floor(rate + 0.00015);
    for (double k = 0.0; k < sure; k += 1.0)
        picks.push_back(Xorshift::uniform_int(rng, first_special_drop, last_special_drop));
    const double remainder = sure < rate ? rate - sure : 0.0;
    if (remainder > 0.0) {
        if (Xorshift::bernoulli(rng, remainder))
            picks.push_back(Xorshift::uniform_int(rng, first_special_drop, last_special_drop));
    } else {
        rng.next();
    }
    return picks;
}

std::array<int32_t, 8> reward_limits(int32_t tier) {
    tier = std::clamp(tier, 1, 3);
    std::array<int32_t, 8> limits{};
    for (int32_t b = 0; b < tier; ++b)
        limits[size_t(b)] = tier == 3 ? 2 : 3;
    limits[3] = 2;
    limits[4] = 1;
    for (size_t b = 5; b < 8; ++b)
        limits[b] = tier == 1 ? 1 : 0;
    return limits;
}

const std::array<int32_t, 9>& reward_order(int32_t tier) {
    static const std::array<int32_t, 9> orders[3] = {
        {4, 5, 6, 0, 0, 0, 7, 3, 3}, {4, 1, 1, 0, 0, 0, 1, 3, 3}, {4, 1, 1, 0, 0, 2, 2, 3, 3}};
    return orders[std::clamp(tier, 1, 3) - 1];
}

namespace logic {

void reward_candidates(battle_state_t& state, reward_context_t& context) {
    int32_t level = (*state.stage_record)[2];
    if (std::optional<info::floorinf_t> entry = item_floor_entry(state))
        level = entry->floor_level();

    auto offer = [&](const info::droppedinf_t& drop) {
        const uint32_t kind = uint32_t(drop.id()) >> 24;
        if (kind != 2 && kind != 3 && kind != 4 && kind != 6)
            return;
        if (!Xorshift::bernoulli(state.rng_item, info::interpolated_rate(drop, level)))
            return;
        const std::optional<info::unitinf_t> row = info::unit_row(drop.id());
        if (!row || (context.exclude && (row->item_flags() & 0x02)) || (row->flags71() & 0x80))
            return;
        const int32_t slot = slot_of(*row, context);
        if (slot < 0 || slot > 7)
            return;
        reward_bucket_t& bucket = context.buckets[size_t(slot)];
        if (bucket.needs_more)
            bucket.items.push_back(data::item_ref_t(row->data(), 0));
    };

    const int32_t difficulty_id = data::script_difficulty();
    std::unordered_set<int32_t> offered;
    for (auto it = info::difficulty_dropped_begin(difficulty_id),
              end = info::difficulty_dropped_end(difficulty_id);
         it != end; ++it) {
        const info::droppedinf_t drop = *it;
        if (!info::style_applies(drop.style_bits()))
            continue;
        offer(drop);
        offered.insert(drop.id());
    }
    for (auto it = info::mode_dropped_begin(), end = info::mode_dropped_end(); it != end; ++it) {
        const info::droppedinf_t drop = *it;
        if (!offered.count(drop.id()))
            offer(drop);
    }
}

driver::node_ptr present_sinking(battle_state_t& state, const driver::node_ptr& command,
                                 unit::lower_t& object, const driver::node_ptr& wait_for, double delay) {
    if (!command || !state.presentation)
        return nullptr;
    const Interface::interface_t& p = *state.presentation;
    const driver::node_ptr height = command->push(p.set_actor_height(object.id, 2.0f));
    driver::node_ptr after = p.driver()->push(p.watch(height));
    if (wait_for)
        after = after->push(p.watch(wait_for));
    after = after->push(p.wait_time(delay));
    return after->push(act::traced("subside", act::trace_args_t()(object.id), p.subside(object.id, 1.0)));
}

namespace {

// A reward item made on the floor: remembered as identified, completed from the floor with the first
// acquisition generator, sunk, and its description shown in its footer (or, for the reward layout, in the
// caption band until it has sunk).
void show_reward(battle_state_t& battle, const made_lower_t& made, bool caption) {
    if (!made.object)
        return;
    data::item_t& item = made.object->item;
    data::remember_identified(item.id);
    if (item.info) {
        const info::unitinf_t row(item.info);
        const std::optional<info::floorinf_t> floor = battle.floor_row();
        data::initialize(item, floor ? &*floor : nullptr, battle.rng_acquire[0], data::script_difficulty(),
                         row.initial_count(), 0, 0);
    }
    const driver::node_ptr sunk = present_sinking(battle, made.command, *made.object, nullptr, 0.0);
    const Interface::interface_t& p = *battle.presentation;
    const std::u16string text = data::item_short_description(item);
    const wstring_t shown(text.c_str(), int32_t(text.size()));
    if (!caption) {
        p.driver()->join()->push(p.footer(made.object->id, shown));
        return;
    }
    auto owner = std::make_shared<int32_t>(0);
    p.driver()->join()->push(p.caption(shown, owner, false));
    if (sunk)
        sunk->push(p.callback(std::shared_ptr<void>(std::move(owner))));
}

// Puts rng_item and rng_acquire back on every way out.
struct generators_kept_t {
    explicit generators_kept_t(battle_state_t& battle)
        : battle(battle), item(battle.rng_item), acquire(battle.rng_acquire) {}
    ~generators_kept_t() {
        battle.rng_item = item;
        battle.rng_acquire = acquire;
    }
    generators_kept_t(const generators_kept_t&) = delete;
    generators_kept_t& operator=(const generators_kept_t&) = delete;
    battle_state_t& battle;
    const Xorshift::xorshift_t<64> item;
    const std::array<Xorshift::xorshift_t<64>, 4> acquire;
};

} // namespace

int32_t add_reward_items(battle_state_t& state, stratum::grid_point cell, int32_t direction,
                         int32_t kotodama_source, bool exclude, float special) {
    const generators_kept_t kept(state);

    const std::vector<int32_t>& v = data::ivalues();
    const int32_t tier = v.size() >= 14 ? std::clamp(v[13], 1, 3) : 1;
    if (direction < 0 || direction > 7)
        direction = 4;
    if (cell.x == stratum::unset_coord || cell.y == stratum::unset_coord) {
        // The middle of the first room, or 0 on a floor without rooms.
        const stratum::floor_t* floor = state.field_view && state.field_view->floor
                                            ? state.field_view->floor.get()
                                            : stratum::held_floor();
        stratum::grid_rect room{};
        const bool has_room = floor && floor->room_count > 0;
        if (has_room)
            room = floor->room_bounds(0);
        if (cell.x == stratum::unset_coord)
            cell.x = has_room ? room.low.x + (room.high.x - room.low.x - 1) / 2 : 0;
        if (cell.y == stratum::unset_coord)
            cell.y = has_room ? room.low.y + (room.high.y - room.low.y - 1) / 2 : 0;
    }

    reward_context_t context;
    context.exclude = exclude;
    context.slot_count = tier;
    for (size_t k = 0; k < context.slot_rows.size(); ++k)
        if (std::optional<info::unitinf_t> row = info::unit_row(int32_t(10 * (k + 1))))
            context.slot_rows[k] = row->data();
    const std::array<int32_t, 8> limits = reward_limits(tier);
    for (size_t b = 0; b < context.buckets.size(); ++b)
        context.buckets[b].limit = limits[b];
    for (int round = 0; round < 100; ++round) {
        reward_candidates(state, context);
        bool more = false;
        for (reward_bucket_t& bucket : context.buckets) {
            bucket.needs_more = int32_t(bucket.items.size()) < bucket.limit;
            more |= bucket.needs_more;
        }
        if (!more)
            break;
    }

    for (int32_t b : reward_order(tier)) {
        if (b < 0 || b >= int32_t(context.buckets.size()))
            continue;
        std::deque<data::item_t>& items = context.buckets[size_t(b)].items;
        while (!items.empty()) {
            const data::item_t item = items.front();
            items.pop_front();
            if (!item.info)
                continue;
            const info::unitinf_t row(item.info);
            const free_cell_t found = first_free_spiral_cell(state, cell, direction, item_entry_test(row));
            if (!found.found)
                continue;
            show_reward(state, state.makers().add_item(row, {found.x, found.y}, 3, item, nullptr), true);
            break;
        }
    }

    const std::optional<info::floorinf_t> floor = state.floor_row();
    if (special >= 1.1920929e-7f && floor) {
        const double rate =
            state.difficulty.data() ? state.difficulty.f32(124 + 4 * size_t(stage_kind_slot(floor))) : 0.0;
        for (int32_t id : special_drop_picks(rate, state.rng_item)) {
            const std::optional<info::unitinf_t> row = info::unit_row(id);
            if (!row)
                continue;
            const free_cell_t found =
                best_spiral_cell(state, cell, direction, item_entry_test(*row), 0, nullptr);
            if (!found.found)
                continue;
            show_reward(state,
                        state.makers().add_item(*row, {found.x, found.y}, 3, data::item_ref_t(row->data(), 2),
                                                nullptr),
                        false);
        }
    }

    if (kotodama_source != 0)
        if (const int32_t text = kotodama_drop(state, kotodama_source, true))
            return (text >> 20) & 0xF;
    if (const int32_t kind = youkon_drop(state, true, false)) {
        const int32_t level = drop_level(state, kind);
        if (level >= 1)
            return -level;
    }
    return 0;
}

} // namespace logic

} // namespace quillon::battle
