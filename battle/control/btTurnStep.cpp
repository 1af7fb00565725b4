// The after-action step: once per frame after every player action it gathers the floor objects the player's
// path touched, lets them act on the player one per frame, hands the turn to the non-player phase or opens
// the player's next turn, and marks a save as pending.
#include "battle/control/btMain.h"
#include "battle/control/btRuns.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/npc_phase.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "scene/boost.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle {

namespace {

using found_t = std::pair<std::shared_ptr<unit::lower_t>, bool>;

// The distance of an object's cell from a point in single precision; an unset coordinate gives NaN.
float turn_step_distance_from(const unit::lower_t& object, stratum::float_point centre) {
    if (object.x == stratum::unset_coord || object.z == stratum::unset_coord)
        return std::nanf("");
    const float dx = float(object.x) - centre.x, dy = float(object.z) - centre.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

main_t::pending_lowers_t::pending_lowers_t(const std::vector<found_t>& found) {
    for (const auto& [object, stepped] : found)
        if (object)
            entries.push_back({object, stepped});
    std::stable_sort(entries.begin(), entries.end(), [](const entry_t& a, const entry_t& b) {
        const std::shared_ptr<unit::lower_t> x = a.object.lock(), y = b.object.lock();
        return x && y && x->row_kind() > y->row_kind();
    });
}

void main_t::advance_turn_step() {
    advance_action_serial();
    system->control.step_byte = 1;
    // The phase moved on while the step was idle (the others were handed the turn without an action of the
    // player): the hand-over runs, else the frame step would ask for a step that never comes.
    if (turn_step_state >= 4 && !pending_lowers && player_phase && *player_phase != current_phase(*system))
        turn_step_state = 2;
    const bool working = turn_step_state < 4;
    bool advance = working;
    const std::shared_ptr<unit::player_unit_t> player = system->player();

    switch (turn_step_state) {
    case 0: {
        if (!player) {
            trail.clear();
            break;
        }
        const stratum::grid_no cell = stratum::cell_index(player->area.low);
        if (cell != system->control.last_cell) {
            system->control.last_cell = cell;
            if (data::ivalue_at(40) != 0) {
                data::set_ivalue(40, 0);
            } else {
                const trail_t here{player->area, 1};
                std::erase_if(trail, [&](const trail_t& t) { return t.rect == player->area; });
                trail.push_back(here);
            }
        }
        if (trail.empty())
            break;
        std::vector<found_t> found;
        system->lowers.refresh_index();
        for (const trail_t& t : trail)
            for (const auto& object : system->lowers.collect_in_rect(t.rect))
                found.emplace_back(object, t.stepped != 0);
        trail.clear();
        if (found.empty())
            break;
        const stratum::float_point centre = stratum::cell_center(player->area);
        std::stable_sort(found.begin(), found.end(), [centre](const found_t& a, const found_t& b) {
            return turn_step_distance_from(*a.first, centre) > turn_step_distance_from(*b.first, centre);
        });
        found.erase(std::unique(found.begin(), found.end()), found.end());
        pending_lowers = std::make_shared<pending_lowers_t>(found);
        if (pending_lowers->entries.empty())
            pending_lowers.reset();
        break;
    }
    case 1: {
        if (!pending_lowers)
            break;
        if (!player)
            pending_lowers->entries.clear();
        while (pending_lowers && !pending_lowers->entries.empty()) {
            const pending_lowers_t::entry_t entry = pending_lowers->entries.front();
            pending_lowers->entries.erase(pending_lowers->entries.begin());
            const std::shared_ptr<unit::lower_t> object = entry.object.lock();
            if (!object)
                continue;
            const lower_row_t row(*object);
            if (row.flags & 0x08)
                continue;
            auto* trap = dynamic_cast<unit::ltrap_t*>(object.get());
            if (trap && system->control.trap_suppression != 0 && row.kind != 3)
                continue;
            log_context_t log(*system);
            log.lines.collect(*object);
            lower_outcome_t outcome;
            if (auto* item = dynamic_cast<unit::litem_t*>(object.get())) {
                if (entry.stepped && !core::is_boost_input_held())
                    outcome = pick_up_item(*this, *item, *player, log);
            } else if (trap && (entry.stepped || row.kind == 4 || row.kind == 5)) {
                outcome = handle_trap(*this, *trap, *player, log, !entry.stepped);
            }
            if (iface)
                log.lines.to_log_commands(*iface, log.serial, outcome.node);
            if (outcome.stop) {
                pending_lowers.reset();
                turn_step_state = 0;
            }
            return;
        }
        pending_lowers.reset();
        break;
    }
    case 2:
        start_player_turn();
        // A non-player turn started over: the step begins again from its first state.
        if (turn_step_state != 2) {
            advance = false;
            break;
        }
        if (pending_lowers)
            break;
        if (!(player_phase && *player_phase == current_phase(*system)) && !is_busy())
            break;
        turn_step_state = 3;
        [[fallthrough]];
    case 3:
        data::set_ivalue(40, 0);
        battle_globals().save_pending = true;
        turn_step_state = 4;
        advance = false;
        break;
    default:
        break;
    }
    if (advance && working)
        ++turn_step_state;
}

void main_t::start_player_turn() {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    const uint8_t flag = player ? uint8_t(player->pc_flag_kept()) : 0;
    const auto& e = system->turn.element;
    if (player && e[6] < e[5]) {
        run_npc_turn(*player, flag);
        return;
    }
    if (player_phase)
        *player_phase = current_phase(*system);
    const act::order_list_t start = logic::begin_player_turn(*system);
    if (!start.empty() && iface)
        act::play_orders(*iface, start);
    if (!player)
        return;
    const int32_t blocked = player->action_block_reason();
    if (blocked == 0)
        return;
    auto log_text = [&](int32_t id) {
        btText::message_t m = btText::expand(id);
        unit::unit_name_with_color(m, *player);
        if (iface && !m.text.empty())
            iface->driver2()->push(
                iface->log(logic::action_serial(), basic_string_t<char16_t>(m.text.c_str())));
    };
    if (blocked == 3 || blocked == 5)
        log_text(125);
    if (blocked == 4 || blocked == 5)
        log_text(124);
    run_npc_turn(*player, flag);
}

} // namespace quillon::battle
