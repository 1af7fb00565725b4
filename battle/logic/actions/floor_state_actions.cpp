#include "battle/logic/actions/floor_state_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/view_presenters.h"
#include "battle/state/btText.h"
#include "battle/stratum/floor_t.h"
#include "battle/stratum/grid_distance.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"

#include <algorithm>
#include <climits>

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_time_extended = 239;
constexpr int32_t text_time_stopped = 240;
constexpr int32_t text_loss_extended = 195;
constexpr int32_t text_loss_started = 196;
constexpr int32_t speech_trap = 13;

int32_t param_i32(const uint8_t* effect, size_t offset) {
    return effect ? fld_detail::le_i32(effect + offset) : 0;
}

float param_f32(const uint8_t* effect, size_t offset) {
    return effect ? info::skillinf_t(effect).f32(offset) : 0.0f;
}

// A battle text with "<unit>" as the acting unit's name in its side colour.
std::u16string actor_line(int32_t text, const fighter_t* actor) {
    btText::message_t line = btText::expand(text);
    if (actor && actor->unit_ptr) {
        const unit::unit_t& u = *actor->unit_ptr;
        line.put_unit_coloured(u.current_row_id(),
                               u.ally_flags() ? btText::colour_friend : btText::colour_foe);
    }
    return line.text;
}

bool on_class5_trap(const unit::unit_t& u) {
    return u.state && stands_on_trap_5(u.state->lowers, u.area);
}

bool is_protected(const unit::unit_t& u) {
    return u.row_flag_2();
}

int32_t start_rule(const alert_like_traits_t& traits, const unit::unit_t& actor,
                   const unit::unit_t& candidate) {
    if (actor.state && traits.field(*actor.state))
        return 2;
    if (on_class5_trap(actor) != on_class5_trap(candidate))
        return 2;
    return is_global_bad_target(actor, candidate) ? 0 : 2;
}

int32_t end_rule(const alert_like_traits_t& traits, const unit::unit_t& actor) {
    if (actor.ally_flags() == 0)
        return 2;
    return actor.state && traits.field(*actor.state) ? 0 : 2;
}

} // namespace

// ---- shared helpers ----

float shown_darkness(const battle_state_t* battle, float level) {
    if (!battle || !battle->field_view || !battle->field_view->floor)
        return level;
    const stratum::floor_t& floor = *battle->field_view->floor;
    const stratum::fieldinf_t row(floor.field_entry.data());
    if (row.name().empty())
        return level;
    const float f = row.f32(36);
    if (f == 1.0f)
        return level;
    if (f == 0.0f)
        return 0.0f;
    return f / 2.0f + (level - 0.5f) * 2.0f * (f - f / 2.0f);
}

void refresh_actor_conditions(battle_state_t& battle, act::action_t& action) {
    unit::reset_append_conditions();
    for (auto& [id, u] : battle.units) {
        if (!u)
            continue;
        u->invalidate_caches();
        push_actor_condition_in_action(action, *u, 0);
    }
}

bool is_global_bad_target(const unit::unit_t& actor, const unit::unit_t& candidate) {
    if (actor.ally_flags() != 0 || is_protected(candidate) || candidate.enemy_flags() != 0)
        return false;
    if (actor.enemy_flags() & 0x02)
        return true;
    return stratum::is_adjacent(actor.area, candidate.area);
}

// ---- darkness and stopped time ----

bool dark_kfh_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* const battle = action_t::battle();
    if ((request && request->trap_row) || !battle)
        return false;
    const float level = param_f32(effect, 52);
    battle->condition_record.dkfh = std::make_unique<float>(level);
    if (act) {
        auto shown = std::make_unique<act::show_dark_so>();
        shown->level = shown_darkness(battle, level);
        shown->key = 1;
        act->suborders.push_back(std::move(shown));
    }
    return true;
}

bool the_world_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* const battle = action_t::battle();
    if ((request && request->trap_row) || !battle)
        return false;
    const int32_t turns = param_i32(effect, 32);
    std::unique_ptr<condition_record_t::stop_world_t>& stopped = battle->condition_record.stw;
    int32_t text = text_time_extended;
    if (stopped) {
        stopped->value = std::max(stopped->value, turns);
    } else {
        stopped = std::make_unique<condition_record_t::stop_world_t>();
        stopped->value = turns;
        text = text_time_stopped;
    }
    // The record holds the slot the new time stop's presentation is handed to, so releasing the record
    // releases it; the slot keeps a running presentation until the new one takes its place.
    auto keeper = std::make_shared<std::shared_ptr<const void>>(std::move(stopped->presentation));
    stopped->presentation = keeper;
    const std::u16string line = actor_line(text, actor);
    if (act) {
        auto stop = std::make_unique<act::the_world_so>();
        stop->keeper = keeper;
        act->suborders.push_back(std::move(stop));
        if (!line.empty())
            push_log4(*act, line);
    }
    return true;
}

// ---- the harmful states ----

