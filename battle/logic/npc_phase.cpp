// The non-player phase: the command, the reaction to it, the schedule of passes and rounds with the
// follow-up rounds, the end-of-phase updates and the turn end.
#include "battle/logic/npc_phase.h"

#include "battle/act/action_t.h"
#include "battle/act/state_orders.h"
#include "battle/unit/ai_t.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/npc_order.h"
#include "battle/logic/npc_step.h"
#include "battle/logic/phase_end.h"
#include "battle/logic/turn_boundaries.h"
#include "battle/logic/turn_start.h"
#include "battle/state/pending_reaction.h"
#include "battle/logic/targets.h"
#include "battle/state/btGlobals.h"
#include "battle/state/battle_state.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "qlib/log.h"
#include "qlib/HookRegistry.h"

#include <array>
#include <cstring>
#include <exception>

namespace quillon::battle::logic {

namespace {

// The test's answers in place of the phase's calls.
npc_phase_hooks_t g_fakes;

bool any_fake(const npc_phase_hooks_t& h) {
    return h.begin_player_turn || h.follow_up_moved_units || h.run_reaction || h.before_npc_action ||
           h.dispatch_npc_action || h.after_npc_action || h.valet_turn_start || h.enemy_turn_start ||
           h.tile_effects || h.valet_order_less || h.enemy_order_less || h.time_stopped || h.end_of_phase;
}
QUILLON_HOOK("battle", "npc_phase_hooks_for_testing", any_fake(g_fakes), g_fakes = npc_phase_hooks_t());

// A unit's data row byte test.
bool npc_phase_row_bit(const unit::unit_t& unit, size_t byte, uint8_t bit) {
    return unit.row && (unit.row[byte] & bit);
}
// Units that never take a turn.
bool never_acts(const unit::unit_t& unit) {
    return npc_phase_row_bit(unit, 70, 0x02);
}

logic::ai_t* npc_phase_record_of(unit::unit_t& unit) {
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
    return npc ? npc->get_ai().get() : nullptr;
}

bool& flag_of(unit::unit_t& unit, bool& (ai_t::*name)()) {
    if (ai_t* ai = npc_phase_record_of(unit))
        return (ai->*name)();
    // The player has no such record: its marks read clear and writes go nowhere.
    static bool scratch;
    scratch = false;
    return scratch;
}

bool npc_phase_is_valet(const unit::unit_t& unit) {
    return unit.unit_class() == unit::unit_class_t::valet;
}
bool npc_phase_is_enemy(const unit::unit_t& unit) {
    return unit.unit_class() == unit::unit_class_t::enemy;
}

struct npc_phase_entry_t {
    int32_t pass;
    int32_t round;
};

constexpr std::array<npc_phase_entry_t, 11> full_schedule{{
    {1, 0},
    {2, 0},
    {3, 0},
    {4, 1},
    {2, 1},
    {3, 1},
    {1, 2},
    {2, 2},
    {4, 3},
    {1, 3},
    {2, 3},
}};

// The skill id of an act action's copy of its effect row.
int32_t action_skill_id(const act::action_t& action) {
    int32_t id = 0;
    std::memcpy(&id, action.skill_row.data(), sizeof id);
    return id;
}

int32_t npc_phase_read_int(const uint8_t* row, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, row + offset, sizeof v);
    return v;
}

// The turn-start byte of the side of a round ("turn" elements 2 and 3).
uint32_t& turn_start_byte(battle_state_t& state, int32_t round) {
    return state.turn.element[round < 2 ? 2 : 3];
}

// Orders a collected list by the side's order; an insertion sort keeps a fixed result for any answer.
template <class Less> void order_units(std::vector<std::weak_ptr<unit::unit_t>>& units, Less&& less) {
    for (size_t i = 1; i < units.size(); ++i)
        for (size_t j = i; j > 0 && less(units[j], units[j - 1]); --j)
            std::swap(units[j], units[j - 1]);
}

// Orders the units of a round by their side's order, with one memo for the whole sort.
void order_round(npc_phase_t& phase, int32_t round, std::vector<std::weak_ptr<unit::unit_t>>& actors) {
    const auto& fake = round < 2 ? g_fakes.valet_order_less : g_fakes.enemy_order_less;
    if (fake) {
        order_units(actors, [&](const auto& a, const auto& b) { return fake(phase, a, b); });
        return;
    }
    order_memo_t memo;
    if (round < 2)
        order_units(actors, [&](const auto& a, const auto& b) { return valet_order_less(a, b, &memo); });
    else
        order_units(actors, [&](const auto& a, const auto& b) { return enemy_order_less(a, b, &memo); });
}

// The first reaction of the command's reactions that may run: a living reactor that is an enemy or answers
// with a skill of class 0x13, and a living target. The records passed over stay.
std::unique_ptr<pending_reaction_t> take_command_reaction(battle_state_t& state) {
    auto& queue = state.reactions;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        const pending_reaction_t& r = **it;
        auto reactor = r.reactor.lock();
        if (!reactor || !r.target.lock())
            continue;
        const bool class_13 = r.skill && (uint32_t(npc_phase_read_int(r.skill, 0)) >> 24) == 0x13;
        if (!npc_phase_is_enemy(*reactor) && !class_13)
            continue;
        std::unique_ptr<pending_reaction_t> taken = std::move(*it);
        queue.erase(it);
        return taken;
    }
    return nullptr;
}

