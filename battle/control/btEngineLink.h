// The battle controller's link to the execution engine: the player's walk step, stand, normal attack and
// execution request, each followed by the non-player phase, and a non-player turn alone. Until the engine
// installs itself the least rules answer (see engine_link_t).
#pragma once

#include "battle/act/context_t.h"

#include <cstdint>

namespace quillon::battle {

class system_t;
namespace unit {
class unit_t;
}
namespace logic {
class exec_request_t;
}

// Every entry fills `orders` with the player's action and the answering non-player phase. The least rules:
// a walk turns the unit and takes the step when it may, a stand keeps it in place (turned when asked), a
// normal attack plays the unit's attack toward its facing and carries the attack's effect rows out on the
// unit in front, a request runs the player's command entry; each runs as the player's command of the
// non-player phase, which answers the rest of the turn.
class engine_link_t {
  public:
    virtual ~engine_link_t() = default;
    // Clears the battle's per-run marks before a run.
    virtual void reset_run_marks(system_t& battle);
    virtual void walk(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, int32_t direction,
                      uint8_t flag);
    virtual void stand(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, int32_t direction,
                       uint8_t still_flag, uint8_t flag);
    virtual void normal_attack(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                               uint8_t attack_flag);
    virtual void request(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, uint8_t flag,
                         logic::exec_request_t& request);
    // The non-player phase alone (the player loses its turn, or it was handed over).
    virtual void npc_turn(system_t& battle, act::order_list_t& orders, unit::unit_t& unit, uint8_t flag);
    // The skill of a trap the player stands on (the floor object's id and row); `fire` is clear when the trap
    // did not go off. A negative answer drops the rest of the floor objects under the player. The least
    // rules run the skill as the player's use marked with the trap when it goes off, and answer -1 once the
    // player has fallen or left the trap's cell or the battle is decided.
    virtual int32_t floor_skill(system_t& battle, act::order_list_t& orders, unit::unit_t& player,
                                int32_t object_id, const uint8_t* object_row, const uint8_t* skill_row,
                                bool fire);
};

// The installed link, or the one with the least rules.
engine_link_t& engine_link();
// Installs a link (not owned); null restores the least rules.
void set_engine_link(engine_link_t* link);

} // namespace quillon::battle
