#include "battle/logic/actions/mark_actions.h"

#include "battle/act/action_t.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/battle_state.h"
#include "battle/unit/unit_t.h"
#include "data/ConditionMaps.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"

namespace quillon::battle::logic {

namespace {

constexpr int32_t every = INT32_MIN;

bool removable(const data::condition_entry_t& e) {
    return e.passive_row && (info::passiveinf_t(e.passive_row).flag_word() & 0x01);
}

bool mark_actions_same_side(const unit::unit_t& a, const unit::unit_t& b) {
    return (a.ally_flags() == 0) == (b.ally_flags() == 0);
}

bool mark_actions_out_of_reach(const fighter_t& target) {
    const unit::unit_t* u = target.unit_ptr;
    return !u || u->life() < 1.0 || (u->current_row() && (u->current_row()[70] & 0x02));
}

} // namespace

bool balloon_t::apply(act::subject_t& subject, fighter_t& target) {
    (void)subject;
    if (!act || !target.unit_ptr)
        return true;
    present_actor_marks(*act, target);
    if (fld_detail::le_i32(params()) != 0 && actor && actor->unit_ptr)
        present_actor_marks(*act, *actor);
    return true;
}

bool copy_conditions_t::apply(act::subject_t& subject, fighter_t& target) {
    if (subject.count_a < 2 || mark_actions_out_of_reach(target) || (request && request->third_record) ||
        !actor || !actor->unit_ptr || target.unit_ptr == actor->unit_ptr)
        return false;
    const bool same = mark_actions_same_side(*target.unit_ptr, *actor->unit_ptr);
    const unit::condition_copy_t copy =
        unit::copy_flagged_conditions(*target.unit_ptr, *actor->unit_ptr, same, !same);
    if (copy.changed)
        for (int32_t id : copy.copied)
            if (const auto row = info::condition_row(id))
                present_condition_added(act, &subject, target, row->data(), copy.before, true);
    return true;
}

refresh_t::~refresh_t() = default;

bool refresh_t::apply(act::subject_t& subject, fighter_t& target) {
    const uint8_t* p = params();
    if (fld_detail::le_i32(p + 4) != 0 || fld_detail::le_i32(p + 8) != 0 || subject.count_a < 2 ||
        mark_actions_out_of_reach(target))
        return false;
    refresh_fighter(target, false);
    return true;
}

void refresh_t::refresh_fighter(fighter_t& F, bool marks) {
    unit::unit_t& u = *F.unit_ptr;
    const int32_t id = fld_detail::le_i32(params());
    const data::condition_change_t change =
        id == every ? data::remove_unsourced_or_flagged(u.conditions_mutable())
                    : data::remove_conditions_of_source(u.conditions_mutable(), id);
    if (!change.changed)
        return;
    F.conditions_changed = true;
    if (!act)
        return;
    present_condition_change(*act, u, change.before, data::condition_ids_sorted(u.conditions()), {}, 0);
    if (marks)
        present_actor_marks(*act, F);
}

void refresh_t::after_compute(fighters_t& fighters, int32_t stage) {
    (void)stage;
    const uint8_t* p = params();
    const int32_t w1 = fld_detail::le_i32(p + 4), w2 = fld_detail::le_i32(p + 8);
    if ((w1 == 0 && w2 == 0) || !state || !actor || !actor->unit_ptr)
        return;
    const bool filter = (w1 != 0) != (w2 != 0);
    std::vector<std::shared_ptr<unit::unit_t>> units;
    for (const auto& [id, u] : state->units)
        if (u)
            units.push_back(u);
    for (const std::shared_ptr<unit::unit_t>& u : units) {
        if (u->life() < 1.0 || (u->current_row() && (u->current_row()[70] & 0x02)) ||
            !has_refreshable_condition(*u, effect))
            continue;
        if (filter) {
            const bool same = mark_actions_same_side(*u, *actor->unit_ptr);
            if (!((same && w1 != 0) || (!same && w2 != 0)))
                continue;
        }
        fighter_t* f = nullptr;
        for (fighter_t* x : fighters)
            if (x && x->unit_ptr && x->unit_ptr->id == u->id)
                f = x;
        if (!f) {
            made.push_back(std::make_unique<fighter_t>(u));
            f = made.back().get();
            fighters.push_back(f);
        }
        refresh_fighter(*f, true);
    }
}

bool has_refreshable_condition(const unit::unit_t& unit, const uint8_t* effect) {
    const int32_t id = fld_detail::le_i32(effect + 32);
    for (const auto& [kind, e] : unit.conditions())
        if (id == every ? removable(e) : e.source == id)
            return true;
    return false;
}

int32_t refresh_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                           int32_t flag) {
    (void)actor, (void)flag;
    if (fld_detail::le_i32(effect + 36) != 0 || fld_detail::le_i32(effect + 40) != 0 ||
        candidate.row_flag_2())
        return 2;
    return has_refreshable_condition(candidate, effect) ? 0 : 2;
}

int32_t copy_conditions_usage_rule(const unit::unit_t& actor, const unit::unit_t& candidate,
                                   const uint8_t* effect, int32_t flag) {
    (void)effect, (void)flag;
    const bool same = mark_actions_same_side(actor, candidate);
    for (const auto& [kind, e] : actor.conditions()) {
        if (!e.passive_row || !e.condition_row)
            continue;
        const uint8_t bit = same ? 0x20 : 0x40;
        if ((e.condition_row[51] & bit) && !candidate.has_condition(e.source))
            return 0;
    }
    return 2;
}

} // namespace quillon::battle::logic
