#include "battle/logic/floor_states.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/logic/logic_helpers.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/periodic_traps.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/Passives.h"

#include <algorithm>
#include <climits>

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_time_resumes = 241;
constexpr int32_t text_loss_ends = 197;
constexpr int32_t trap_kind = 4;

const char16_t* floor_states_side_colour(const unit::unit_t& unit) {
    return unit.ally_flags() != 0 ? btText::colour_friend : btText::colour_foe;
}

// The order joins the subject's chain when a subject is given; `standalone` makes it wait for the unit's
// running commands.
void floor_states_attach(act::toppable_t& order, subject_slot_t subject, bool standalone) {
    order.unit = subject ? subject->id : 0;
    order.chain = false;
    order.wait_actor = standalone;
}

void end_with_line(unit::unit_t& player, order_list_t& orders, subject_slot_t subject,
                   std::shared_ptr<act::toppable_t> order, int32_t text_id) {
    btText::message_t line = btText::expand(text_id);
    line.put_unit_coloured(player.current_row_id(), floor_states_side_colour(player));
    floor_states_attach(*order, subject, false);
    orders.push_back(std::move(order));
    orders.push_back(make_log_order(player, subject, text_t(line.text.c_str(), int32_t(line.text.size()))));
}

// Whether the floor is dark and no unit keeps it so: the darkness is then released.
bool darkness_ends(battle_state_t& state) {
    if (!state.condition_record.dkfh || any_unit_has_passive_131(state, false))
        return false;
    state.condition_record.dkfh.reset();
    return true;
}

} // namespace

void tick_stopped_time(unit::unit_t& player, order_list_t& orders, subject_slot_t subject) {
    if (!player.state)
        return;
    std::unique_ptr<condition_record_t::stop_world_t>& stopped = player.state->condition_record.stw;
    if (!stopped || --stopped->value > 0)
        return;
    stopped.reset();
    end_with_line(player, orders, subject, std::make_shared<act::restore_the_world_t>(), text_time_resumes);
}

void tick_loss(unit::unit_t& player, order_list_t& orders, subject_slot_t subject) {
    if (!player.state)
        return;
    std::unique_ptr<int32_t>& loss = player.state->condition_record.loss;
    if (!loss || --*loss > 0)
        return;
    loss.reset();
    end_with_line(player, orders, subject, std::make_shared<act::show_loss_t>(), text_loss_ends);
}

void show_dark(battle_state_t& state, order_list_t& orders, subject_slot_t subject, bool standalone) {
    if (!darkness_ends(state))
        return;
    auto order = std::make_shared<act::show_dark_t>();
    order->level = 0.0f;
    order->key = 1;
    floor_states_attach(*order, subject, standalone);
    orders.push_back(std::move(order));
}

void show_dark_suborder(battle_state_t& state, act::action_t& action) {
    if (!darkness_ends(state))
        return;
    auto suborder = std::make_unique<act::show_dark_so>();
    suborder->level = 0.0f;
    suborder->key = 1;
    action.suborders.push_back(std::move(suborder));
}

void spawn_periodic_traps(unit::unit_t& player, order_list_t& orders, subject_slot_t subject) {
    if (!player.state)
        return;
    battle_state_t& system = *player.state;
    const int32_t next = passive_14_counter();
    if (!player.has_passive(14)) {
        if (next != 0)
            set_passive_14_counter(0);
        return;
    }
    const int32_t turn = int32_t(system.turn_number());
    if (next > turn)
        return;

    int32_t count = 0;
    for (const lowers_t::entry_t& entry : system.lowers.entries)
        if (entry.second && entry.second->origin_row &&
            info::unitinf_t(entry.second->origin_row).type() == trap_kind)
            ++count;
    int32_t n = 0;
    int32_t interval_min = INT32_MAX;
    player.any_passive_if(14, [&](const uint8_t* row) {
        const info::passiveinf_t p(row);
        const int32_t interval = p.i32(16), per_time = p.i32(20), maximum = p.i32(24);
        const int32_t room = maximum - count;
        const int32_t add = room < per_time ? room : per_time;
        if (add > 0) {
            count += add;
            n += add;
        }
        interval_min = std::min(interval_min, interval);
        return false;
    });
    if (interval_min == INT32_MAX)
        interval_min = 1;

    if (n > 0 && next != 0) {
        auto placed = std::make_shared<std::vector<std::shared_ptr<unit::lower_t>>>();
        place_periodic_traps(system, n, true, *placed);
        if (subject) {
            orders.push_back(make_discard(*subject, placed));
        } else {
            auto discard = std::make_shared<act::discard_t>();
            discard->objects.push_back(placed);
            floor_states_attach(*discard, nullptr, false);
            orders.push_back(std::move(discard));
        }
    }
    const int64_t scheduled = int64_t(turn) + std::max(1, interval_min);
    set_passive_14_counter(int32_t(std::clamp<int64_t>(scheduled, 1, INT32_MAX)));
}

} // namespace quillon::battle::logic
