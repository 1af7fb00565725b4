#include "battle/logic/actions/capture_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/Presenters.h"
#include "battle/state/dungeon_roles.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/amounts.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/floor_states.h"
#include "battle/logic/hit_tests.h"
#include "battle/logic/logic_makers.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/ConditionMaps.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "qlib/Xorshift.h"
#include "qlib/qdlFLD.h"
#include "qlib/HookRegistry.h"

#include <climits>
#include <cmath>
#include <set>
#include <utility>

namespace quillon::battle::logic {

namespace {

constexpr int32_t capture_actions_hug_condition = 0x24000007, darkness_condition = 0x24000028;
constexpr int32_t capture_actions_text_refused = 90, text_failed = 93, text_resisted = 250,
                  text_unavailable = 251;
constexpr int32_t text_caught = 178, text_caught_for_trial = 215, text_own_valet = 233, text_summon = 235,
                  text_caught_falling = 237;

special_mode_query_t& special_query() {
    static special_mode_query_t query;
    return query;
}

template <int N> void log_at(act::action_t* act, int32_t text, const unit::unit_t* unit) {
    if (!act)
        return;
    btText::message_t line = btText::expand(text);
    if (unit)
        unit::unit_name_with_color(line, *unit);
    if (!line.text.empty())
        act->suborders.push_back(std::make_unique<act::show_log_t<N>>(
            action_serial(), basic_string_t<char16_t>(line.text.c_str(), int32_t(line.text.size()))));
}

std::set<int32_t> summon_ids(battle_state_t* state) {
    std::set<int32_t> ids;
    if (!state)
        return ids;
    for (const info::skill_ref_t& entry : unsettled_count_cache(*state).entries)
        if (entry.slot)
            ids.insert(fld_detail::le_i32(entry.slot));
    return ids;
}

// The summons the grown collection opens, one line each after the capture's own line.
void announce_summons(act::action_t* act, battle_state_t* state, const std::set<int32_t>& before) {
    if (!state)
        return;
    for (const info::skill_ref_t& entry : unsettled_count_cache(*state).entries) {
        if (!entry.slot)
            continue;
        const int32_t id = fld_detail::le_i32(entry.slot);
        if (before.count(id) || !act)
            continue;
        btText::message_t line = btText::expand(text_summon);
        line.put_skill(id);
        if (!line.text.empty())
            act->suborders.push_back(std::make_unique<act::show_log_t<8>>(
                action_serial(), basic_string_t<char16_t>(line.text.c_str(), int32_t(line.text.size()))));
    }
}

int32_t level_cap(battle_state_t* state) {
    std::shared_ptr<unit::player_unit_t> player = state ? state->player() : nullptr;
    return player ? player->level() : INT32_MAX;
}

// Where the valet was caught: the player's cell, or the target's without a player.
void note_caught(battle_state_t* state, const unit::unit_t& target, int32_t unit_id) {
    std::shared_ptr<unit::player_unit_t> player = state ? state->player() : nullptr;
    const stratum::float_point c = stratum::cell_center(player ? player->area : target.area);
    const stratum::grid_no cell =
        stratum::cell_index_of(int32_t(std::lround(c.x)), int32_t(std::lround(c.y)));
    data::dung2().captures.emplace_back(unit_id, int32_t(cell));
}

capture_record_t capture_actions_record_of(const capture_target_t& t) {
    capture_record_t record;
    record.key = t.unit_id;
    if (t.capture_row) {
        const uint8_t* r = t.capture_row;
        record.limit = fld_detail::le_i32(r + 8);
        record.params.attempts = fld_detail::le_i32(r + 8);
        record.params.first = fld_detail::le_f32(r + 12);
        record.params.last = fld_detail::le_f32(r + 16);
        record.params.full_factor = fld_detail::le_f32(r + 20);
        record.params.pinch_factor = fld_detail::le_f32(r + 24);
    }
    return record;
}

// The target lets go of a unit it holds, or is let go.
void release_hug(act::action_t* act, unit::unit_t& target) {
    if (std::shared_ptr<unit::unit_t> held = unit::chained_object(target))
        end_hug_condition(act, held);
    else
        end_hug_condition(act, unit::held_of(target.hug.get()));
}

// The stored valet of a capture (its count in "cvalet" dropped), raised to its best experience when the
// difficulty asks for it.
data::valet_lookup_t obtain_valet(battle_state_t* state, int32_t unit_id, bool best_experience) {
    const int32_t cap = level_cap(state);
    data::valet_lookup_t lookup = data::add_valet(unit_id, cap);
    if (!lookup.record || !best_experience)
        return lookup;
    if (data::current_difficulty_row().flags() & 0x08) {
        const int32_t best = data::best_exp_of(unit_id);
        if (best > lookup.record->level.experience)
            lookup.record->level.set_exp(best, data::max_level());
    }
    return lookup;
}

} // namespace

void set_special_mode_query_for_testing(special_mode_query_t query) {
    special_query() = std::move(query);
}
QUILLON_HOOK("battle", "set_special_mode_query_for_testing", special_query(), special_query() = nullptr);

bool floor_special_mode() {
    if (special_query())
        return special_query()();
    // The floor set-up's last flag to the dungeon style (cleared by the game-state reset).
    return info::dungeon_style().maze_flag;
}

capture_target_t capture_target_of(const fighter_t& target) {
    const unit::unit_t* tu = target.unit_ptr;
    if (!tu || !tu->current_row() || (tu->current_row()[70] & 0x02))
        return {};
    if (tu->ally_flags() != 0)
        return {tu->current_row_id(), nullptr, tu->current_row()};
    std::optional<info::captureinf_t> row = info::capture_row(tu->origin_row_id());
    if (!row)
        return {};
    capture_target_t t;
    t.unit_id = row->yields();
    t.capture_row = row->data();
    if (t.unit_id != 0)
        if (std::optional<info::unitinf_t> unit_row = info::unit_row(t.unit_id))
            t.unit_row = unit_row->data();
    return t;
}

int32_t capture_t::test(fighter_t& target, const capture_target_t& capture) {
    if (!target.unit_ptr)
        return capture_code::refused;
    return capture_hit(hit_cache, *target.unit_ptr, actor ? actor->unit_ptr : nullptr,
                       capture_actions_record_of(capture));
}

bool capture_t::is_hit(fighter_t& target) {
    return test(target, capture_target_of(target)) == 0;
}

bool capture_t::apply(act::subject_t& subject, fighter_t& target) {
    unit::unit_t* tu = target.unit_ptr;
    if (!tu || tu->life() < 1.0)
        return false;
    const capture_target_t t = capture_target_of(target);
    const int32_t r = test(target, t);
    if (subject.count_a == 0)
        subject.count_a = 1;
    if (subject.count_a < 2 || r != 0) {
        switch (r) {
        case capture_code::refused:
            log_at<4>(act, capture_actions_text_refused, tu);
            break;
        case capture_code::resisted:
            log_at<4>(act, text_failed, tu);
            log_at<4>(act, text_resisted, tu);
            break;
        case capture_code::no_mode:
            log_at<4>(act, text_unavailable, tu);
            break;
        default:
            log_at<4>(act, text_failed, tu);
            break;
        }
        return false;
    }
    const std::set<int32_t> before = summon_ids(state);
    const data::valet_lookup_t lookup = obtain_valet(state, t.unit_id, true);
    if (!lookup.record) {
        log_at<7>(act, capture_actions_text_refused, tu);
        return false;
    }
    release_hug(act, *tu);
    if (data::remove_conditions_of_source(tu->conditions_mutable(), darkness_condition).changed && state &&
        act)
        show_dark_suborder(*state, *act);
    const bool own_valet = (tu->ally_flags() & 0x02) != 0;
    if (lookup.created) {
        ++battle_globals().valet_change_counter;
        note_caught(state, *tu, t.unit_id);
        announce_summons(act, state, before);
    } else if (own_valet) {
        subject.mark_b = true;
    }
    subject.capture = own_valet ? 3 : lookup.created ? 1 : 2;
    clear_unit_conditions(*tu);
    if (lookup.created)
        log_at<7>(act, floor_special_mode() ? text_caught_for_trial : text_caught, tu);
    else if (own_valet)
        log_at<7>(act, text_own_valet, tu);
    return true;
}

bool auto_capture_t::apply(act::subject_t& subject, fighter_t& target) {
    unit::unit_t* tu = target.unit_ptr;
    unit::unit_t* au = actor ? actor->unit_ptr : nullptr;
    if (!tu || !au || tu->life() >= 1.0 || !tu->current_row() || (tu->current_row()[70] & 0x02))
        return false;
    if (tu->ally_flags() != 0 || (tu->type & (1u << 9)) || au->ally_flags() == 0 || floor_special_mode() ||
        !info::dungeon_style().style_set)
        return false;
    std::optional<info::captureinf_t> row = info::capture_row(tu->origin_row_id());
    if (!row || data::dvalet().count(row->yields()))
        return false;
    bool roll = true;
    if (subject.count_a < 3 && std::trunc(target.damage_total) >= std::trunc(tu->max_life())) {
        if (!certain_on_overkill)
            return false;
        roll = false;
    }
    if (roll && !Xorshift::bernoulli32(effect_stream(capture_seed), double(row->rate())))
        return false;
    const std::set<int32_t> before = summon_ids(state);
    const data::valet_lookup_t lookup = obtain_valet(state, row->yields(), false);
    if (!lookup.record)
        return false;
    if (lookup.created)
        note_caught(state, *tu, row->yields());
    ++battle_globals().valet_change_counter;
    announce_summons(act, state, before);
    clear_unit_conditions(*tu);
    subject.capture = 4;
    log_at<7>(act, text_caught_falling, tu);
    return true;
}

void clear_unit_conditions(unit::unit_t& unit) {
    (void)unit.clear_conditions();
}

bool end_hug_condition(act::action_t* act, const std::shared_ptr<unit::unit_t>& unit) {
    if (!unit)
        return false;
    const data::condition_change_t change =
        data::remove_conditions_of_source(unit->conditions_mutable(), capture_actions_hug_condition);
    if (change.changed && act)
        present_condition_change(*act, *unit, change.before, data::condition_ids_sorted(unit->conditions()),
                                 {}, 5);
    return true;
}

int32_t store_unit_progress(int32_t unit_id, const growth_t& growth) {
    const data::valet_lookup_t lookup = data::find_or_create_valet(unit_id, INT32_MAX);
    if (!lookup.record)
        return 0;
    std::optional<info::unitinf_t> row = info::unit_row(lookup.record->unit);
    if (!row || !(row->data()[73] & 0x04))
        return -1;
    lookup.record->assign_growth(growth.level, growth.best, growth.experience);
    return 1;
}

} // namespace quillon::battle::logic
