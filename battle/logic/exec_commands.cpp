#include "battle/logic/exec_commands.h"

#include "battle/act/action_t.h"
#include "battle/unit/controllers.h"
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/defeat_presenters.h"
#include "battle/logic/defeat_records.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/npc_phase.h"
#include "battle/state/pending_reaction.h"
#include "battle/logic/player_commands.h"
#include "battle/logic/step_routines.h"
#include "battle/logic/targets.h"
#include "battle/logic/turn_boundaries.h"
#include "battle/logic/unit_division.h"
#include "battle/state/btGlobals.h"
#include "battle/state/battle_state.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/MasterRows.h"
#include "data/StatusRecords.h"
#include "qlib/qdlFLD.h"
#include "qlib/HookRegistry.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::battle::logic {

namespace {

moved_follow_up_t& testing_follow_up() {
    static moved_follow_up_t follow_up;
    return follow_up;
}

// The units a command moved take in their new cells, through the use's act action when the engine made one;
// the battle is that of the first moved unit still in one.
void follow_up_command_moves(command_orders_t& orders, act::action_t* action, const moved_units_t& moved) {
    if (const moved_follow_up_t& follow_up = testing_follow_up()) {
        follow_up(orders, action, moved);
        return;
    }
    for (const auto& [unit, cell] : moved.cells) {
        if (!unit || !unit->state)
            continue;
        follow_up_moved_units(orders, action, *unit->state, moved, true);
        return;
    }
}

weapon_preparer_t& weapon_preparer() {
    static weapon_preparer_t preparer;
    return preparer;
}

// One engine run as the command runs make it: forced, with empty direct-target and warp slots.
int32_t run_once(command_orders_t& orders, std::shared_ptr<act::action_t>& slot, unit::unit_t& unit,
                 bool random_direction, exec_request_t& request, const strike_roll_t* roll,
                 FLICK_WEAPON* flick, uint8_t flags, std::shared_ptr<void>* move_record) {
    std::shared_ptr<unit::unit_t> direct;
    std::shared_ptr<unit::warping_t> warp;
    return execute_action(orders, slot, unit, random_direction, request, roll, 1, 0, flick, &flags,
                          move_record, &direct, &warp, 0, 0, nullptr);
}

// The player's controller takes the current record and skill id and clears its flag.
void note_current_use(unit::unit_t& unit, const exec_request_t& request) {
    if (!(unit.ally_flags() & 0x01))
        return;
    const std::shared_ptr<pc_t> pc = unit.get_pc();
    pc->current_record = request.record;
    pc->pc_word_c = request.record ? uint32_t(exec_request_t::record_id(request.record)) : 0x10000080u;
    pc->pc_flag = false;
}

// The deciding record of a request asks for a chained use.
bool is_chained(const exec_request_t& request) {
    const uint8_t* record = request.item_record ? request.item_record : request.record;
    return record && (record[82] & 0x80);
}

// The two runs of a chained use; the second only while the unit lives and the battle goes on. Answers the
// first run's result (0 stops), and the second's in `second`.
int32_t run_twice(command_orders_t& orders, std::shared_ptr<act::action_t>& slot, unit::unit_t& unit,
                  bool random_direction, exec_request_t& request, const strike_roll_t* roll,
                  std::shared_ptr<void>* move_record, int32_t& second) {
    second = 0;
    const size_t n = orders.size();
    const int32_t first = run_once(orders, slot, unit, random_direction, request, roll, nullptr,
                                   run_first | run_chained, move_record);
    if (first == 0)
        return 0;
    const bool marked = mark_double_strike_motion(orders, unit, n, true);
    if (unit.life() >= 1.0 && data::last_result().code == -1) {
        strike_roll_t again = roll_strike(unit, &request);
        again.random_direction = 0;
        const size_t m = orders.size();
        second = run_once(orders, slot, unit, random_direction, request, &again, nullptr,
                          run_last | run_chained, move_record);
        if (marked)
            mark_double_strike_motion(orders, unit, m, false);
    }
    return first;
}

} // namespace

