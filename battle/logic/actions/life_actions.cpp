#include "battle/logic/actions/life_actions.h"

#include "battle/act/action_t.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/logic/members.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterRows.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_drained = 16;
constexpr int32_t text_sacrificed = 17;
constexpr int32_t text_player_sacrificed = 96;
constexpr int32_t speech_hurt = 12;
constexpr int32_t value_life = 10;

const char16_t* life_actions_side_colour(const unit::unit_t& u) {
    return u.ally_flags() ? btText::colour_friend : btText::colour_foe;
}

bool row_protected(const unit::unit_t& u) {
    const uint8_t* row = u.current_row();
    return row && (row[70] & 0x02);
}

} // namespace

// ---- absorb ----

bool absorb_t::apply(act::subject_t& subject, fighter_t& target) {
    if (!target.unit_ptr || !actor || !actor->unit_ptr || row_protected(*target.unit_ptr))
        return false;
    const uint8_t* p = params();
    const int32_t flags = fld_detail::le_i32(p);
    if ((!(flags & 0x02) && subject.count_a < 2) || (!(flags & 0x01) && target.unit_ptr->life() < 1.0))
        return false;
    const int32_t source = fld_detail::le_i32(p + 4);
    const float factor = info::skillinf_t(effect).f32(52), addend = info::skillinf_t(effect).f32(56);
    double a = 0.0;
    if (source == INT32_MIN) {
        const double d = target.damage_total;
        if (!(d > 0.0))
            return false;
        a = double(factor) * d;
    } else {
        a = double(factor) * fighter_value(*actor, &target, source, 0.0) + double(addend);
    }
    a = std::max(1.0, std::floor(a));
    unit::unit_t& au = *actor->unit_ptr;
    const double old_life = fighter_value(*actor, actor, value_life, 0.0);
    const double new_life = old_life + a;
    if (au.set_life_capped(new_life, false, actor->max_life))
        actor->max_life = au.max_life();
    if (act) {
        record_gauge_change(act->user, *actor, gauge_life, new_life, a, false, old_life);
        act->user.extra_amount += a;
    }
    amount += a;
    return true;
}

void absorb_t::after_compute(fighters_t& fighters, int32_t stage) {
    (void)fighters, (void)stage;
    if (amount > 0.0 && act && act->user.hp_change && actor && actor->unit_ptr) {
        const unit::unit_t& au = *actor->unit_ptr;
        btText::message_t line = btText::expand(text_drained);
        line.put_unit_coloured(au.current_row_id(), life_actions_side_colour(au));
        line.put_num(int32_t(std::clamp(amount, double(INT32_MIN), double(INT32_MAX))));
        line.put_col(u"[]");
        push_log4(*act, line.text);
    }
    amount = 0.0;
}

// ---- sacrifice ----

bool sacrifice_t::apply(act::subject_t& subject, fighter_t& target) {
    unit::unit_t* tu = target.unit_ptr;
    if (subject.count_a < 2 || !tu || tu->life() < 1.0 || row_protected(*tu))
        return false;
    const double cur = target.clamp_life();
    const double loss = std::max(std::numeric_limits<double>::min(), cur - sacrifice_sliver);
    set_gauge(target, gauge_life, sacrifice_sliver);
    record_gauge_change(subject, target, gauge_life, sacrifice_sliver, -loss, false, cur);
    if (act) {
        btText::message_t line = btText::expand(text_sacrificed);
        line.put_unit_coloured(tu->current_row_id(), life_actions_side_colour(*tu));
        line.put_tag(5, u"1", nullptr);
        push_log4(*act, line.text);
    }
    if (subject.row && (subject.row[70] & 0x20) && act && (act->options & 0x01) && !(effect[81] & 0x20))
        subject.values.push_back(speech_hurt);
    if (tu->ally_flags() & 0x01) {
        if (tu->state)
            tu->state->condition_record.trailing[0] = -1;
        data::set_ivalue(25, 1);
        if (act) {
            btText::message_t line = btText::expand(text_player_sacrificed);
            line.put_unit_coloured(tu->current_row_id(), life_actions_side_colour(*tu));
            push_log4(*act, line.text);
        }
    }
    return true;
}

// ---- hit ----

bool hit_t::apply(act::subject_t& subject, fighter_t& target) {
    (void)subject, (void)target;
    return true;
}

bool req_step_t::apply(act::subject_t& subject, fighter_t& target) {
    (void)subject;
    if ((target.item_stolen || target.money_taken) && actor) {
        battle_state_t* battle = actor->unit_ptr ? actor->unit_ptr->state : nullptr;
        if (!battle || !any_watch_reached(*battle))
            actor->step_requested = true;
    }
    return true;
}

bool hit_t::is_hit(fighter_t& target) {
    (void)target;
    return true;
}

} // namespace quillon::battle::logic
