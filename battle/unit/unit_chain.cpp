#include "battle/unit/unit_chain.h"

#include "battle/state/battle_state.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::battle::unit {

std::vector<std::shared_ptr<unit_t>> has_unit_chain_t::collect_chain_members(unit_t& unit) {
    std::vector<std::shared_ptr<unit_t>> members;
    battle_state_t* battle = unit.state;
    if (!battle)
        return members;
    std::shared_ptr<player_unit_t> player = battle->player();
    if (player && player->life() >= 1.0)
        members.push_back(player);
    walk_registry(battle->object_registry, [&](std::shared_ptr<object_t>& object) {
        auto member = std::dynamic_pointer_cast<unit_t>(object);
        if (member && member != player && member->life() >= 1.0)
            members.push_back(std::move(member));
        return false;
    });
    return members;
}

std::shared_ptr<unit_t> has_unit_chain_t::member_after(unit_t& unit) {
    const std::vector<std::shared_ptr<unit_t>> members = collect_chain_members(unit);
    auto at = std::find_if(members.begin(), members.end(),
                           [&unit](const std::shared_ptr<unit_t>& m) { return m.get() == &unit; });
    if (at == members.end() || at + 1 == members.end())
        return nullptr;
    return *(at + 1);
}

chain_run_t has_unit_chain_t::chain_run(unit_t& unit) {
    chain_run_t run;
    std::vector<std::shared_ptr<unit_t>> members = collect_chain_members(unit);
    auto at = std::find_if(members.begin(), members.end(),
                           [&unit](const std::shared_ptr<unit_t>& m) { return m.get() == &unit; });
    if (at == members.end())
        return run;
    auto near = [](const unit_t& a, const unit_t& b) {
        return std::abs(int64_t(a.area.low.x) - b.area.low.x) <= 1 &&
               std::abs(int64_t(a.area.low.y) - b.area.low.y) <= 1;
    };
    auto first = at;
    while (first != members.begin() && near(**(first - 1), **first))
        --first;
    auto last = at + 1;
    while (last != members.end() && near(**(last - 1), **last))
        ++last;
    run.members.assign(first, last);
    run.index = int32_t(at - first);
    return run;
}

} // namespace quillon::battle::unit