void clear_command_fields(battle_state_t& state) {
    const std::shared_ptr<unit::player_unit_t> player = state.player();
    if (!player)
        return;
    const std::shared_ptr<pc_t> pc = player->get_pc();
    pc->current_record = nullptr;
    pc->pc_word_c = 0;
    pc->pc_flag = false;
}

void reset_command_state(battle_state_t* state) {
    data::dung2_t& record = data::dung2();
    ++record.count_a;
    ++record.count_b;
    record.flag = false;
    record.entries.clear();
    if (state)
        if (const std::shared_ptr<unit::player_unit_t> player = state->player())
            player->command_places.clear();
}

command_closure_t make_command_closure(unit::unit_t& unit, exec_request_t& request) {
    if (!request.record && !request.item_record)
        return [](command_orders_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) { return false; };
    if (!is_chained(request))
        return [&unit, &request](command_orders_t& orders, std::shared_ptr<act::action_t>& slot,
                                 FLICK_WEAPON& flick) {
            note_current_use(unit, request);
            return run_once(orders, slot, unit, false, request, nullptr, &flick, run_first | run_last,
                            nullptr) != 0;
        };
    return [&unit, &request](command_orders_t& orders, std::shared_ptr<act::action_t>& slot, FLICK_WEAPON&) {
        note_current_use(unit, request);
        int32_t second = 0;
        return run_twice(orders, slot, unit, false, request, nullptr, nullptr, second) != 0;
    };
}

int32_t run_unit_command(command_orders_t& orders, unit::unit_t& unit, exec_request_t& request,
                         const strike_roll_t* strike_roll, std::shared_ptr<void>* move_record,
                         bool random_direction) {
    ++action_serial();
    request.command_run = 1;
    // The player's use holds the meddling record of treatment 3 for the whole run, so that hidden units
    // count as targets of it.
    std::shared_ptr<meddling_t> meddling;
    if ((unit.ally_flags() & 0x01) && request.record)
        meddling = meddling_any();
    const stratum::grid_point cell = unit.area.low;
    // Which units the command moves (the unit map's cells now). Taking the cells empties the list of units
    // moved meanwhile.
    std::optional<unit_cell_tracker_t> tracker;
    if (unit.state)
        tracker.emplace(*unit.state);
    std::shared_ptr<act::action_t> slot;
    int32_t result = 0;
    if (request.record && (request.record[82] & 0x80)) {
        int32_t second = 0;
        const int32_t first =
            run_twice(orders, slot, unit, random_direction, request, strike_roll, move_record, second);
        result = second != 0 ? second : first;
    } else {
        result = run_once(orders, slot, unit, random_direction, request, strike_roll, nullptr,
                          run_first | run_last, move_record);
    }
    if (tracker) {
        const moved_units_t moved = collect_moved_units(*tracker);
        if (!moved.cells.empty())
            follow_up_command_moves(orders, slot.get(), moved);
    }
    if (unit.area.low != cell)
        return -1;
    return result != 0 ? 1 : 0;
}

int32_t start_unit_command(command_orders_t& orders, unit::unit_t& unit, exec_request_t& request,
                           std::shared_ptr<void>* move_record, bool random_direction) {
    reset_command_state(unit.state);
    return run_unit_command(orders, unit, request, nullptr, move_record, random_direction);
}

int32_t run_record_command(command_orders_t& orders, unit::unit_t& unit, const uint8_t* record,
                           int32_t word_a, int32_t word_b, uint8_t flag) {
    exec_request_t request(record, 0, {}, false);
    request.engine_a = word_a;
    request.engine_b = word_b;
    request.npc_announce = flag != 0;
    reset_command_state(unit.state);
    return run_unit_command(orders, unit, request, nullptr, nullptr, false);
}

void set_moved_units_follow_up_for_testing(moved_follow_up_t follow_up) {
    testing_follow_up() = std::move(follow_up);
}
QUILLON_HOOK("battle", "set_moved_units_follow_up_for_testing", testing_follow_up(),
             testing_follow_up() = nullptr);