bool global_bad_t::trap_suppressed() const {
    return request && request->trap_row && request->trap_effects == 0;
}

void global_bad_t::trap_voice() {
    if (act && request && request->trap_row && actor && actor->unit_ptr &&
        (actor->unit_ptr->ally_flags() & 0x01))
        act->user.values.push_back(speech_trap);
}

bool loss_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* b = battle();
    if (trap_suppressed() || !b)
        return false;
    const int32_t turns = param_i32(effect, 32);
    std::unique_ptr<int32_t>& loss = b->condition_record.loss;
    int32_t text = text_loss_extended;
    if (loss) {
        *loss = std::max(*loss, turns);
    } else {
        loss = std::make_unique<int32_t>(turns);
        text = text_loss_started;
    }
    const std::u16string line = actor_line(text, actor);
    if (act) {
        auto shown = std::make_unique<act::show_loss_so>();
        shown->on = true;
        act->suborders.push_back(std::move(shown));
        if (!line.empty())
            push_log4(*act, line);
    }
    trap_voice();
    return true;
}

int32_t test_loss_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                      int32_t flag) {
    (void)effect, (void)flag;
    if ((actor.state && actor.state->condition_record.loss) || actor.ally_flags() != 0)
        return 2;
    if (is_protected(candidate) || candidate.enemy_flags() != 0)
        return 2;
    if (actor.enemy_flags() & 0x02)
        return 0;
    return stratum::is_adjacent(actor.area, candidate.area) ? 0 : 2;
}

// ---- alert and silence ----

alert_like_traits_t::~alert_like_traits_t() = default;

const alert_traits_t alert_traits_t::instance;
const anacoustic_traits_t anacoustic_traits_t::instance;

std::unique_ptr<condition_record_t::timed_t>& alert_traits_t::field(battle_state_t& battle) const {
    return battle.condition_record.alert;
}

void alert_traits_t::show(act::action_t& action, bool on) const {
    auto shown = std::make_unique<act::show_alert_so>();
    shown->on = on;
    action.suborders.push_back(std::move(shown));
}

std::unique_ptr<condition_record_t::timed_t>& anacoustic_traits_t::field(battle_state_t& battle) const {
    return battle.condition_record.anacoustic;
}

void anacoustic_traits_t::show(act::action_t& action, bool on) const {
    auto shown = std::make_unique<act::show_anacoustic_so>();
    shown->on = on;
    action.suborders.push_back(std::move(shown));
}

bool alert_like_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* b = battle();
    if (trap_suppressed() || !b || !traits)
        return false;
    std::u16string line;
    const int32_t custom = param_i32(effect, 40);
    const bool has_custom = custom != INT32_MIN;
    if (has_custom)
        line = btText::expand(custom).text;
    const int32_t turns = param_i32(effect, 32), extra = param_i32(effect, 36);
    const float bonus = param_f32(effect, 52);
    std::unique_ptr<condition_record_t::timed_t>& state = traits->field(*b);
    if (state) {
        state->a = std::max(state->a, turns);
        state->b = bonus;
        state->c = extra;
        if (!has_custom)
            line = btText::expand(traits->text_extended()).text;
    } else {
        state = std::make_unique<condition_record_t::timed_t>();
        state->a = turns;
        state->b = bonus;
        state->c = extra;
        if (!has_custom)
            line = btText::expand(traits->text_new()).text;
    }
    if (act) {
        traits->show(*act, true);
        if (!line.empty())
            push_log4(*act, line);
    }
    trap_voice();
    return true;
}

bool anacoustic_t::before_compute(fighters_t& fighters) {
    const bool set = alert_like_t::before_compute(fighters);
    if (battle_state_t* b = battle(); b && act)
        refresh_actor_conditions(*b, *act);
    return set;
}

bool dealert_like_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    battle_state_t* b = battle();
    if (!b || !traits)
        return false;
    std::unique_ptr<condition_record_t::timed_t>& state = traits->field(*b);
    if (!state)
        return false;
    state.reset();
    if (act)
        traits->show(*act, false);
    return true;
}

bool deanacoustic_t::before_compute(fighters_t& fighters) {
    const bool released = dealert_like_t::before_compute(fighters);
    if (battle_state_t* b = battle(); b && act)
        refresh_actor_conditions(*b, *act);
    return released;
}

int32_t test_alert_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                       int32_t flag) {
    (void)effect, (void)flag;
    return start_rule(alert_traits_t::instance, actor, candidate);
}

int32_t test_anacoustic_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                            int32_t flag) {
    (void)effect, (void)flag;
    return start_rule(anacoustic_traits_t::instance, actor, candidate);
}

int32_t test_dealert_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                         int32_t flag) {
    (void)candidate, (void)effect, (void)flag;
    return end_rule(alert_traits_t::instance, actor);
}

int32_t test_deanacoustic_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                              int32_t flag) {
    (void)candidate, (void)effect, (void)flag;
    return end_rule(anacoustic_traits_t::instance, actor);
}

} // namespace quillon::battle::logic
