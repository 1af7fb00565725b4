#include "battle/logic/dp_gauge.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/logic/order_makers.h"
#include "battle/interface/deviltry_sets.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <cmath>

namespace quillon::battle::logic {

namespace {

constexpr btText::text_id text_opened = 140;

// The rate of the first threshold above d, or of the highest one.
float gain_rate(const info::deviltry_set_t& set, double d) {
    if (set.cost_rates.empty())
        return 0.0f;
    auto it = set.cost_rates.upper_bound(int32_t(std::trunc(d)));
    if (it == set.cost_rates.end())
        --it;
    return it->second;
}

struct deviltry_skill_t {
    int32_t id = 0;
    int32_t cost = 0;
};

// The deviltry skills the set knows whose threshold the DP (capped at the maximum) does not reach yet.
std::vector<deviltry_skill_t> closed_skills(const info::deviltry_set_t& set, double dp) {
    std::vector<deviltry_skill_t> closed;
    for (info::deviltryinf_t row : info::deviltry_table()) {
        if (row.threshold() > 99)
            continue;
        const std::optional<info::skillinf_t> skill = info::skill_row(row.id());
        if (!skill || !set.cost_rates.count(skill->cost()))
            continue;
        if (skill->cost() > std::min(dp, double(set.max_cost)))
            closed.push_back({row.id(), skill->cost()});
    }
    return closed;
}

float store_dp(unit::player_unit_t& player, double value, float maximum) {
    player.set_dp(float(value));
    return std::clamp(player.stored_dp(), 0.0f, maximum);
}

btText::message_t opened_line(int32_t skill_id) {
    btText::message_t line = btText::expand(text_opened);
    line.put_skill(skill_id);
    return line;
}

text_t dp_gauge_wide(const std::u16string& text) {
    return text_t(text.c_str(), int32_t(text.size()));
}

} // namespace

dp_result_t add_dp(unit::player_unit_t& player, int32_t amount) {
    const info::deviltry_set_t& set = deviltry_sets().up_to_99();
    const float maximum = float(set.max_cost);
    const double d = player.stored_dp();
    const double n = std::min(std::max(d, 0.0) + double(amount) * double(gain_rate(set, d)), double(maximum));
    dp_result_t result;
    if (n == d)
        return result;
    const std::vector<deviltry_skill_t> closed = closed_skills(set, d);
    const float now = store_dp(player, n, maximum);
    for (const deviltry_skill_t& skill : closed)
        if (skill.cost <= std::min(double(now), double(maximum)))
            result.opened.push_back(skill.id);
    result.dp = int32_t(now);
    result.changed = true;
    return result;
}

std::pair<std::vector<std::shared_ptr<unit::npc_unit_t>>, bool> decay_dp(battle_state_t& state) {
    if (!reference_unit_exists(state))
        return {{}, false};
    const btConfig::entry_t* entry = btConfig::at(70);
    const float loss = entry ? entry->as_float(1.0f) : 1.0f;
    const float maximum = float(deviltry_sets().up_to_99().max_cost);
    const float dp = data::status().get().carried;
    const float n = std::min(std::max(dp - loss, 0.0f), maximum);
    float now = dp;
    if (n != dp) {
        data::status().edit().carried = n;
        now = std::clamp(data::status().get().carried, 0.0f, maximum);
    }
    if (now >= 1.0f)
        return {{}, true};
    return {reference_units(state), true};
}

void show_dp_gain(act::action_t& action, int32_t amount) {
    if (!action.state)
        return;
    battle_state_t& state = *action.state;
    std::shared_ptr<unit::player_unit_t> player = state.player();
    if (!player)
        return;
    const dp_result_t result = add_dp(*player, amount);
    if (!result.changed)
        return;
    auto gauge = std::make_unique<act::show_dp_t>();
    gauge->dp = std::max(result.dp, 0);
    action.suborders.push_back(std::move(gauge));
    for (int32_t skill : result.opened)
        push_show_log8(action, dp_gauge_wide(opened_line(skill).text));
    flash_units_in_action(state, action);
}

void change_dp_gain(order_list_t& orders, unit::player_unit_t& player, int32_t amount,
                    const subject_slot_t& subject) {
    (void)subject;
    const dp_result_t result = add_dp(player, amount);
    if (!result.changed)
        return;
    make_change_dp(player, nullptr, result.dp, orders);
    for (int32_t skill : result.opened)
        orders.push_back(make_free_log(dp_gauge_wide(opened_line(skill).text)));
    if (player.state)
        flash_units_as_orders(*player.state, orders);
}

void make_change_dp(const unit::unit_t& unit, const unit::unit_t* second, int32_t dp, order_list_t& orders) {
    auto order = std::make_shared<act::change_dp_t>();
    apply_subject_rule(*order, unit.id, second ? second->id : 0);
    order->dp = std::max(dp, 0);
    orders.push_back(std::move(order));
}

} // namespace quillon::battle::logic