void run_reaction(command_orders_t& orders, const pending_reaction_t& reaction, unit::unit_t& reactor,
                  unit::unit_t& target) {
    // A unit answering a call for help walks to the cell it drew, one step at a time while it gets nearer.
    if (reaction.move_cell >= 0) {
        const stratum::grid_point cell = stratum::cell_point(reaction.move_cell);
        auto gap = [&] {
            return std::max(std::abs(reactor.area.low.x - cell.x), std::abs(reactor.area.low.y - cell.y));
        };
        for (int32_t left = gap(); left > 0;) {
            if (!walk_toward_cell(orders, reactor, 0, true, 0, cell))
                break;
            const int32_t now = gap();
            if (now >= left)
                break;
            left = now;
        }
        return;
    }
    const uint8_t* skill = reaction.skill ? reaction.skill : reactor.normal_attack().skill_row;
    if (!skill)
        return;
    int32_t direction = reactor.dir;
    if (reaction.aimed) {
        const std::shared_ptr<unit::unit_t> aimed =
            std::static_pointer_cast<unit::unit_t>(target.weak_from_this().lock());
        const facing_choice_t choice = choose_facing_target(reactor, target, aimed, reaction.subject != 0);
        if (!choice.target)
            return;
        direction = choice.direction;
    }
    const bool turned = reactor.dir != direction;
    exec_request_t request(skill, 0, {}, true);
    if (reaction.aimed)
        request.aimed_unit = std::static_pointer_cast<unit::unit_t>(target.weak_from_this().lock());
    request.user_name_id = reaction.subject;
    request.announce_text = reaction.text;
    reactor.dir = direction;
    const std::shared_ptr<unit::player_unit_t> player = reactor.state ? reactor.state->player() : nullptr;
    if (player && player.get() == &reactor) {
        start_unit_command(orders, reactor, request, nullptr, turned);
        return;
    }
    const strike_roll_t roll = roll_strike(reactor, &request);
    run_unit_command(orders, reactor, request, &roll, nullptr, turned);
}

int32_t run_floor_skill(command_orders_t& orders, unit::unit_t& player, int32_t object_id,
                        const uint8_t* object_row, const uint8_t* skill_row, bool fire) {
    if (!fire || !skill_row)
        return 0;
    const stratum::grid_point cell = player.area.low;
    exec_request_t request(skill_row, 0, {}, false);
    request.trap_row = object_row;
    request.trap_object = object_id;
    std::shared_ptr<act::action_t> slot;
    const int32_t result =
        run_once(orders, slot, player, false, request, nullptr, nullptr, run_first | run_last, nullptr);
    if (player.life() < 1.0 || data::last_result().code != -1 || player.area.low != cell)
        return -1;
    return result;
}

void set_weapon_preparer(weapon_preparer_t preparer) {
    weapon_preparer() = std::move(preparer);
}
QUILLON_HOOK("battle", "set_weapon_preparer", weapon_preparer(), weapon_preparer() = nullptr);

bool flick_weapon(command_orders_t& orders, unit::unit_t& unit) {
    // The unit turns round for the weapon's use and back on every way out.
    struct turn_back_t {
        unit::unit_t& unit;
        int32_t dir;
        ~turn_back_t() { unit.dir = dir; }
    } turn_back{unit, unit.dir};
    unit.dir = ((unit.dir + 4) % 8 + 8) % 8;
    ++action_serial();
    const weapon_preparer_t& prepare = weapon_preparer();
    const std::optional<weapon_use_t> use = prepare ? prepare(unit) : std::nullopt;
    if (!use || !use->unit)
        return false;
    exec_request_t request = exec_request_t::for_item(use->holder, use->record, use->item_record, nullptr);
    std::shared_ptr<act::action_t> slot;
    return run_once(orders, slot, *use->unit, false, request, nullptr, nullptr, run_first | run_last,
                    nullptr) != 0;
}

} // namespace quillon::battle::logic
