// The player unit of a battle: the cached lookup, its creation (life carried over, stage entrance, entrance
// line, retirement of an earlier player, gauges) and the script's set-up with the party's valets.
#include "battle/logic/btPlayerSetup.h"

#include "battle/interface/actor/actor_t.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/move_scope.h"
#include "battle/state/battle_state.h"
#include "battle/stratum/floor_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"
#include "battle/unit/valet_unit_t.h"
#include "data/ConditionMaps.h"
#include "data/GameState.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/SystemTimer.h"
#include "qlib/qdlDiagnostics.h"
#include "scene/driver.h"

#include <algorithm>
#include <cfloat>
#include <set>

namespace quillon::battle::logic {

namespace {

constexpr const char* kPlayerSetupSource = "battle/btPlayerSetup";

// The last player row that spoke its entrance line and when (program-wide: it outlives battles).
struct entrance_line_t {
    int32_t row_id = 0;
    double time = 0.0;
};
entrance_line_t& last_entrance_line() {
    static entrance_line_t last;
    return last;
}

} // namespace

std::shared_ptr<unit::player_unit_t> find_player(battle_state_t& state) {
    if (std::shared_ptr<unit::player_unit_t> cached = state.cached_player.lock())
        return cached;
    std::shared_ptr<unit::player_unit_t> found;
    for (const auto& [id, u] : state.units)
        if (u && (u->type & 0x01)) {
            found = std::dynamic_pointer_cast<unit::player_unit_t>(u);
            break;
        }
    state.cached_player = found;
    return found;
}

int32_t player_id(battle_state_t& state) {
    std::shared_ptr<unit::player_unit_t> p = find_player(state);
    return p ? p->id : 0;
}

made_unit_t create_player(battle_state_t& state, int32_t row_id, stratum::grid_point position, int32_t facing,
                          int32_t mode) {
    const std::optional<info::unitinf_t> row = info::unit_row(row_id);
    if (!row)
        return {};
    std::shared_ptr<unit::player_unit_t> old = find_player(state);
    const double old_life = old ? old->life_clamped() : DBL_MAX;

    const Xorshift::xorshift_t<128>& seeds = state.seeds;
    unit::unit_init_t init =
        unit::make_unit_init(&state, *state.shared_counter, row->data(), position, facing,
                             {seeds.x, seeds.y, seeds.z, seeds.w}, 0x01, old.get());
    std::shared_ptr<unit::player_unit_t> made = std::make_shared<unit::player_unit_t>(init);
    const double life = std::max(1.0, std::min(made->life_clamped(), old_life));
    data::status().edit().hp = life;

    state.cached_player = made;
    state.insert_unit(made);

    const Interface::interface_t& p = *state.presentation;
    driver::node_ptr command = state.makers().show_unit_actor(*made);
    const bool entrance = mode == 0 || mode == 1;
    std::shared_ptr<int32_t> hold;
    driver::node_ptr hold_wait;
    if (entrance) {
        hold = std::make_shared<int32_t>(1);
        hold_wait = p.driver2()->push(p.wait_watch(hold));
        command->push(p.hide(made->id, hold, true, false, 0, 0.0));
    }
    command->push(p.regard(made->id));

    // The hugs of the player it replaces carry over: the new player is held by the same holder, and holds
    // whom the old one held; their actors take the hugs up again.
    if (old) {
        if (made->hug && made->hug->held_id == old->id) {
            made->hug->held_id = made->id;
            made->hug->held = made;
        }
        if (made->hug && made->hug->holder.lock())
            command->push(p.begin_hug(made->id, made->hug->holder_id, true));
        else
            command->push(p.end_hug(made->id));
        for (const auto& [id, other] : state.units)
            if (other && other != made && other->hug && other->hug->holder_id == old->id) {
                other->hug->holder_id = made->id;
                other->hug->holder = made;
                made->hugging = other->hug;
                command->push(p.begin_hug(other->id, made->id, true));
            }
    }

    if ((mode == 0 || mode == 2) && (row->flags70() & 0x20)) {
        const double now = SystemTimer::now();
        entrance_line_t& last = last_entrance_line();
        const double gap = last.row_id == row_id ? 5.0 : 3.0;
        if (now > last.time + gap) {
            last = {row_id, now};
            command->push(p.speak(row_id, 1));
        }
    }

    // Any earlier player leaves: its actor goes (after a short swap toward the new one on an entrance).
    const stratum::float_point centre = stratum::cell_center(made->area);
    for (auto it = state.units.begin(); it != state.units.end();) {
        const std::shared_ptr<unit::unit_t>& other = it->second;
        if (!other || other == made || !(other->type & 0x01)) {
            ++it;
            continue;
        }
        const int32_t gone = other->id;
        if (hold) {
            hold_wait->push(p.wait_time(1.0 / 6.0))->push(p.erase_actor(gone));
            command->push(p.swap(gone, false, centre, hold, 1.0 / 6.0 + 0.05));
        } else {
            command->push(p.erase_actor(gone));
        }
        it = state.units.erase(it);
    }
    if (hold && old)
        command->push(p.swap(made->id, true, centre, hold, 1.0 / 6.0));

    data::set_ivalue(0, row_id);

    // The new player's markers once its actor stands (after the entrance hold is let go).
    driver::node_ptr markers_after = command;
    if (hold)
        markers_after = command->push(p.callback(std::shared_ptr<void>(std::move(hold))));
    markers_after->push(p.callback([weak = std::weak_ptr<unit::player_unit_t>(made)] {
        if (const std::shared_ptr<unit::player_unit_t> player = weak.lock())
            update_marker_orders(*player);
    }));
    return {made, command};
}

set_player_result_t set_player(battle_state_t& state, int32_t row_id, stratum::grid_point position,
                               int32_t facing, int32_t keep_life) {
    if (position.x == stratum::unset_coord || position.y == stratum::unset_coord) {
        const stratum::floor_t* floor = state.field_view && state.field_view->floor
                                            ? state.field_view->floor.get()
                                            : stratum::held_floor();
        if (!floor || floor->room_count <= 0) {
            data::report_error(kPlayerSetupSource, __LINE__,
                               u"the player has no place: the floor has no room");
            return {};
        }
        Xorshift::xorshift_t<64> preview = state.rng_locate;
        const uint32_t v = preview.next();
        const stratum::grid_rect room = floor->room_bounds(int32_t(v % uint32_t(floor->room_count)));
        if (position.x == stratum::unset_coord)
            position.x = room.low.x + (room.high.x - room.low.x) / 2;
        if (position.y == stratum::unset_coord)
            position.y = room.low.y + (room.high.y - room.low.y) / 2;
    }
    if (facing == -1)
        facing = 4;
    made_unit_t made = create_player(state, row_id, position, facing, 5);
    if (!made.unit)
        return {};
    set_player_result_t result;
    result.success = true;
    result.player_command = made.command;
    state.general.player_start_cell = stratum::cell_index(made.unit->area.low);

    // The party's valets: those with a record first, then the rest of the party, each once.
    std::vector<int32_t> order;
    std::set<int32_t> handled;
    const data::int_set_t& party = data::sections().avalet.get();
    for (const auto& [id, record] : data::dvalet())
        if (party.count(id) && handled.insert(id).second)
            order.push_back(id);
    for (int32_t id : party)
        if (handled.insert(id).second)
            order.push_back(id);
    const stratum::grid_point origin = made.unit->area.low;
    for (int32_t id : order) {
        valet_request_t request;
        const data::status_t& status = data::status().get();
        if (auto it = status.valet_states.find(id); it != status.valet_states.end())
            request.carried = const_cast<data::valet_state_t&>(it->second).get().extra;
        request.origin = &origin;
        request.keep_life = keep_life != 0;
        made_unit_t valet = state.makers().call_valet(id, request);
        if (valet.unit)
            result.valets[valet.unit] = valet.command;
    }

    if (state.first_placement) {
        state.first_placement = false;
        if (std::shared_ptr<unit::player_unit_t> player_unit = find_player(state))
            state.makers().show_player_start(*player_unit);
    }
    return result;
}

void refresh_after_set_player(battle_state_t& state, const set_player_result_t& result) {
    auto sink_of = [&state](const driver::node_ptr& command) {
        return command ? command : state.presentation->driver2()->join();
    };
    if (std::shared_ptr<unit::player_unit_t> p = find_player(state))
        refresh_unit_state(state, *p, sink_of(result.player_command), true);
    std::set<int32_t> present;
    unit::for_each_registered_unit(state.object_registry, [&](unit::unit_t& u) {
        driver::node_ptr command;
        for (const auto& [made, node] : result.valets)
            if (made.get() == &u)
                command = node;
        refresh_unit_state(state, u, sink_of(command), false);
        present.insert(u.row_id());
        return false;
    });
    data::status_t& status = data::status().edit();
    for (auto& [id, state] : status.valet_states)
        if (!present.count(id) && !state.get().conditions.empty())
            state.edit().conditions.clear();
}

void refresh_unit_state(battle_state_t& state, unit::unit_t& u, const driver::node_ptr& sink, bool extra) {
    bool marks_changed = false;
    bool appearance_changed = false;
    // The conditions that do not outlast a battle (and those whose rows are gone) leave; the unit takes its
    // own row again.
    if (!u.conditions().empty() && data::remove_unsourced_or_flagged(u.conditions_mutable()).changed) {
        marks_changed = true;
        appearance_changed = u.bind_data(u.origin_row, false, false, 0);
    }
    // Once asked for (game variable 22), the conditions that skill 0x01000055 gives are given again at the
    // strength of the unit's side.
    const std::vector<int32_t>& v = data::ivalues();
    if (extra && v.size() > 22 && v[22] > 0) {
        data::set_ivalue(22, -1);
        std::vector<int32_t> held;
        u.copy_conditions(held);
        std::sort(held.begin(), held.end());
        const int side = !(u.type & 0xFF00) ? 0 : (u.type & 0x200) ? 2 : 1;
        auto [first, last] = info::skill_table().equal_range(0x01000055);
        for (auto it = first; it != last; ++it) {
            const info::skillinf_t entry = *it;
            const int32_t condition = entry.parameter(0);
            if (entry.kind() != 4 || !std::binary_search(held.begin(), held.end(), condition))
                continue;
            if (std::optional<info::conditioninf_t> row = info::condition_row(condition)) {
                u.add_condition_passives(row->data(), entry.parameter(1 + side));
                marks_changed = true;
            }
        }
    }
    if (!sink)
        return;
    if (appearance_changed)
        sink->push(state.makers().appearance_command(u, 0));
    if (marks_changed)
        sink->push(state.makers().condition_marks_command(u, true));
}

std::vector<unit::action_entry_t> player_special_actions(battle_state_t& state, int32_t kind) {
    std::shared_ptr<unit::player_unit_t> p = find_player(state);
    if (!p || !p->unit::unit_t::can_act(kind) || !(p->row && (p->row[70] & 0x20)) || !p->can_act(kind))
        return {};
    return {{p->row_id(), 0, kind}};
}

} // namespace quillon::battle::logic