void run_reaction(npc_phase_t& phase, const pending_reaction_t& reaction) {
    auto reactor = reaction.reactor.lock();
    auto target = reaction.target.lock();
    if (!reactor || !target)
        return;
    if (g_fakes.run_reaction)
        g_fakes.run_reaction(phase, reaction, *reactor, *target);
    else
        logic::run_reaction(phase.orders, reaction, *reactor, *target);
}

// Carries out the reactions queued meanwhile, the ones they queue included.
void drain_reactions(npc_phase_t& phase, int32_t round) {
    auto& queue = phase.battle.reactions;
    while (!queue.empty()) {
        std::unique_ptr<pending_reaction_t> r = std::move(queue.front());
        queue.pop_front();
        auto reactor = r ? r->reactor.lock() : nullptr;
        if (!reactor || !r->target.lock())
            continue;
        run_reaction(phase, *r);
        if (npc_phase_is_valet(*reactor) && round >= 2)
            boosted(*reactor) = false;
        if (npc_phase_is_enemy(*reactor) && round < 2) {
            boosted(*reactor) = false;
            phase.reaction_flag = true;
        }
    }
}

// The units arrived onto units that act at once when stepped on take their steps.
void drain_arrivals(npc_phase_t& phase) {
    battle_state_t& state = phase.battle;
    while (state.hi && !state.hi->empty()) {
        const int32_t id = state.hi->front();
        state.hi->pop_front();
        auto it = state.units.find(id);
        if (it == state.units.end() || !it->second)
            continue;
        std::shared_ptr<unit::unit_t> unit = it->second;
        if (dynamic_cast<unit::npc_unit_t*>(unit.get()) && npc_phase_row_bit(*unit, 69, 0x40))
            run_npc_step(phase, *unit, 0, 1, true, false);
    }
    state.hi.reset();
}

// Pass 4: the units of the side that act twice get their turn reset; false when none did.
bool prepare_follow_up(npc_phase_t& phase, int32_t round) {
    bool any = false;
    for (const auto& [id, unit] : phase.battle.units) {
        if (!unit || (round == 1 ? !npc_phase_is_valet(*unit) : !npc_phase_is_enemy(*unit)))
            continue;
        const int32_t n = extra_action_mode(*unit);
        if (n == 0 || boosted(*unit) || (n < 0 && acted_this_pass(*unit)))
            continue;
        ++action_serial();
        if (ai_t* ai = npc_phase_record_of(*unit)) {
            const bool moved = ai->moved_this_turn();
            ai->reset_turn_flags();
            ai->moved_this_turn() = moved;
        }
        phase.acted.erase(unit->id);
        any = true;
    }
    return any;
}

// The turn starts of the side whose round begins.
void side_turn_start(npc_phase_t& phase, npc_phase_entry_t entry, bool time_stopped) {
    uint32_t& byte = turn_start_byte(phase.battle, entry.round);
    if (!byte)
        return;
    byte = 0;
    const bool valets = entry.round < 2;
    const bool follow_up = entry.round == 1 || entry.round == 3;
    std::vector<std::shared_ptr<unit::unit_t>> group;
    phase.second_list.clear();
    for (const auto& [id, unit] : phase.battle.units) {
        if (!unit || (valets ? !npc_phase_is_valet(*unit) : !npc_phase_is_enemy(*unit)))
            continue;
        if ((!valets && never_acts(*unit)) || just_arrived(*unit))
            continue;
        if (follow_up && !follow_up_filter(phase, unit))
            continue;
        group.push_back(unit);
    }
    const bool full = !(entry.pass == 0 && entry.round == 0);
    for (const auto& unit : group) {
        if (valets) {
            if (g_fakes.valet_turn_start)
                g_fakes.valet_turn_start(phase, *unit, full);
            else
                process_valet_turn_start(*unit, phase.orders, nullptr, full);
        } else if (g_fakes.enemy_turn_start) {
            g_fakes.enemy_turn_start(phase, *unit);
        } else {
            process_enemy_turn_start(*unit, phase.orders, nullptr);
        }
    }
    std::vector<std::shared_ptr<unit::unit_t>> second = std::move(phase.second_list);
    phase.second_list.clear();
    for (const auto& unit : second) {
        const bool skipped = valets ? false : time_stopped;
        if (g_fakes.tile_effects)
            g_fakes.tile_effects(phase, *unit, skipped);
        else
            apply_follow_up_tile_effects(phase, *unit, skipped);
    }
}

