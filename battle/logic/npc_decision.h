// The non-player decision makers: the dispatch of one unit's turn in the non-player phase, the enemy's
// decision (step back, use a skill, keep away, side step, approach, patrol, walk the corridors) and the
// valet's (make room, follow the leader's trail, use a skill, guard and keep distance, close in).
#pragma once

#include "battle/act/context_t.h"

#include <cstdint>
#include <memory>

namespace quillon::battle {
namespace act {
class action_t;
}
namespace unit {
class unit_t;
}
} // namespace quillon::battle

namespace quillon::battle::logic {

// How far a non-player unit notices others: a margin in cells, and whether it is blind (it notices nothing
// beyond the margin and acts only where it faces).
struct perception_t {
    int32_t margin = 2;
    bool blind = false;
};
// (0, blind) with a passive of kind 29, else (the configured margin, default 2, not blind).
perception_t perception_of(const unit::unit_t& unit);
// Whether the unit notices the other (the same room for a seeing unit in a room, else the widened area).
bool perceives(const unit::unit_t& unit, const unit::unit_t& other);

// The inputs every decider call carries.
struct npc_call_t {
    act::order_list_t& orders;
    std::shared_ptr<act::action_t>& action;
    unit::unit_t& unit;
    int32_t mode = 0;
    unit::unit_t* reference = nullptr;
    int32_t pass = 0;
    bool may_act = true;
    bool may_move = true;
};

// One unit's decision: positive when it acted through the engine, -1 when it moved or held its place, 0 when
// nothing happened. The action serial grows by one; an enemy that did something lets go of the targets of its
// step evaluators.
int32_t dispatch_npc_action(const npc_call_t& call, bool valet_flag);
int32_t decide_enemy_action(const npc_call_t& call);
int32_t decide_valet_action(const npc_call_t& call, bool partner_flag);


} // namespace quillon::battle::logic
