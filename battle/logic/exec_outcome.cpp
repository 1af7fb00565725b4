// The execution engine's outcome: the victims' snapshots and the effect actions, the hit test and the
// computation per victim with the victim's facing and its dead-or-alive step, the hooks after the
// computation, the actor's own fate, and the closing of the run with its costs and the hand-over of the act
// action.
#include "app/SoundCache.h"
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/unit_presentation.h"
#include "battle/logic/Presenters.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/ai_candidate_steps.h"
#include "battle/logic/ai_candidates.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/exec_run.h"
#include "battle/logic/logic_helpers.h"
#include "battle/logic/logic_makers.h"
#include "battle/logic/move_scope.h"
#include "battle/state/pending_reaction.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/spiral.h"
#include "battle/logic/unit_division.h"
#include "battle/logic/unit_placement.h"
#include "battle/logic/view_presenters.h"
#include "battle/logic/warpable.h"
#include "battle/state/btRowFields.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/presence.h"
#include "battle/unit/unit_t.h"
#include "data/ConditionMaps.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <climits>
#include <optional>

namespace quillon::battle::logic {

namespace {

float exec_outcome_squared_distance(stratum::float_point a, stratum::float_point b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// One side has no player-side flags and the other has some.
bool exec_outcome_sides_differ(const unit::unit_t& a, const unit::unit_t& b) {
    return (a.ally_flags() == 0) != (b.ally_flags() == 0);
}

} // namespace

exec_run_t::~exec_run_t() = default;

void exec_run_t::make_actions(const std::vector<const uint8_t*>& rows) {
    // The effect actions, one per row the factory knows; an attack row asks for the inflict action by the
    // bit that fits the use.
    const uint8_t* throw_skill = row_int(skill_row, 28) == 1 ? skill_row : nullptr;
    const bool alt_inflict = (row_byte(actor.row, 72) & 0x40) && (row_byte(skill_row, 84) & 0x80) &&
                             !throw_skill && !request.source.lock();
    for (const uint8_t* row : rows) {
        std::unique_ptr<action_t> made =
            make_action(action.get(), actor_fighter.get(), &pending, &request, row, throw_skill);
        if (!made)
            continue;
        if (made->kind() == 2) {
            has_attack = true;
            if (!add_inflict)
                add_inflict = row_byte(row, 32) & (alt_inflict ? 0x02 : 0x01);
        }
        actions.push_back(std::move(made));
    }
    // The actions the engine adds on its own, each on its fixed row.
    auto add = [&](std::unique_ptr<action_t> made) {
        if (made)
            actions.push_back(std::move(made));
    };
    if (add_inflict)
        add(make_inflict(action.get(), actor_fighter.get(), &pending, &request, engine_effect_row(28),
                         nullptr));
    const bool bad_condition =
        actor.has_passive(114) || std::any_of(victims.begin(), victims.end(), [](const auto& v) {
            return v->unit_ptr && v->unit_ptr->has_passive(114);
        });
    if (bad_condition)
        add(make_bad_condition(action.get(), actor_fighter.get(), &pending, &request));
    if (actor.has_passive(120))
        add(make_hug_condition(action.get(), actor_fighter.get(), &pending, &request));
    if (actor.ally_flags() && !throw_skill)
        add(make_auto_capture(action.get(), actor_fighter.get(), &pending, &request,
                              has_attack && is_player));
}

bool exec_run_t::is_protected(unit::unit_t& u) {
    if (actor_on_sanctuary)
        return u.area.low == actor.area.low && u.area.high == actor.area.high;
    return u.state && stands_on_trap_5(u.state->lowers, u.area);
}

act::subject_t* exec_run_t::subject_of(int32_t unit_id) {
    for (act::subject_t& s : action->subjects)
        if (s.id == unit_id)
            return &s;
    return nullptr;
}

void exec_run_t::compute(const std::vector<const uint8_t*>& rows) {
    // A floor object waiting to be let go goes with this action (at the strike of a weapon attack).
    if (battle && battle->pending_discard) {
        if (row_byte(skill_row, 84) & 0x80)
            action->suborders.push_back(
                std::make_unique<act::discard_object_t<3>>(std::move(battle->pending_discard)));
        else
            action->suborders.push_back(
                std::make_unique<act::discard_object_t<2>>(std::move(battle->pending_discard)));
        battle->pending_discard.reset();
    }
    // The reached units nearest first (equal distances by unit id), or farthest first when the use says so.
    const stratum::float_point from = stratum::cell_center(stratum::cell_rect(actor.area.low));
    std::stable_sort(reached.begin(), reached.end(), [&](const auto& a, const auto& b) {
        const float da =
            exec_outcome_squared_distance(stratum::cell_center(stratum::cell_rect(a->area.low)), from);
        const float db =
            exec_outcome_squared_distance(stratum::cell_center(stratum::cell_rect(b->area.low)), from);
        return da != db ? da < db : a->id < b->id;
    });
    if (row_byte(use_row, 83) & 0x10)
        std::reverse(reached.begin(), reached.end());
    for (const std::shared_ptr<unit::unit_t>& u : reached)
        victims.push_back(std::make_unique<fighter_t>(u));
    progress = 1;
    actor_fighter = std::make_unique<fighter_t>(self);
    // The actor's kind-160 passives may take a condition off it for this use.
    const bool cleanses = actor.has_passive(160);
    if (cleanses)
        apply_passive_160_conditions(request, *action, *actor_fighter);

    make_actions(rows);
    // An attack that hits valets first puts them at the front.
    for (const std::unique_ptr<action_t>& a : actions)
        if (a->kind() == 2 && (row_byte(a->effect, 33) & 0x10)) {
            std::stable_partition(victims.begin(), victims.end(), [](const auto& v) {
                return v->unit_ptr && (v->unit_ptr->ally_flags() & 0x02);
            });
            break;
        }
    for (const std::unique_ptr<fighter_t>& v : victims)
        victim_view.push_back(v.get());

    // The hooks before the computation.
    action->count = 0;
    for (const std::unique_ptr<action_t>& a : actions)
        if (auto* hook = dynamic_cast<has_global_before_compute_t*>(a.get())) {
            if (!hook->affects_outcome()) {
                hook->before_compute(victim_view);
            } else {
                action->count = std::max(action->count, 1);
                if (hook->before_compute(victim_view))
                    action->count = 2;
            }
        }

    // Room for the subjects the computation appends, so the victims' own stay where they are.
    action->subjects.reserve(3 * victims.size() + 10);
    for (size_t i = 0; i < victims.size(); ++i)
        compute_victim(i);
    if (cleanses && actor.ally_flags())
        cleanse_companions();

    // The hooks after the computation; then every victim's fate again.
    for (const std::unique_ptr<action_t>& a : actions)
        if (auto* hook = dynamic_cast<has_global_after_compute_t*>(a.get())) {
            hook->after_compute(victim_view, progress);
            for (fighter_t* v : victim_view)
                if (v->unit_ptr)
                    if (act::subject_t* s = subject_of(v->unit_ptr->id)) {
                        dead_or_alive(*s, &actor, *v->unit_ptr, 0, nullptr);
                        if (act::subject_t* again = subject_of(v->unit_ptr->id))
                            leave_alive(*again, *v->unit_ptr);
                    }
        }

    // The actor's own marks, its own fate, then the request's callback.
    if (actor_fighter)
        refresh_fighter(*actor_fighter);
    if (action->user.fate != 0)
        dead_or_alive(action->user, fell_to.get(), actor, 0, nullptr);
    if (request.callback)
        request.callback();
    // A hit target may flick the player's weapon out of its hand; the caller then runs the flick.
    if (flick) {
        std::vector<fighter_t*> hit;
        for (fighter_t* v : victim_view)
            if (v->unit_ptr)
                if (const act::subject_t* s = subject_of(v->unit_ptr->id); s && s->count_a >= 2)
                    hit.push_back(v);
        if (check_weapon_flick(*actor_fighter, hit, request))
            *flick = 1;
    }
    // Special enemies that left alive release their bookings; the last of them clears the floor, every
    // remaining enemy falling there.
    if (!departed.empty())
        departure_step(*action, actor, departed,
                       [this](act::action_t&, act::unit_t& subject, unit::unit_t* killer,
                              unit::unit_t& unit) { dead_or_alive(subject, killer, unit, 0, nullptr); });
}

void exec_run_t::cleanse_companions() {
    if (!battle)
        return;
    // Every unit of the player's side but the actor takes the same step: the victims among them, then the
    // others as new snapshots of the run.
    std::map<int32_t, std::shared_ptr<unit::unit_t>> companions;
    for (const auto& [id, u] : battle->units)
        if (u && u.get() != &actor && u->ally_flags())
            companions.emplace(u->id, u);
    for (const std::unique_ptr<fighter_t>& v : victims)
        if (v->unit_ptr && companions.erase(v->unit_ptr->id))
            apply_passive_160_conditions(request, *action, *v);
    for (const auto& [id, u] : companions) {
        victims.push_back(std::make_unique<fighter_t>(u));
        victim_view.push_back(victims.back().get());
        apply_passive_160_conditions(request, *action, *victims.back());
    }
}

int32_t exec_run_t::hit_test(fighter_t& victim, act::subject_t& subject) {
    if (request.source.lock() && !request.source_hits) {
        subject.count_b = 1; // shown although not hit
        return 1;
    }
    if (victim.is_protected)
        return 1;
    auto condition_ids = [&](int32_t mode, int32_t kind) {
        std::vector<int32_t> ids;
        for (const uint8_t* row : passives_of_kind(actor, mode, kind))
            ids.push_back(fld_detail::le_i32(row + 8));
        return ids;
    };
    if (some_condition_missing(condition_ids(required_mode, 116), victim) ||
        no_condition_present(condition_ids(any_of_mode, 130), victim))
        return 1;
    progress = 2;
    if (actions.empty())
        return 0;
    // A victim whose kind-139 passive answers the use is never hit by it.
    if (victim.unit_ptr->any_passive_if(
            139, [&](const uint8_t* row) { return passive_matches(request.record, row); }))
        return 0;
    int32_t hit = 0;
    bool decided = false;
    for (const std::unique_ptr<action_t>& a : actions) {
        if (!mask_admits_fighter(victim, a->effect))
            continue;
        if (!decided && hit == 0)
            hit = 2;
        if (row_byte(a->effect, 85) & 0x10) {
            if (!decided)
                hit = 0;
            decided = true;
            auto* test = dynamic_cast<has_is_hit_t*>(a.get());
            if (!test || test->is_hit(victim)) {
                hit = 2;
                break;
            }
        }
    }
    if (action->count == 0 && hit >= 2)
        action->count = 2;
    return hit;
}

void exec_run_t::compute_victim(size_t index) {
    fighter_t& victim = *victims[index];
    if (!victim.unit_ptr)
        return;
    unit::unit_t& u = *victim.unit_ptr;
    const int32_t id = u.id;
    if (!subject_of(id)) {
        act::subject_t subject;
        fill_pre_unit(subject, u);
        action->subjects.push_back(std::move(subject));
    }
    const stratum::grid_rect start = u.area;
    victim.is_protected = is_protected(u);
    subject_of(id)->count_a = hit_test(victim, *subject_of(id));
    log_flags(victim);

    // The computation: each action whose row admits the victim; one that took place turns a victim of the
    // other side to face the actor.
    bool applied_any = false;
    if (subject_of(id)->count_a >= 2)
        for (const std::unique_ptr<action_t>& a : actions) {
            if (!mask_admits_fighter(victim, a->effect))
                continue;
            const bool applied = a->compute(*subject_of(id), victim, victim_view);
            applied_any = applied_any || applied;
            if (applied)
                turn_victim(victim, *subject_of(id));
        }
    act::subject_t& s = *subject_of(id);
    if (s.count_a >= 3)
        action->count = 3;
    if (actor_fighter && actor_fighter->step_requested)
        result = 2;
    s.area = start;
    s.area_now = u.area;

    // The not-hit line of a throw.
    if ((row_byte(use_row, 82) & 0x02) && s.count_a < 2 && row_int(skill_row, 28) == 1) {
        btText::message_t text = btText::expand(0xba);
        put_unit_self(text, u);
        btText::coloured_text_id_name(text, row_int(use_row, 0));
        if (!text.text.empty())
            action->suborders.push_back(std::make_unique<act::show_log_t<4>>(
                action->action_serial,
                basic_string_t<char16_t>(text.text.c_str(), int32_t(text.text.size()))));
    }
    // The player keeps the units its noting uses reached.
    if (applied_any && (row_byte(use_row, 83) & 0x04) && is_player && player)
        player->noted_units.insert(id);
    // A use a source started passes over victims every action of which keeps out of such uses.
    if (request.source.lock() && !victim.exempt && !actions.empty() &&
        std::all_of(actions.begin(), actions.end(),
                    [](const auto& a) { return row_byte(a->effect, 84) & 0x04; })) {
        action->count = 1;
        subject_of(id)->count_a = 1;
        subject_of(id)->count_b = 1;
    }
    react(victim, *subject_of(id));
    if (!request.item && !request.source.lock() && (row_byte(skill_row, 84) & 0x02))
        call_for_help();
    remember_origin(victim);
    give_condition_21(victim);
    // What the computation left for the victim: it transforms, splits or divides (the new units join the
    // action; the victim then leaves through its dead-or-alive step).
    if (act::subject_t* s = subject_of(id))
        transform_victim(*action, *s, victim);
    if (act::subject_t* s = subject_of(id))
        split_victim(*action, *s, victim);
    if (act::subject_t* s = subject_of(id))
        divide_victim(*action, *s, victim);
    refresh_fighter(victim);
    if (actor_fighter)
        refresh_fighter(*actor_fighter);
    remember_hit(victim);
    // A victim an effect named in the log is noted by its kind and may turn to the actor.
    if ((victim.log_flag_1 || victim.log_flag_2) && !(row_byte(use_row, 82) & 0x80))
        if (act::subject_t* s = subject_of(id)) {
            s->count_c = u.current_row_id(); // the noted kind
            turn_victim(victim, *s);
        }
    if (action->user.fate != 0 && !fell_to)
        fell_to = victim.unit;
    dead_or_alive(*subject_of(id), &actor, u, 0, nullptr);
    leave_alive(*subject_of(id), u);
}

void exec_run_t::turn_victim(fighter_t& victim, act::subject_t& subject) {
    unit::unit_t& u = *victim.unit_ptr;
    if (subject.facing != -1 || &u == &actor || !exec_outcome_sides_differ(u, actor) ||
        (row_byte(use_row, 82) & 0x80))
        return;
    const int32_t d = direction_to_target(u, actor);
    if (d >= 0) {
        u.dir = d;
        subject.facing = d;
    }
}

void exec_run_t::log_flags(fighter_t& victim) {
    // An effect may ask for a line about the victim: 0xcc before 0xcd.
    const int32_t id = victim.log_flag_1 ? 0xcc : victim.log_flag_2 ? 0xcd : 0;
    if (id == 0)
        return;
    btText::message_t text = btText::expand(id);
    put_unit_self(text, *victim.unit_ptr);
    if (!text.text.empty())
        action->suborders.push_back(std::make_unique<act::show_log_t<3>>(
            action->action_serial, basic_string_t<char16_t>(text.text.c_str(), int32_t(text.text.size()))));
}

void exec_run_t::give_condition_21(fighter_t& victim) {
    constexpr int32_t condition_21 = 0x24000015;
    if (!victim.wants_condition_21 || !action)
        return;
    unit::unit_t& u = *victim.unit_ptr;
    const std::optional<info::conditioninf_t> row = info::condition_row(condition_21);
    if (!row || u.has_condition(condition_21) ||
        !can_receive_condition(victim, row->data(), actor_fighter.get()))
        return;
    const condition_added_t added = add_condition_to_unit(u, row->data(), 0, INT32_MIN, 0, &actor);
    if (!added.changed)
        return;
    present_condition_change(*action, u, added.before, data::condition_ids_sorted(u.conditions()),
                             {condition_21}, 0);
    victim.conditions_changed = true;
}

void exec_run_t::refresh_fighter(fighter_t& fighter) {
    // The unit's condition marks are shown again once its conditions changed.
    if (fighter.conditions_changed && fighter.unit_ptr && action)
        present_actor_marks(*action, fighter);
}

void exec_run_t::react(fighter_t& victim, const act::subject_t& subject) {
    unit::unit_t& u = *victim.unit_ptr;
    const bool may_counter = !request.item && !request.source.lock();
    const bool opposed =
        &u != &actor && exec_outcome_sides_differ(u, actor) && subject.area_now == subject.area;
    if (!may_counter || !opposed || !battle || !u.is_alive() || subject.count_a < 2)
        return;
    // A counterattack: certain at a chance of 1.0 or more, else one draw on the reaction stream.
    if (u.has_passive(90)) {
        const double chance = u.passive_total(90);
        if (chance >= 1.0 || Xorshift::bernoulli32(effect_stream(reaction_seed), chance)) {
            auto reaction = std::make_unique<pending_reaction_t>();
            reaction->reactor = std::static_pointer_cast<unit::unit_t>(u.weak_from_this().lock());
            reaction->target = self;
            battle->reactions.push_back(std::move(reaction));
            return;
        }
    }
    counter_skill(victim);
}

void exec_run_t::counter_skill(fighter_t& victim) {
    unit::unit_t& u = *victim.unit_ptr;
    if (!request.counter_skill || !(u.enemy_flags() & 0x02) || !(victim.damage_total > 0.0) ||
        !u.has_passive(140))
        return;
    // The shuffle replays from the stream's state before this draw; the stream itself moves on by one.
    Xorshift::xorshift_t<32>& stream = effect_stream(reaction_seed);
    Xorshift::xorshift_t<32> replay = stream;
    stream.next();
    // The row's real for the actor's side class decides whether it answers that side.
    const int32_t side = (actor.ally_flags() & 0x01) ? 0 : (actor.enemy_flags() & 0x02) ? 2 : 1;
    std::vector<const uint8_t*> rows;
    u.any_passive_if(140, [&](const uint8_t* row) {
        if (attack_detail::prow_t{row}.side(side) > 0.0)
            rows.push_back(row);
        return false;
    });
    Xorshift::shuffle31(rows.begin(), rows.end(), replay);
    for (const uint8_t* row : rows) {
        const attack_detail::prow_t passive{row};
        if (!passive_matches(request.record, row))
            continue;
        const std::optional<info::skillinf_t> skill = info::skill_row(passive.value());
        if (!skill)
            continue;
        // Byte 84 bit 5: aimed at the actor; else bit 4: by the skill's own targeting; else no answer.
        const uint8_t flags = skill->data()[84];
        if (!(flags & 0x20) && !(flags & 0x10))
            continue;
        auto reaction = std::make_unique<pending_reaction_t>();
        reaction->reactor = std::static_pointer_cast<unit::unit_t>(u.weak_from_this().lock());
        reaction->target = self;
        reaction->skill = skill->data();
        reaction->aimed = (flags & 0x20) != 0;
        battle->reactions.push_back(std::move(reaction));
        if (passive.word(6) != 0)
            victim.conditions_changed = true; // its conditions are shown again
        return;
    }
}

namespace {

// The battle's last call for help: the turn, the calling unit and its side (one battle at a time).
struct call_stamp_t {
    const battle_state_t* battle = nullptr;
    uint32_t turn = 0;
    int32_t unit = 0;
    bool player_side = false;
};

call_stamp_t& last_call() {
    static call_stamp_t stamp;
    return stamp;
}

// A controller's copy of the stamp it answered (the turn and the caller; working words, never saved).
bool answered(const ai_t& ai, const call_stamp_t& stamp) {
    return ai.unsaved_words[0] == stamp.turn && int32_t(ai.unsaved_words[1]) == stamp.unit;
}

void copy_stamp(ai_t& ai, const call_stamp_t& stamp) {
    ai.unsaved_words[0] = stamp.turn;
    ai.unsaved_words[1] = uint32_t(stamp.unit);
}

int32_t chebyshev_gap(const stratum::grid_rect& a, const stratum::grid_rect& b) {
    const int32_t dx = std::max({0, a.low.x - (b.high.x - 1), b.low.x - (a.high.x - 1)});
    const int32_t dy = std::max({0, a.low.y - (b.high.y - 1), b.low.y - (a.high.y - 1)});
    return std::max(dx, dy);
}

} // namespace

void exec_run_t::call_for_help() {
    if (help_called || !battle)
        return;
    help_called = true;
    call_stamp_t& stamp = last_call();
    const uint32_t turn = battle->turn_number();
    const bool player_side = actor.ally_flags() != 0;
    if (stamp.battle != battle || stamp.turn != turn || stamp.unit != actor.id ||
        stamp.player_side != player_side)
        stamp = {battle, turn, actor.id, player_side};
    const std::shared_ptr<unit::player_unit_t> pc = battle->player();
    std::vector<std::shared_ptr<unit::unit_t>> units;
    for (const auto& [id, u] : battle->units)
        if (u)
            units.push_back(u);
    for (const std::shared_ptr<unit::unit_t>& u : units) {
        auto* npc = dynamic_cast<unit::npc_unit_t*>(u.get());
        if (!npc)
            continue;
        ai_t& ai = *npc->get_ai();
        if (u.get() == &actor) {
            copy_stamp(ai, stamp);
            continue;
        }
        if (u->life() <= 0.0 || answered(ai, stamp))
            continue;
        // Its help passive names the caller (a row for any unit, or for the caller's own row).
        const bool hears = u->any_passive_if(126, [&](const uint8_t* row) {
            const int32_t subject = fld_detail::le_i32(row + 8);
            return subject == 0 || subject == actor.current_row_id();
        });
        if (!hears)
            continue;
        // A unit already at the player's side keeps fighting there.
        if (pc && chebyshev_gap(u->area, pc->area) <= 1)
            continue;
        // The free cells around the caller, in cell order.
        std::vector<int32_t> cells;
        for (int32_t y = actor.area.low.y - 1; y <= actor.area.high.y; ++y)
            for (int32_t x = actor.area.low.x - 1; x <= actor.area.high.x; ++x) {
                const bool inside = x >= actor.area.low.x && x < actor.area.high.x && y >= actor.area.low.y &&
                                    y < actor.area.high.y;
                if (inside || x < 0 || y < 0 || uint32_t(x) >= stratum::grid_width ||
                    uint32_t(y) >= stratum::grid_height)
                    continue;
                if (is_free_cell(*battle, *u, {x, y}))
                    cells.push_back(stratum::cell_index_of(x, y));
            }
        if (cells.empty())
            continue;
        copy_stamp(ai, stamp);
        if (!ai.own_generator)
            ai.own_generator = std::make_unique<Xorshift::xorshift_t<64>>(u->seeds);
        const uint64_t drawn = ai.own_generator->next();
        auto reaction = std::make_unique<pending_reaction_t>();
        reaction->reactor = u;
        reaction->target = self;
        reaction->move_cell = cells[size_t(drawn % cells.size())];
        battle->reactions.push_back(std::move(reaction));
        return;
    }
}

void exec_run_t::remember_origin(fighter_t& victim) {
    auto* npc = dynamic_cast<unit::npc_unit_t*>(victim.unit_ptr);
    if (!npc)
        return;
    // The cells a hidden actor struck from; the victim keeps the newest four.
    if (!origin_cells)
        origin_cells = cells_of_actor(use_row, actor);
    if (!origin_cells->empty()) {
        std::deque<int32_t>& kept = npc->get_ai()->cells_b; // the remembered attack cells
        for (int32_t cell : *origin_cells)
            if (std::find(kept.begin(), kept.end(), cell) == kept.end())
                kept.push_back(cell);
        while (kept.size() > 4)
            kept.pop_front();
    }
}

void exec_run_t::remember_hit(fighter_t& victim) {
    auto* npc = dynamic_cast<unit::npc_unit_t*>(victim.unit_ptr);
    if (!npc)
        return;
    // Where a hidden actor of the other side hit it, and when.
    const bool may_counter = !request.item && !request.source.lock();
    if (actor.inactive_or_hidden() && may_counter && exec_outcome_sides_differ(*npc, actor))
        npc->get_ai()->hit_memory().set(uint32_t(unit_cell_index(*npc)), npc->dir,
                                        battle ? battle->turn_number() : 1);
}

void exec_run_t::take_costs() {
    const uint8_t flags = *run_flags;
    if (action->count < 2 && (row_byte(use_row, 86) & 0x40))
        return;
    if ((flags & run_first) && (flags & run_chained))
        return;
    const std::shared_ptr<unit::player_unit_t> player = battle ? battle->player() : nullptr;
    if (!player)
        return;
    const int8_t cost_a = int8_t(row_byte(skill_row, 4));
    const int8_t cost_b = int8_t(row_byte(skill_row, 5));
    auto consumed = std::make_unique<act::show_consumed_t>();
    consumed->unit = player->id;
    bool any = false;
    if (is_valet_actor) {
        if (!player->has_passive(68)) {
            const int32_t tp = player->tp();
            const int32_t cost = count_rule(cost_b, tp);
            if (cost > 0) {
                player->set_tp(tp - cost);
                consumed->tp = tp - cost;
                consumed->max_tp = player->tp_limit();
                threshold_voices(*consumed, tp, tp - cost);
                any = true;
            }
        }
    } else if (is_player) {
        // The debug console may waive either resource cost; the DP cost is always paid unless the use says.
        const uint8_t waived = debug_cost_options();
        const int32_t mp = player->mp();
        const int32_t mp_cost = count_rule(cost_a, mp);
        if (mp_cost > 0 && !(waived & 0x02)) {
            player->set_mp(mp - mp_cost);
            consumed->mp = player->mp();
            consumed->max_mp = player->mp_max();
            any = true;
        }
        const int32_t dp_cost = skill_row ? int32_t(fld_detail::le_u16(skill_row + 6)) : 0;
        if (dp_cost > 0 && !(row_byte(use_row, 80) & 0x20)) {
            const float dp = std::max(0.0f, player->stored_dp() - float(dp_cost));
            player->set_dp(dp);
            consumed->dp = dp;
            any = true;
        }
        const int32_t tp = player->tp();
        const int32_t tp_cost = count_rule(cost_b, tp);
        if (tp_cost > 0 && !player->has_passive(68) && !(waived & 0x20)) {
            player->set_tp(tp - tp_cost);
            consumed->tp = tp - tp_cost;
            consumed->max_tp = player->tp_limit();
            threshold_voices(*consumed, tp, tp - tp_cost);
            any = true;
        }
    }
    if (any)
        action->suborders.push_back(std::move(consumed));
}

int32_t tp_threshold_kind(int32_t before, int32_t after) {
    if (before >= 1 && after < 1)
        return 0x22;
    if ((before >= 11 && after < 11) || (before >= 21 && after < 21))
        return 0x21;
    return 0;
}

void exec_run_t::threshold_voices(act::show_consumed_t& consumed, int32_t before, int32_t after) {
    // One crossing per run: running dry before falling below 11 or 21.
    const int32_t kind = tp_threshold_kind(before, after);
    if (kind == 0)
        return;
    auto voices = std::make_shared<std::vector<sound::voice_t>>();
    for (const unit::action_entry_t& entry : actor.available_actions(kind, 1))
        voices->push_back(act::voice_of(entry.id, entry.kind));
    if (!voices->empty())
        consumed.voices = std::move(voices);
}

void exec_run_t::consume_item() {
    if (request.item_id == 0)
        return;
    if (request.item_index == exec_request_t::from_holder) {
        // A floor item that is still there, unless it was thrown: one of a stack, or the whole item.
        const std::shared_ptr<unit::object_t> holder = request.item_holder.lock();
        auto* floor_item = dynamic_cast<unit::litem_t*>(holder.get());
        if (!floor_item || floor_item->item.id == 0 || row_int(skill_row, 28) == 1)
            return;
        action->consumed_items.push_back(floor_item->item.id);
        if (!floor_item->item.is_unique() && floor_item->item.stack() > 1) {
            --floor_item->item.stack();
            return;
        }
        if (battle)
            battle->lowers.erase_object(floor_item->id);
        action->suborders.push_back(std::make_unique<act::discard_object_t<4>>(holder));
        return;
    }
    // A held item: the first entry of the id from the request's place on, then from the start.
    data::item_list_t& list = data::item_section(data::item_list_id_t::items).edit();
    const size_t from = request.item_index > 0 ? size_t(request.item_index) : 0;
    for (size_t pass = 0; pass < 2; ++pass)
        for (size_t i = pass == 0 ? from : 0; i < list.items.size(); ++i)
            if (consume_used_item(list, list.items[i], request.item_id, action->consumed_items))
                return;
}

void exec_run_t::record_use_place() {
    if (!(row_byte(skill_row, 84) & 0x20) || !(row_byte(skill_row, 81) & 0x08))
        return;
    // The player's place is the command's own record; a valet's is kept by its id.
    const int32_t index = unit_cell_index(actor);
    if (is_player)
        data::dung2().note_pair(index, actor.dir);
    else if (is_valet_actor)
        data::dung2().set_entry(actor.id, uint32_t(index), actor.dir);
}

void exec_run_t::complete_warp() {
    if (!warp || !*warp)
        return;
    // The unit stays where the use left it; when it follows the player or a valet, this command's warp is
    // spent.
    warping_t& w = **warp;
    if (std::shared_ptr<unit::unit_t> warped = w.unit.lock())
        w.from = place_t{warped->area.low.x, warped->area.low.y, warped->dir};
    if (is_player || !actor.ai)
        return;
    const auto led = std::dynamic_pointer_cast<unit::unit_t>(w.linked_object());
    if (!led)
        return;
    if (led->ally_flags() & 0x01)
        actor.ai->valet_count_a = data::dung2().count_a;
    else if (led->ally_flags() & 0x02)
        actor.ai->valet_count_b = data::dung2().count_b;
}

void exec_run_t::reveal_line() {
    if (!is_player || !(row_byte(use_row, 86) & 0x10) || focus_cells.empty())
        return;
    const bool missed = action->subjects.empty() || progress == 1;
    if (row_int(skill_row, 28) == 1 && thrown_object() && missed)
        return;
    // The cells between the actor and what it aimed at: strictly between on a straight line for a line
    // strike from a single cell at one unit more than a cell away, else along each segment in quarter cells.
    std::vector<stratum::grid_point> cells;
    const stratum::grid_point from = actor.area.low;
    const bool single = actor.area.high.x - from.x == 1 && actor.area.high.y - from.y == 1;
    bool lined = false;
    if (row_int(use_row, 28) == 2 && (row_byte(use_row, 34) & 0x40) && single && reached.size() == 1 &&
        reached[0]) {
        const stratum::grid_point to = reached[0]->area.low;
        const int32_t dx = to.x - from.x, dy = to.y - from.y;
        const int32_t n = std::max(std::abs(dx), std::abs(dy));
        if (n > 1 && (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))) {
            lined = true;
            for (int32_t k = 1; k < n; ++k)
                cells.push_back({from.x + k * (dx > 0) - k * (dx < 0), from.y + k * (dy > 0) - k * (dy < 0)});
        }
    }
    if (!lined) {
        const stratum::float_point a = actor.center();
        for (const std::shared_ptr<unit::unit_t>& u : reached) {
            if (!u)
                continue;
            const stratum::float_point b = u->center();
            const float length = std::sqrt(exec_outcome_squared_distance(a, b));
            for (float t = 0.0f; t < length; t += 0.25f) {
                const float x = a.x + (b.x - a.x) * t / length, y = a.y + (b.y - a.y) * t / length;
                cells.push_back({int32_t(std::floor(x)), int32_t(std::floor(y))});
            }
        }
    }
    for (const stratum::grid_point& p : rect_cells(actor.area))
        cells.push_back(p);
    // Cells off the grid and walls are never marked.
    std::vector<int32_t> indexes;
    for (const stratum::grid_point& p : cells)
        if (p.x >= 0 && p.y >= 0 && uint32_t(p.x) < stratum::grid_width &&
            uint32_t(p.y) < stratum::grid_height && !is_wall_cell(p))
            indexes.push_back(stratum::cell_index(p));
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    auto touch = std::make_unique<act::touch_ladar_so>();
    touch->cells = std::move(indexes);
    action->suborders.push_back(std::move(touch));
}

unit::litem_t* exec_run_t::thrown_object() {
    const std::shared_ptr<unit::object_t> holder = request.item_holder.lock();
    auto* item = dynamic_cast<unit::litem_t*>(holder.get());
    return item && item->item.id != 0 ? item : nullptr;
}

void exec_run_t::land_thrown_item() {
    unit::litem_t* item = row_int(skill_row, 28) == 1 && battle ? thrown_object() : nullptr;
    if (!item)
        return;
    const info::unitinf_t row(item->row ? item->row : item->item.info);
    if (!row.data())
        return;
    // The item flies along the actor's facing from the actor's cell, as far as the aim, and comes down
    // before the first wall or unit on the way.
    const stratum::grid_point from = action->user.area.low;
    const stratum::grid_point aim = action->creation_area.low;
    const stratum::grid_point step = stratum::direction_offset(action->user.direction);
    const int32_t reach = std::max(std::abs(aim.x - from.x), std::abs(aim.y - from.y));
    stratum::grid_point landing = from;
    for (int32_t k = 1; k <= reach && (step.x != 0 || step.y != 0); ++k) {
        const stratum::grid_point next{from.x + k * step.x, from.y + k * step.y};
        if (is_wall_cell(next) || unit_at(next))
            break;
        landing = next;
    }
    const stratum::float_point start = stratum::cell_center(action->user.area);
    const stratum::float_point end = stratum::cell_center(stratum::cell_rect(landing));
    const float length = std::sqrt(exec_outcome_squared_distance(start, end));
    const bool missed = action->subjects.empty() || progress == 1;
    bool found = false;
    stratum::grid_point cell = landing;
    if (missed) {
        if (can_enter_cell(*battle, landing, row.id(), row.i32(16), row.type(), false)) {
            found = true;
        } else if (landing == item->position()) {
            entry_test_t test;
            test.row_id = row.id();
            test.size = row.i32(16);
            test.mode = row.type();
            const free_cell_t free = first_free_spiral_cell(*battle, landing, action->user.direction, test);
            found = free.found;
            cell = {free.x, free.y};
        }
    }
    // Items of the shattering group break where they come down.
    const bool destroyed = found && row.group() == 0x21000061;
    const int32_t speed = row_int(skill_row, 32);
    const float fall = length <= 0.01f || speed <= 0 ? 1.0f : length / float(speed);
    auto toss = std::make_shared<act::throw_info_t>();
    toss->thrown = item->id;
    toss->distance = length;
    toss->start_x = from.x;
    toss->start_y = from.y;
    toss->end_x = landing.x;
    toss->end_y = landing.y;
    toss->landing_x = cell.x;
    toss->landing_y = cell.y;
    toss->held = item->shared_object();
    toss->flight_factor = fall;
    toss->flight_ratio = 1.0;
    if (found && !destroyed) {
        toss->landing_mode = 0;
        item->x = cell.x;
        item->z = cell.y;
        battle->lowers.bump_revision();
    } else {
        toss->landing_mode = destroyed ? 3 : 2;
        if (destroyed) {
            btText::message_t text = btText::expand(0xf6);
            std::u16string line = text.text;
            item->item.count_suffix(line);
            toss->log_text = basic_string_t<char16_t>(line.c_str(), int32_t(line.size()));
        }
        battle->lowers.erase_object(item->id);
    }
    action->throw_info = std::move(toss);
}

bool exec_run_t::unit_at(stratum::grid_point cell) const {
    if (!battle)
        return false;
    for (const auto& [id, u] : battle->units)
        if (u && u.get() != &actor && cell.x >= u->area.low.x && cell.x < u->area.high.x &&
            cell.y >= u->area.low.y && cell.y < u->area.high.y)
            return true;
    return false;
}

int32_t exec_run_t::close() {
    const bool did_something = forced_run || !action->subjects.empty();
    if (did_something)
        reveal_line();
    if (request.item_id != 0 && ((forced_run && row_int(skill_row, 28) != 1) || !action->subjects.empty()) &&
        identify_item_kind(request.item_id))
        pending.insert(request.item_id);
    if (!pending.empty() && battle)
        refresh_identified_floor_items(*battle, *action,
                                       [this](int32_t id) { return pending.count(id) != 0; });
    if (thrown_item != 0 && throw_text != 0) {
        btText::message_t text = btText::expand(throw_text);
        put_unit_self(text, actor);
        if (const unit::litem_t* item = thrown_object())
            item->item.count_suffix(text.text);
        add_log(text.text);
    }
    land_thrown_item();
    if (!did_something)
        return 0;
    record_use_place();
    take_costs();
    consume_item();
    if (row_byte(use_row, 76) & 0x02)
        for (act::subject_t& s : action->subjects)
            if (s.count_a < 2)
                s.count_b = 1;
    complete_warp();
    if (on_subjects)
        on_subjects(action->subjects);
    orders.push_back(action);
    // A walk's move record goes to the caller that asked for it (replacing an earlier one), else with the
    // snapshot.
    if (move_record_out && actor_fighter && actor_fighter->move_record)
        *move_record_out = std::shared_ptr<move_record_t>(std::move(actor_fighter->move_record));
    // The player's markers follow a player-side actor that moved, or a use that asks for it.
    if (actor.ally_flags() && battle && (actor.area.low != start_cell || (row_byte(use_row, 82) & 0x20)))
        if (const std::shared_ptr<unit::player_unit_t> pc = battle->player())
            with_scope_suborders(*action, *pc, unit_cell_index(*pc), sight_of(*pc), false, true);
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&actor)) {
        // A non-player actor may have stepped into or out of contact: its hide or show follows the action.
        presence_act_orders_t presence(orders);
        npc->update_presence(presence, true, nullptr);
        if (ai_t* ai = npc->ai.get())
            note_used_skill(*ai, row_int(skill_row, 0));
    }
    return result;
}

} // namespace quillon::battle::logic