// The units of the side that take their turns in this entry.
std::vector<std::weak_ptr<unit::unit_t>> collect_actors(npc_phase_t& phase, int32_t round, bool resume) {
    std::vector<std::weak_ptr<unit::unit_t>> out;
    const bool valets = round < 2;
    for (const auto& [id, unit] : phase.battle.units) {
        if (!unit || (valets ? !npc_phase_is_valet(*unit) : !npc_phase_is_enemy(*unit)) || never_acts(*unit))
            continue;
        const uint8_t friendly = unit->ally_flags();
        if (!(friendly & 0x01)) {
            if (resume && (acted_this_pass(*unit) || moved_this_pass(*unit)))
                continue;
            if (just_arrived(*unit) && unit->enemy_flags() != 0)
                continue;
        }
        if (!(friendly & 0x02) && unit->log_flag_kept() < 0)
            continue;
        if (phase.acted.count(unit->id))
            continue;
        out.push_back(unit);
    }
    return out;
}

// Whether the unit's kind-127 passives let it act once more after the phase's act action.
bool follows_on(npc_phase_t& phase, unit::unit_t& unit) {
    if (!phase.act_action || unit.life() < 1.0 || !unit.has_passive(127))
        return false;
    const act::action_t& action = *phase.act_action;
    return unit.any_passive_if(127, [&](const uint8_t* row) { return passes_follow_on(row, unit, action); });
}

// The turns of the collected units; stops at the first that added orders.
void take_turns(npc_phase_t& phase, npc_phase_entry_t entry,
                const std::vector<std::weak_ptr<unit::unit_t>>& actors) {
    for (const auto& weak : actors) {
        std::shared_ptr<unit::unit_t> unit = weak.lock();
        if (!unit)
            continue;
        npc_turn_result_t res = run_npc_turn(phase, *unit, entry.pass, true);
        if (res.code == 1 && follows_on(phase, *unit)) {
            if (run_npc_turn(phase, *unit, entry.pass, true).grew)
                break;
        } else if (res.code == 2 && unit->life() >= 1.0) {
            if (run_npc_turn(phase, *unit, 2, false).grew)
                break;
        }
        if (res.grew || phase.stop)
            break;
    }
}

// The units moved by the command: followed up, and when the player itself changed cell what lies there is
// picked up; a floor object still to be handled makes the turn an arrival.
void follow_up_command(npc_phase_t& phase) {
    if (!phase.tracker)
        return;
    const moved_units_t moved = collect_moved_units(*phase.tracker);
    if (moved.cells.empty())
        return;
    const int32_t f = g_fakes.follow_up_moved_units ? g_fakes.follow_up_moved_units(phase, moved, true)
                                                    : follow_up_moved_units(phase, moved, true);
    if (f == 1)
        if (auto player = phase.battle.player())
            phase.arrival = pick_up_floor_items(phase.orders, *player);
}

// The player's command, its follow-up and the reaction to it.
void run_command(npc_phase_t& phase, unit::unit_t& player, const command_t& command) {
    phase.battle.reactions.clear();
    phase.act_action.reset();
    // The command runs with the meddling record of treatment 3 held, so that hidden units count as its
    // targets.
    phase.held = meddling_any();
    phase.current_actor = shared_unit(player);
    const bool ok = command(phase.orders, phase.act_action, phase.flick);
    if (ok) {
        phase.someone_acted = true;
        phase.last_actor = phase.current_actor;
        if (phase.flick == 1)
            flick_weapon(phase.orders, player);
    }
    follow_up_command(phase);
    if (std::unique_ptr<pending_reaction_t> reaction = take_command_reaction(phase.battle)) {
        auto reactor = reaction->reactor.lock();
        run_reaction(phase, *reaction);
        if (reactor && npc_phase_is_enemy(*reactor))
            boosted(*reactor) = false;
        phase.reaction_flag = true;
    }
    phase.held.reset();
}

} // namespace

