#include "battle/logic/exec_engine.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/controllers.h"
#include "battle/logic/defeat_presenters.h"
#include "battle/state/dungeon_roles.h"
#include "battle/logic/exec_run.h"
#include "battle/logic/logic_helpers.h"
#include "battle/logic/logic_makers.h"
#include "battle/logic/target_resolution.h"
#include "battle/state/btRowFields.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/MasterTables.h"
#include "qlib/Xorshift.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle::logic {

namespace {

engine_call_observer_t& call_observer() {
    static engine_call_observer_t observer;
    return observer;
}

doa_callback_t& doa_hook() {
    static doa_callback_t hook;
    return hook;
}

std::function<uint8_t()>& debug_options_hook() {
    static std::function<uint8_t()> hook;
    return hook;
}

leave_step_t& enemy_leave_hook() {
    static leave_step_t hook;
    return hook;
}

leave_step_t& valet_leave_hook() {
    static leave_step_t hook;
    return hook;
}

auto_capture_maker_t& auto_capture_override() {
    static auto_capture_maker_t hook;
    return hook;
}

// The announcement of a use (nothing when no text applies).
void announce(exec_run_t& r) {
    const uint8_t* use = r.use_row;
    const int32_t use_id = row_int(use, 0);
    const bool own_text = use_id != 0 && !btText::name(use_id).empty();
    auto speaker = [&](btText::message_t& text) {
        if (r.request.user_name_id != 0)
            text.put_unit(r.request.user_name_id);
        else
            put_unit_self(text, r.actor);
    };
    btText::message_t text;
    if (r.request.announce_text != 0) {
        text = btText::expand(r.request.announce_text);
        speaker(text);
        const bool object = (row_byte(use, 85) & 0x04) && !(row_byte(use, 84) & 0x01);
        if (object)
            text.put_name(use_id);
        else
            text.put_skill(use_id);
    } else if (row_int(r.skill_row, 28) == 1) {
        r.thrown_item = r.request.item_id;
        r.throw_text = row_int(r.skill_row, 36);
        return;
    } else if (r.request.npc_announce) {
        text = btText::expand(0x74);
        speaker(text);
    } else if (row_byte(use, 84) & 0x80) {
        text = btText::expand(0x75);
        speaker(text);
    } else if (own_text) {
        if (row_byte(use, 87) & 0x80) {
            r.log_deferred = true;
            return;
        }
        if ((uint32_t(use_id) >> 24) == 0x14 && r.request.user_name_id != 0) {
            text = btText::expand(0x106);
            put_unit_self(text, r.actor);
            text.put_str(btText::name(r.request.user_name_id));
            text.put_skill(use_id);
        } else if (row_byte(use, 84) & 0x01) {
            text = btText::expand(0x78);
            put_unit_self(text, r.actor);
            text.put_skill(use_id);
        } else if (row_byte(use, 81) & 0x10) {
            text = btText::expand(r.actor.ally_flags() ? 0xaf : 0xb0);
            put_unit_self(text, r.actor);
            text.put_skill(use_id);
        } else if (row_byte(use, 85) & 0x01) {
            text = btText::expand(0x76);
            put_unit_self(text, r.actor);
            text.put_skill(use_id);
        } else if (row_byte(use, 85) & 0x04) {
            text = btText::expand(0x77);
            put_unit_self(text, r.actor);
            text.put_name(use_id);
        }
    }
    r.add_log(text.text);
}

// The motion of the act action: the motion row's, turned by the actor's passives of kinds 112 and 169.
int32_t motion_of(exec_run_t& r) {
    const uint8_t* motion_row = r.request.third_record ? r.request.third_record : r.use_row;
    int32_t motion = row_int(motion_row, 8);
    if (uint32_t(motion) == 0x23ffffffu)
        motion = row_int(motion_row, 0);
    const int32_t motion_row_id = row_int(motion_row, 0);
    auto replace = [&](int32_t kind, int32_t key) {
        r.actor.any_passive_if(kind, [&](const uint8_t* p) {
            if (fld_detail::le_i32(p + 16) != key)
                return false;
            motion = fld_detail::le_i32(p + 20);
            return true;
        });
    };
    if (r.actor.has_passive(112))
        replace(112, motion_row_id);
    if (r.actor.hug && r.actor.has_passive(169))
        replace(169, motion);
    return motion;
}

// The choice the action aims at (step "focus"): its index, or -1 when none.
int32_t pick_focus(exec_run_t& r, std::vector<target_area_t>& areas) {
    if (areas.empty())
        return -1;
    if (areas.size() == 1 && areas[0].units.empty())
        return 0;
    const stratum::float_point from = r.actor.center();
    if (const std::shared_ptr<unit::unit_t> aimed = r.request.aimed_unit.lock()) {
        std::vector<size_t> candidates;
        for (size_t i = 0; i < areas.size(); ++i)
            if (!areas[i].units.empty() && rects_overlap(areas[i].aim, aimed->area))
                candidates.push_back(i);
        if (candidates.empty()) {
            const stratum::float_point a = aimed->center();
            const int32_t d = quillon::dir8_from_vector({a.x - from.x, a.y - from.y});
            for (size_t i = 0; i < areas.size(); ++i) {
                const stratum::float_point c = stratum::cell_center(areas[i].aim);
                if (d >= 0 && quillon::dir8_from_vector({c.x - from.x, c.y - from.y}) == d)
                    candidates.push_back(i);
            }
        }
        int32_t best = -1;
        for (size_t i : candidates)
            if (best < 0 || areas[i].units.size() > areas[size_t(best)].units.size())
                best = int32_t(i);
        if (best >= 0)
            return best;
    }
    // A valet or a hostile unit leaves choices with units it may pass over when others have none of them.
    if ((r.actor.ally_flags() & 0x02) || r.actor.enemy_flags()) {
        auto passable = [](const target_area_t& a) {
            return std::any_of(a.units.begin(), a.units.end(),
                               [](const auto& u) { return u && !(row_byte(u->row, 70) & 0x02); });
        };
        const bool some_without =
            std::any_of(areas.begin(), areas.end(), [&](const auto& a) { return !passable(a); });
        const bool some_with = std::any_of(areas.begin(), areas.end(), passable);
        if (some_without && some_with)
            areas.erase(std::remove_if(areas.begin(), areas.end(), passable), areas.end());
    }
    int32_t best = -1;
    float best_distance = 0.0f;
    for (size_t i = 0; i < areas.size(); ++i) {
        const stratum::float_point c = stratum::cell_center(areas[i].aim);
        const float d = (c.x - from.x) * (c.x - from.x) + (c.y - from.y) * (c.y - from.y);
        if (best < 0 || d < best_distance) {
            best = int32_t(i);
            best_distance = d;
        }
    }
    return best;
}

// A unit stands on a trap of kind 5 under its single cell.
bool sanctuary_under(unit::unit_t& u) {
    return u.state && stands_on_trap_5(u.state->lowers, u.area);
}

// The effect rows of the use in the order they run: the extra rows with `before_skill`, the use row, the
// other extra rows (each group by `order`, table order on equal ones).
std::vector<const uint8_t*> effect_rows(const uint8_t* use) {
    std::vector<const uint8_t*> before, after;
    auto [first, last] = find_attack_records(int32_t(uint32_t(row_int(use, 0)) | 0x800000u));
    for (auto it = first; it != last; ++it) {
        const uint8_t* row = (*it).data();
        ((row_byte(row, 85) & 0x20) ? before : after).push_back(row);
    }
    auto by_order = [](const uint8_t* a, const uint8_t* b) { return row_int(a, 24) < row_int(b, 24); };
    std::stable_sort(before.begin(), before.end(), by_order);
    std::stable_sort(after.begin(), after.end(), by_order);
    before.push_back(use);
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

} // namespace

void set_engine_call_observer_for_testing(engine_call_observer_t observer) {
    call_observer() = std::move(observer);
}
QUILLON_HOOK("battle", "set_engine_call_observer_for_testing", call_observer(), call_observer() = nullptr);

void note_engine_call(const char* call, const unit::unit_t& unit) {
    if (const engine_call_observer_t& observer = call_observer())
        observer(call, unit);
}

void set_doa_callback_for_testing(doa_callback_t callback) {
    doa_hook() = std::move(callback);
}
QUILLON_HOOK("battle", "set_doa_callback_for_testing", doa_hook(), doa_hook() = nullptr);

void set_leave_steps_for_testing(leave_step_t enemy, leave_step_t valet) {
    enemy_leave_hook() = std::move(enemy);
    valet_leave_hook() = std::move(valet);
}
QUILLON_HOOK("battle", "set_leave_steps_for_testing", enemy_leave_hook() || valet_leave_hook(),
             (enemy_leave_hook() = nullptr, valet_leave_hook() = nullptr));

void set_debug_cost_options_for_testing(std::function<uint8_t()> source) {
    debug_options_hook() = std::move(source);
}
QUILLON_HOOK("battle", "set_debug_cost_options_for_testing", debug_options_hook(),
             debug_options_hook() = nullptr);

uint8_t debug_cost_options() {
    const std::function<uint8_t()>& source = debug_options_hook();
    return source ? source() : 0;
}

void set_auto_capture_maker_for_testing(auto_capture_maker_t maker) {
    auto_capture_override() = std::move(maker);
}
QUILLON_HOOK("battle", "set_auto_capture_maker_for_testing", auto_capture_override(),
             auto_capture_override() = nullptr);

std::unique_ptr<action_t> make_auto_capture(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                            exec_request_t* request, bool flag) {
    if (const auto_capture_maker_t& maker = auto_capture_override())
        return maker(act, actor, scratch, request, flag);
    return make_auto_capture_action(act, actor, scratch, request, flag);
}

bool exec_run_t::dead_or_alive(act::unit_t& record, unit::unit_t* killer, unit::unit_t& dead,
                               int32_t reason_word, const std::shared_ptr<unit::unit_t>& shared) {
    if (record.fate == 0)
        return false;
    const bool forced = bool(request.source.lock()) || reason_word != 0;
    const doa_callback_t& hook = doa_hook();
    const bool fell =
        hook ? hook(*action, record, record.fate, record.fate_cause, killer, dead, forced, shared)
             : defeat_or_alive(*action, record, record.fate, record.fate_cause, killer, dead, forced, shared);
    if (!fell)
        return false;
    // A fallen unit leaves the battle's units once; its actor sleeps from now on.
    if (std::find(deaths.recorded.begin(), deaths.recorded.end(), dead.id) == deaths.recorded.end()) {
        if (battle)
            battle->set_awake(dead, false);
        handle_unit_death(*action, killer, dead, record.fate_cause, deaths);
    }
    return true;
}

void exec_run_t::leave_alive(const act::subject_t& subject, unit::unit_t& unit) {
    if (subject.fate != 0 || subject.capture <= 0 || !left_alive.insert(unit.id).second)
        return;
    // Hold the unit: leaving the units may drop the battle's last reference to it.
    const std::shared_ptr<unit::object_t> keep = unit.shared_object();
    if (unit.enemy_flags() & 0x02)
        departed.insert(unit.id);
    if (battle)
        battle->units.erase(unit.id);
    if (dynamic_cast<unit::enemy_unit_t*>(&unit)) {
        const leave_step_t& step = enemy_leave_hook();
        if (step)
            step(*action, actor, unit, subject.capture);
        else
            present_enemy_leave(*action, actor, unit, subject.capture);
    } else if (dynamic_cast<unit::valet_unit_t*>(&unit)) {
        const leave_step_t& step = valet_leave_hook();
        if (step)
            step(*action, actor, unit, subject.capture);
        else
            present_valet_leave(*action, actor, unit, subject.capture);
    }
}

void exec_run_t::add_log(const std::u16string& text) {
    if (text.empty() || !action)
        return;
    action->suborders.push_back(std::make_unique<act::show_log_t<1>>(
        action->action_serial, basic_string_t<char16_t>(text.c_str(), int32_t(text.size()))));
}

action_random_t make_action_random(int32_t skill_id, unit::unit_t& actor) {
    action_random_t random;
    random.skill_id = uint32_t(skill_id);
    if (skill_id == 0)
        return random;
    if (uint32_t(skill_id) == 0x220000F6u || uint32_t(skill_id) == 0x220000F7u) {
        log_t& controller = actor.get_log();
        if (!controller.shared_value) {
            Xorshift::xorshift_t<64> e = actor.seeds;
            e.discard(4);
            controller.shared_value = std::make_shared<uint64_t>(e.state());
        }
        Xorshift::xorshift_t<64> e = Xorshift::xorshift_t<64>::from_state(*controller.shared_value);
        const uint64_t high = e.next();
        const uint64_t low = e.next();
        *controller.shared_value = e.state();
        random.state = (high << 32) | low;
        return random;
    }
    random.state = default_action_seed;
    return random;
}

int32_t execute_action(std::vector<std::shared_ptr<act::order_t>>& orders,
                       std::shared_ptr<act::action_t>& act_action, unit::unit_t& actor, bool random_direction,
                       exec_request_t& request, const strike_roll_t* strike_roll, int32_t forced,
                       int32_t snapshot_mark, FLICK_WEAPON* flick, uint8_t* run_flags,
                       std::shared_ptr<void>* move_record_out, std::shared_ptr<unit::unit_t>* direct_target,
                       std::shared_ptr<unit::warping_t>* warp, int32_t required_mode, int32_t any_of_mode,
                       subjects_callback_t on_subjects) {
    static uint8_t no_flags = run_first | run_last;
    note_engine_call("execute_action", actor);
    exec_run_t r(orders, actor, request);
    r.flick = flick;
    r.run_flags = run_flags ? run_flags : &no_flags;
    r.move_record_out = move_record_out;
    r.warp = warp;
    r.required_mode = required_mode;
    r.any_of_mode = any_of_mode;
    r.on_subjects = std::move(on_subjects);

    // 1. Actor and side.
    r.self = std::static_pointer_cast<unit::unit_t>(actor.weak_from_this().lock());
    r.battle = actor.state;
    const std::shared_ptr<unit::player_unit_t> player = r.battle ? r.battle->player() : nullptr;
    r.player = player;
    r.is_player = player && player.get() == &actor;
    r.is_valet_actor = !r.is_player && (actor.ally_flags() & 0x02);
    r.forced_run = forced == 1;
    r.start_cell = actor.area.low;
    r.skill_row = request.record;
    r.use_row = request.effective_record();

    // 2. Strike roll: a random direction other than the one the actor faces.
    const strike_roll_t roll = strike_roll ? *strike_roll : roll_strike(actor, &request);
    if (roll.random_direction) {
        int32_t d = Xorshift::uniform_int32(effect_stream(strike_seed), 0, 6);
        if (d == actor.dir)
            d = 7;
        actor.dir = d;
        random_direction = true;
        r.forced_run = true;
    }

    // 3. The act action.
    act::user_t user;
    fill_user(user, actor);
    user.direction = actor.dir;
    user.linger = snapshot_mark == 1;
    (void)random_direction;
    r.action = std::make_shared<act::action_t>(user, r.battle, bool(request.source.lock()), nullptr,
                                               *r.run_flags, r.use_row, request.act_word);
    act_action = r.action;

    // 4. Motion; 5. sanctuary; 6. announcement.
    r.action->motion_id = motion_of(r);
    r.actor_on_sanctuary = sanctuary_under(actor);
    if ((*r.run_flags & run_first) && request.announce_text != -1)
        announce(r);

    // 7. Attack profile; 8. random state.
    int32_t profile_key = row_int(r.use_row, 16);
    bool profile_flag = row_byte(r.use_row, 84) & 0x40;
    range_choice_t choice;
    bool has_choice = false;
    if ((row_byte(r.skill_row, 84) & 0x80) && r.is_player && player) {
        unit::attack_profile_t profile;
        int32_t skill_id = 0;
        player->attack_profile_of(skill_id, profile);
        if (!profile.no_attack) {
            profile_flag = profile.line;
            choice.range_id = profile.skill_id;
            choice.modifiers = profile.modifiers;
            choice.all_offsets = profile.all_offsets;
            has_choice = true;
        }
    }
    r.random = make_action_random(profile_key, actor);
    const uint32_t rid = r.random.skill_id;
    if (rid == 0x220000F6u || rid == 0x220000F7u || rid == 0x220000FDu || (warp && *warp))
        r.forced_run = true;

    // 9. Targets.
    resolved_targets_t choices;
    if (!direct_target || !*direct_target) {
        choices = resolve_skill_targets(r.skill_row, has_choice ? &choice : nullptr, profile_flag, actor,
                                        actor.dir, r.forced_run, roll.passive_132 != 0, false,
                                        area_key_t{int32_t(r.random.skill_id), r.random.state});
    } else {
        target_area_t only;
        only.aim = actor.area;
        only.cells = {actor.area.low};
        only.units = {*direct_target};
        choices.areas.push_back(std::move(only));
        choices.cells = {actor.area.low};
    }
    // 10. A throw keeps the units of a choice only when one stands in its aim.
    if (row_int(r.skill_row, 28) == 1)
        for (target_area_t& a : choices.areas)
            if (std::none_of(a.units.begin(), a.units.end(),
                             [&](const auto& u) { return u && rects_overlap(u->area, a.aim); }))
                a.units.clear();
    // 11. Focus.
    const int32_t focus = pick_focus(r, choices.areas);
    if (focus < 0) {
        r.action->creation_area = actor.area;
    } else {
        target_area_t& chosen = choices.areas[size_t(focus)];
        r.action->creation_area = chosen.aim;
        r.focus_cells = chosen.cells;
        r.action->focus_cells = chosen.cells;
        r.reached = chosen.units;
    }
    // 12. A throw from or onto a sanctuary reaches only the units it protects.
    if (row_int(r.skill_row, 28) == 1) {
        std::vector<std::shared_ptr<unit::unit_t>> kept;
        for (const auto& u : r.reached)
            if (u && rects_overlap(u->area, r.action->creation_area) && r.is_protected(*u))
                kept.push_back(u);
        if (!kept.empty())
            r.reached = std::move(kept);
    }
    // 13. The deferred announcement names the first unit it may.
    if (r.log_deferred)
        for (const auto& u : r.reached)
            if (u && !(row_byte(u->row, 70) & 0x02)) {
                btText::message_t text = btText::expand(0x9c);
                put_unit_self(text, actor);
                r.add_log(text.text);
                break;
            }
    // 14. The player's "acted" flag.
    r.has_reached = !r.reached.empty();
    if (r.is_player)
        actor.get_pc()->pc_flag = r.has_reached;

    if (r.has_reached || r.forced_run)
        r.compute(effect_rows(r.use_row));
    return r.close();
}

} // namespace quillon::battle::logic
