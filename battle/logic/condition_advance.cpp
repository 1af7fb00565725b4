#include "battle/logic/condition_advance.h"

#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/markers.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/order_makers.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/controllers.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/ConditionMaps.h"
#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "data/Passives.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace quillon::battle::logic {

namespace {

constexpr int32_t condition_frozen_by = 0x24000009;
constexpr int32_t turn_count_variable = 32;
constexpr int32_t never_counts = 0x7FFFFFFF;

bool condition_advance_is_player(const unit::unit_t& unit) {
    return (unit.ally_flags() & 0x01) != 0;
}

void present_unit_change(order_list_t& orders, unit::unit_t& unit, const std::vector<int32_t>& before) {
    std::vector<int32_t> now;
    unit.copy_conditions(now);
    bind_unit_presenters(orders, unit, before, now, nullptr);
    present_levelup_effects(orders, unit);
}

// The traps count down while time runs: a trap at 0 leaves the floor.
void tick_traps(battle_state_t& state, condition_advance_t& result) {
    std::vector<int32_t> removed;
    for (const lowers_t::entry_t& entry : state.lowers.entries) {
        auto trap = std::dynamic_pointer_cast<unit::ltrap_t>(entry.second);
        if (!trap || trap->rem >= never_counts)
            continue;
        if (--trap->rem > 0) {
            result.ticking_traps.push_back(trap);
            continue;
        }
        result.traps_expired = true;
        result.expired_traps.push_back(trap);
        removed.push_back(trap->id);
    }
    for (int32_t id : removed)
        state.lowers.erase_object(id);
    if (!removed.empty())
        state.lowers.bump_revision();
}

// The timed floor states ("gacnd": turns, bits) count down; an entry below 0 ends.
void tick_floor_states(battle_state_t& state, condition_advance_t& result) {
    condition_record_t& record = state.condition_record;
    bool removed = false;
    uint32_t bits_before = 0;
    for (const auto& [turns, bits] : record.pairs)
        bits_before |= bits;
    for (auto it = record.pairs.begin(); it != record.pairs.end();) {
        if (--it->first >= 0) {
            ++it;
            continue;
        }
        if (!removed) {
            removed = true;
            result.states_expired = true;
            result.old_state_bits = bits_before;
        }
        it = record.pairs.erase(it);
    }
    if (removed)
        record.recompute();
}

} // namespace

void present_levelup_effects(order_list_t& orders, unit::unit_t& unit) {
    orders.push_back(make_actor_condition(unit, 0, unit.passive_condition_ids()));
}

void advance_conditions_common(unit::unit_t& unit, condition_advance_t& result) {
    if (unit.has_condition_list() && !unit.conditions().empty()) {
        const bool frozen = unit.has_condition(condition_frozen_by);
        const bool halved = (unit.ally_flags() & 0x02) != 0;
        const data::wear_totals_t totals = data::wear_totals(unit.collect_passives(56));
        std::vector<int32_t> spread;
        const data::condition_change_t change =
            data::wear_conditions(unit.conditions_mutable(), frozen, totals, halved, spread);
        if (change.changed) {
            result.changed = true;
            result.old_ids = change.before;
        }
        if (condition_advance_is_player(unit))
            result.spread_ids = std::move(spread);
    }
    log_t& record = unit.get_log();
    const int32_t v = unit.passive_27_28();
    record.state_word = (v != 0 && record.state_word == 0) ? v : 0;
}

condition_advance_t advance_conditions(unit::unit_t& unit) {
    condition_advance_t result;
    advance_conditions_common(unit, result);
    if (!condition_advance_is_player(unit) || !unit.state)
        return result;
    result.is_player = true;
    battle_state_t& state = *unit.state;
    ++state.turn.element[4];
    // The turns that pass while time stands still are counted apart, so the turn warnings leave them out.
    if (state.condition_record.stw)
        ++state.turn.element[7];
    data::set_ivalue(turn_count_variable, data::ivalue_at(turn_count_variable) + 1);
    clear_per_turn_list();
    // A formation holds for the turn it was made in: the valets' remembered places go with it.
    if (!formation_places().empty() || formation_flag())
        clear_formation();
    if (std::shared_ptr<pc_t> pc = unit.get_pc()) {
        const int32_t v = extra_action_mode(unit);
        pc->pc_flag = v != 0 && !pc->pc_flag;
    }
    if (!state.condition_record.stw)
        tick_traps(state, result);
    tick_floor_states(state, result);
    return result;
}

void advance_and_present_conditions(unit::unit_t& unit, order_list_t& orders, subject_slot_t subject,
                                    bool skip) {
    if (unit.has_passive(135)) {
        unit.any_passive_if(135, [&](const uint8_t* row) {
            int32_t id = 0;
            std::memcpy(&id, row + 16, sizeof id);
            if (unit.has_condition(id))
                return false;
            if (std::optional<info::conditioninf_t> condition = info::condition_row(id))
                add_condition_to_unit(unit, condition->data(), 0, INT32_MIN, 0, nullptr);
            return false;
        });
    }
    if (skip)
        return;
    const condition_advance_t result = advance_conditions(unit);
    if (result.changed)
        present_unit_change(orders, unit, result.old_ids);
    if (result.is_player && unit.state) {
        const condition_record_t& record = unit.state->condition_record;
        if (result.states_expired) {
            uint32_t timed = 0;
            for (const auto& [turns, bits] : record.pairs)
                timed |= bits;
            // Only a change of the timed bits moves the markers' word.
            if (timed != result.old_state_bits)
                present_detection_change(orders, unit, timed, result.old_state_bits, int32_t(record.combined),
                                         subject);
        }
        for (const auto& trap : result.expired_traps) {
            auto remove = std::make_shared<act::del_unit_actor_t>();
            apply_subject_rule(*remove, subject ? subject->id : unit.id, 0);
            remove->target = trap->id;
            orders.push_back(std::move(remove));
        }
        for (const auto& trap : result.ticking_traps) {
            auto footer = std::make_shared<act::footer_t>();
            apply_subject_rule(*footer, subject ? subject->id : unit.id, 0);
            footer->target = trap->id;
            footer->footer = trap->name_detail();
            orders.push_back(std::move(footer));
        }
    }
    if (condition_advance_is_player(unit) && !result.spread_ids.empty() && unit.state) {
        for (const auto& [id, other] : unit.state->units) {
            if (!other || !(other->ally_flags() & 0x02))
                continue;
            for (int32_t spread : result.spread_ids) {
                if (!other->has_condition(spread))
                    continue;
                std::vector<int32_t> before;
                other->copy_conditions(before);
                data::condition_map_t& list = other->conditions_mutable();
                for (auto it = list.begin(); it != list.end();)
                    it = it->second.source == spread ? list.erase(it) : std::next(it);
                present_unit_change(orders, *other, before);
            }
        }
    }
}

} // namespace quillon::battle::logic
