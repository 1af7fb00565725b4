#include "battle/logic/actions/valet_summons.h"

#include "battle/act/action_t.h"
#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/actions/valet_placement.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/members.h"
#include "battle/logic/order_makers_effects.h"
#include "battle/logic/weighted_pick.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/ParamSets.h"
#include "data/StatusRecords.h"
#include "qlib/qdlFLD.h"

#include <optional>

namespace quillon::battle::logic {

namespace {

constexpr int32_t valet_summons_text_refused = 236;

int32_t valet_summons_param(const action_t& action, size_t offset) {
    return action.effect ? fld_detail::le_i32(action.effect + offset) : 0;
}

bool valet_summons_living(const unit::unit_t& u) {
    return u.life() >= 1.0;
}

// A refused summon names the unit it would have called.
void log_refused(act::action_t* act, int32_t unit_id) {
    if (!act)
        return;
    btText::message_t line = btText::expand(valet_summons_text_refused);
    line.put_unit(unit_id);
    if (!line.text.empty())
        push_show_log5(*act, text_t(line.text.c_str(), int32_t(line.text.size())));
}

bool keeps_progress(const unit::unit_t& u) {
    const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&u);
    return (valet && valet->row_flag_73) || u.has_passive(134);
}

// The cell a replaced valet hands on: where it returns from the unit it holds (the hug brought up to date
// first while both still exist), else its own low corner.
stratum::grid_point replaced_cell(unit::unit_t& replaced) {
    if (std::shared_ptr<unit::hug_t> record = replaced.hugging.lock()) {
        std::shared_ptr<unit::unit_t> holder = record->holder.lock();
        std::shared_ptr<unit::unit_t> held = record->held.lock();
        if (holder && held) {
            const unit::may_enter_t may_enter = [&held](const unit::unit_t& u, stratum::grid_point cell) {
                stratum::grid_rect rect{cell, {cell.x + u.size, cell.y + u.size}};
                if (rects_overlap(rect, held->area))
                    return false;
                return can_stand_at(const_cast<unit::unit_t&>(u), 0, cell);
            };
            record->holder_start =
                unit::nearest_free_cell(may_enter, *holder, unit::hug_return_point(*record)).point;
            record->pos_start = record->pos_now;
        }
        return unit::hug_return_point(*record);
    }
    return replaced.area.low;
}

} // namespace

bool summon_t::before_compute(fighters_t& fighters) {
    fighters.clear();
    const int32_t unit_id = request ? request->context_value : 0;
    if (floor_special_mode()) {
        log_refused(act, unit_id);
        return false;
    }
    if (!state || !act || !actor || !actor->unit)
        return false;
    std::vector<std::shared_ptr<unit::unit_t>> present = targetable_members(*state, false);
    withdraw_valets(*state, *act, present, false);
    const stratum::grid_rect area = actor->unit->area;
    std::shared_ptr<unit::unit_t> valet =
        add_valet_to_action(*state, *act, fighters, made, unit_id, 0, &area, nullptr, 0, 0);
    if (!valet)
        return false;
    act->creation_area = valet->area;
    return true;
}