act::order_list_t begin_player_turn(battle_state_t& state) {
    return g_fakes.begin_player_turn ? g_fakes.begin_player_turn(state) : begin_player_turn_full(state);
}

npc_phase_hooks_t& npc_phase_hooks_for_testing() {
    return g_fakes;
}

void reset_npc_phase_hooks_for_testing() {
    g_fakes = npc_phase_hooks_t();
}

bool has_pending_request(const battle_state_t& state) {
    if (!state.player_controller.lock())
        return false;
    return !state.control.step_requests.empty() || !state.control.request_heap.empty();
}

// ---- the guard ----

turn_end_guard_t::turn_end_guard_t(battle_state_t& state, act::order_list_t& orders)
    : battle(&state), orders(&orders) {
    const size_t room = state.units.size() * 120 / 100;
    if (orders.capacity() < room)
        orders.reserve(room);
    clear_command_fields(state);
}

turn_end_guard_t::~turn_end_guard_t() {
    finish();
}

void turn_end_guard_t::finish() noexcept {
    if (done)
        return;
    done = true;
    try {
        std::array<uint32_t, 8>& e = battle->turn.element;
        if (count_step)
            ++e[5];
        if (count_turn) {
            ++e[6];
            ++e[1];
            clear_command_fields(*battle);
        }
        auto end = std::make_shared<act::turnend_t>(count_turn);
        end->unused = count_step ? 1 : 0;
        orders->push_back(std::move(end));
    } catch (const std::exception& e) {
        log_print_u8("battle: the turn end failed: %s\n", e.what());
    } catch (...) {
        log_print_u8("battle: the turn end failed\n");
    }
}

// ---- the pieces ----

int32_t extra_action_mode(const unit::unit_t& unit) {
    return unit.passive_28_27();
}

bool& acted_this_pass(unit::unit_t& unit) {
    return flag_of(unit, &ai_t::acted_this_pass);
}
bool& moved_this_pass(unit::unit_t& unit) {
    return flag_of(unit, &ai_t::moved_this_pass);
}
bool& moved_this_turn(unit::unit_t& unit) {
    return flag_of(unit, &ai_t::moved_this_turn);
}
bool& just_arrived(unit::unit_t& unit) {
    return flag_of(unit, &ai_t::just_arrived);
}
bool& boosted(unit::unit_t& unit) {
    return flag_of(unit, &ai_t::boosted);
}

std::shared_ptr<unit::unit_t> shared_unit(unit::unit_t& unit) {
    return std::static_pointer_cast<unit::unit_t>(unit.shared_object());
}

int32_t run_npc_step(npc_phase_t& phase, unit::unit_t& unit, int32_t mode, int32_t pass, bool may_act,
                     bool may_move) {
    phase.current_actor = shared_unit(unit);
    if (g_fakes.before_npc_action)
        g_fakes.before_npc_action(phase, unit);
    else
        prepare_npc_step(phase, unit);
    const bool valet_flag = phase.reaction_flag && (unit.ally_flags() & 0x02);
    int32_t r = 0;
    if (g_fakes.dispatch_npc_action) {
        r = g_fakes.dispatch_npc_action(phase, unit, mode, pass, may_act, may_move, valet_flag);
    } else {
        const npc_call_t call{phase.orders, phase.act_action, unit, mode, &phase.reference, pass, may_act,
                              may_move};
        r = dispatch_npc_action(call, valet_flag);
    }
    if (r != 0) {
        phase.reaction_flag = false;
        if (r > 0) {
            phase.last_actor = phase.current_actor;
            phase.someone_acted = true;
            acted_this_pass(unit) = true;
        } else {
            moved_this_pass(unit) = true;
            moved_this_turn(unit) = true;
        }
        if (ai_t* ai = npc_phase_record_of(unit))
            ai->attacker_mask = 0;
        phase.acted.insert(unit.id);
    }
    if (g_fakes.after_npc_action)
        g_fakes.after_npc_action(phase, unit, r);
    else
        finish_npc_step(phase, unit, r);
    return r;
}

