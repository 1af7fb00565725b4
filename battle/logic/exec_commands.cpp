#include "battle/logic/exec_commands.h"

#include "battle/act/action_t.h"
#include "battle/btGlobals.h"
#include "battle/btSystem.h"
#include "battle/logic/controllers.h"
#include "battle/logic/defeat_presenters.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/player_commands.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/StatusRecords.h"
#include "qlib/qdlFLD.h"

namespace quillon::battle::logic {

namespace {

moved_follow_up_t& moved_follow_up() {
    static moved_follow_up_t follow_up;
    return follow_up;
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

void reset_command_state(system_t* battle) {
    data::dung2_t& record = data::dung2();
    ++record.count_a;
    ++record.count_b;
    record.flag = false;
    record.entries.clear();
    (void)battle;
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
    const stratum::grid_point cell = unit.area.low;
    // Which units the command moves (the unit map's cells now). Taking the cells empties the list of units
    // moved meanwhile, so it is taken only when someone follows the moves up here.
    std::optional<unit_cell_tracker_t> tracker;
    if (unit.system && moved_follow_up())
        tracker.emplace(*unit.system);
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
            if (const moved_follow_up_t& follow_up = moved_follow_up())
                follow_up(orders, slot.get(), moved);
    }
    if (unit.area.low != cell)
        return -1;
    return result != 0 ? 1 : 0;
}

int32_t start_unit_command(command_orders_t& orders, unit::unit_t& unit, exec_request_t& request,
                           std::shared_ptr<void>* move_record, bool random_direction) {
    reset_command_state(unit.system);
    return run_unit_command(orders, unit, request, nullptr, move_record, random_direction);
}

int32_t run_record_command(command_orders_t& orders, unit::unit_t& unit, const uint8_t* record,
                           int32_t word_a, int32_t word_b, uint8_t flag) {
    exec_request_t request(record, 0, {}, false);
    request.engine_a = word_a;
    request.engine_b = word_b;
    request.npc_announce = flag != 0;
    reset_command_state(unit.system);
    return run_unit_command(orders, unit, request, nullptr, nullptr, false);
}

void set_moved_units_follow_up(moved_follow_up_t follow_up) {
    moved_follow_up() = std::move(follow_up);
}

void install_exec_engine() {
    set_doa_callback(defeat_or_alive);
    set_command_maker([](unit::unit_t& unit, exec_request_t& request, bool) {
        return make_command_closure(unit, request);
    });
}

void set_weapon_preparer(weapon_preparer_t preparer) {
    weapon_preparer() = std::move(preparer);
}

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