bool s_summon_t::before_compute(fighters_t& fighters) {
    fighters.clear();
    if (!state || !act || !actor || !actor->unit)
        return false;
    std::vector<std::shared_ptr<unit::unit_t>> present = targetable_members(*state, false);

    // Summoned units on the floor are sent away instead, the other valets staying.
    const bool dismiss = std::any_of(present.begin(), present.end(), [](const auto& u) {
        return u && valet_summons_living(*u) && keeps_progress(*u);
    });
    if (dismiss) {
        std::vector<std::shared_ptr<unit::unit_t>> summoned;
        for (const std::shared_ptr<unit::unit_t>& u : present)
            if (u && valet_summons_living(*u) && keeps_progress(*u))
                summoned.push_back(u);
        withdraw_valets(*state, *act, summoned, false);
        return true;
    }

    const int32_t row_id = valet_summons_param(*this, 0);
    int32_t unit_id = valet_summons_param(*this, 0x20);
    if (unit_id == -1) {
        unit_id = 0;
        const data::unit_candidates_t candidates =
            data::pick_param_entries(data::btparam_entry(row_id & ~0x800000), 0);
        if (!candidates.entries.empty()) {
            weighted_table_t table;
            for (const data::unit_candidate_t& c : candidates.entries)
                table.push_back({c.weight, c.row.id()});
            // The draw uses a copy; the stored generator moves one step however many values the pick takes.
            Xorshift::xorshift_t<32>& stored = effect_stream(valet_seed);
            Xorshift::xorshift_t<32> copy = stored;
            stored.next();
            if (std::optional<int32_t> picked = pick_weighted(copy, table, candidates.total))
                unit_id = *picked;
        }
    }
    if (unit_id == 0)
        return false;
    if (floor_special_mode()) {
        log_refused(act, unit_id);
        return false;
    }

    unit::unit_t* replaced = present.empty() ? actor->unit.get() : present.front().get();
    std::optional<stratum::grid_point> cell;
    int32_t text_id = 0;
    if (!present.empty() && replaced) {
        text_id = replaced->current_row_id();
        cell = replaced_cell(*replaced);
    }
    if (replaced) {
        const data::level_t growth = s_summon_growth_source(*this, *replaced);
        store_unit_progress(unit_id, growth_t{growth.level, growth.best, growth.experience});
    }
    withdraw_valets(*state, *act, present, true);

    const stratum::grid_rect area = actor->unit->area;
    fighter_t* out = nullptr;
    std::shared_ptr<unit::unit_t> valet =
        add_valet_to_action(*state, *act, fighters, made, unit_id, row_id, &area, cell ? &*cell : nullptr,
                            valet_summons_param(*this, 0x28) != 0 ? 2 : 1, text_id, &out);
    if (!valet)
        return false;

    if (std::optional<info::conditioninf_t> row = info::condition_row(valet_summons_param(*this, 0x24))) {
        const condition_added_t added =
            add_condition_to_unit(*valet, row->data(), 0, INT32_MIN, 0, valet.get());
        if (out)
            present_condition_added(act, nullptr, *out, row->data(), added.before, true);
    }
    act->creation_area = valet->area;
    return true;
}

data::level_t s_summon_growth_source(const action_t& action, const unit::unit_t& replaced) {
    if (valet_summons_param(action, 0x28) != 0 && action.state && action.state->player())
        return data::pc();
    if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&replaced))
        return valet->stored_record();
    if (dynamic_cast<const unit::player_unit_t*>(&replaced))
        return data::pc();
    return data::level_t(replaced.level());
}

bool r_summon_t::before_compute(fighters_t& fighters) {
    fighters.clear();
    std::vector<int32_t> candidates;
    for (const auto& [id, record] : data::dvalet())
        if (!record.transient && !(state && watch_reached(*state, id, false)))
            candidates.push_back(id);

    Xorshift::xorshift_t<32>& stored = effect_stream(valet_seed);
    Xorshift::xorshift_t<32> copy = stored;
    stored.next();
    if (candidates.empty() || !state || !act || !actor || !actor->unit)
        return false;

    Xorshift::shuffle31(candidates.begin(), candidates.end(), copy);

    const int32_t condition_id = valet_summons_param(*this, 0x24);
    std::optional<info::conditioninf_t> condition;
    if (condition_id != 0)
        condition = info::condition_row(condition_id);
    set_valet_summoned(true);

    const int32_t wanted = valet_summons_param(*this, 0x20);
    const int32_t row_id = valet_summons_param(*this, 0);
    const stratum::grid_rect area = actor->unit->area;
    int32_t placed = 0;
    while (placed < wanted && !candidates.empty()) {
        const int32_t unit_id = candidates.back();
        candidates.pop_back();
        std::shared_ptr<unit::unit_t> valet =
            add_valet_to_action(*state, *act, fighters, made, unit_id, row_id, &area, nullptr, 0, 1);
        if (!valet)
            continue;
        ++placed;
        if (condition)
            add_condition_to_unit(*valet, condition->data(), 0, valet_summons_param(*this, 0x28), 0,
                                  valet.get());
    }
    return placed > 0;
}

} // namespace quillon::battle::logic