npc_turn_result_t run_npc_turn(npc_phase_t& phase, unit::unit_t& unit, int32_t pass, bool may_act) {
    const bool follow_up = phase.round == 1 || phase.round == 3;
    const int32_t mode = follow_up ? 2 : extra_action_mode(unit) != 0 ? 1 : 0;
    npc_turn_result_t out;
    out.code = run_npc_step(phase, unit, mode, pass, may_act, true);
    out.grew = phase.orders.size() > phase.before;
    return out;
}

bool follow_up_filter(npc_phase_t& phase, const std::shared_ptr<unit::unit_t>& unit) {
    const int32_t n = extra_action_mode(*unit);
    if (n > 0)
        return true;
    if (n < 0)
        phase.second_list.push_back(unit);
    return false;
}

bool passes_follow_on(const uint8_t* passive_row, const unit::unit_t& unit, const act::action_t& action) {
    if (!passive_row)
        return false;
    const uint32_t mask = uint32_t(npc_phase_read_int(passive_row, 20));
    const bool own_side = unit.ally_flags() != 0;
    bool side_match = false;
    for (uint32_t bit : {0x02u, 0x01u, 0x04u}) {
        if (!(mask & bit))
            continue;
        for (const auto& subject : action.subjects) {
            const bool subject_side = uint8_t(subject.group) != 0;
            if ((bit == 0x02 && subject_side != own_side) || (bit == 0x01 && subject_side == own_side) ||
                (bit == 0x04 && subject.id == unit.id)) {
                side_match = true;
                break;
            }
        }
        if (side_match)
            break;
    }
    if (!side_match)
        return false;
    const int32_t skill = action_skill_id(action);
    for (size_t offset : {24, 28, 32})
        if (npc_phase_read_int(passive_row, offset) == skill)
            return true;
    return false;
}

// ---- the phase ----

act::order_list_t run_npc_phase(unit::unit_t& unit, const command_t& command, bool skip_npcs, bool resume) {
    battle_state_t& state = *unit.state;
    npc_phase_t phase(state, unit);
    turn_end_guard_t guard(state, phase.orders);
    phase.tracker = std::make_shared<unit_cell_tracker_t>(state);

    if (command && !resume)
        run_command(phase, unit, command);
    phase.acted.insert(unit.id);
    if (resume)
        guard.count_step = false;

    if (phase.arrival)
        guard.count_turn = false;
    phase.skip_others = skip_npcs || phase.arrival;
    std::vector<npc_phase_entry_t> schedule;
    if (has_pending_request(state)) {
        phase.skip_others = true;
        guard.count_step = guard.count_turn = false;
    } else if (phase.skip_others) {
        schedule.push_back({0, 0});
    } else {
        schedule.assign(full_schedule.begin(), full_schedule.end());
    }
    const bool time_stopped =
        g_fakes.time_stopped ? g_fakes.time_stopped(phase) : state.condition_record.stw != nullptr;

    size_t i = 0;
    while (i < schedule.size()) {
        const npc_phase_entry_t entry = schedule[i];
        phase.round = entry.round;
        if (phase.reaction_flag && entry.round >= 2)
            phase.reaction_flag = false;
        if (state.hi)
            drain_arrivals(phase);
        if (data::last_result().code != -1)
            break;
        if (phase.stop) {
            phase.skip_others = true;
            guard.count_turn = false;
            break;
        }
        if (entry.pass == 4) {
            if (prepare_follow_up(phase, entry.round)) {
                turn_start_byte(state, entry.round) = 1;
                ++i;
                continue;
            }
            if (entry.round == 3)
                break;
            ++i;
            while (i < schedule.size() && schedule[i].round == 1)
                ++i;
            continue;
        }
        side_turn_start(phase, entry, time_stopped);
        std::vector<std::weak_ptr<unit::unit_t>> actors = collect_actors(phase, entry.round, resume);
        if (actors.empty()) {
            ++i;
            continue;
        }
        if (actors.size() >= 2)
            order_round(phase, entry.round, actors);
        phase.before = phase.orders.size();
        const size_t acted_before = phase.acted.size();
        state.reactions.clear();
        take_turns(phase, entry, actors);
        drain_reactions(phase, entry.round);
        if (phase.stop) {
            phase.skip_others = true;
            guard.count_turn = false;
            break;
        }
        if (!state.hi && phase.orders.size() <= phase.before && phase.acted.size() <= acted_before)
            ++i;
    }

    const bool full = !phase.skip_others && !time_stopped;
    if (g_fakes.end_of_phase)
        g_fakes.end_of_phase(phase, full);
    else
        run_end_of_phase(phase, full);
    guard.finish();
    return std::move(phase.orders);
}

} // namespace quillon::battle::logic
