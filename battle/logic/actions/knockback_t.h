// The knockback (effect kind 21): after a use's targets were computed, each struck unit flies back across the
// grid, passing the rest of its flight to a unit it runs into; units stopped by a wall or an immovable unit
// take collision damage. With the push simulation on its own and the non-player rule of kind 21.
#pragma once

#include "battle/logic/effect_action.h"
#include "battle/stratum/grid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quillon::Interface {
class gauge_change_t;
}

namespace quillon::battle::logic {

class knockback_t : public action_t, public has_global_after_compute_t {
  public:
    using action_t::action_t;
    void after_compute(fighters_t& fighters, int32_t stage) override;

  private:
    // Knocks one victim back; false when it could not be knocked.
    bool knock(act::subject_t& subject, unit::unit_t& victim, std::set<unit::unit_t*>& dead);
    // Collision damage to a unit: its life change goes into `change`, its fate into `record`.
    template <class R>
    void collide(unit::unit_t& u, std::shared_ptr<Interface::gauge_change_t>& change, R& record,
                 std::set<unit::unit_t*>& dead);
};

// What stopped a pushed unit: a wall (no unit) or the unit it ran into.
struct push_collision_t {
    std::shared_ptr<unit::unit_t> blocker;
    stratum::grid_point cell{}; // the cell it could not enter
};

// One push: the direction taken, the units that took part (by unit id), where each started and what stopped
// those that were stopped.
struct push_result_t {
    int32_t direction = -1;
    std::map<int32_t, std::shared_ptr<unit::unit_t>> moved;
    std::map<int32_t, stratum::grid_point> start;
    std::map<int32_t, push_collision_t> collisions;
};

// The push of `victim` by `pusher` as the effect row asks (byte 32: away from the pusher or along its facing;
// byte 36: the distance, at least 1). The units of `dead` stand with life 1 in the unit map while it runs and
// are put back as they were on every exit. The steps still to go are kept as counts per unit, so a huge
// distance costs no memory.
push_result_t simulate_push(unit::unit_t& pusher, unit::unit_t& victim, const uint8_t* effect,
                            const std::set<unit::unit_t*>& dead);

// A valet avoids a push that carries a unit out of the player's normal attack while the player cannot see
// well: 1 then, else 0.
int32_t test_knockback_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                           int32_t flag);
// Whether the player's normal attack still reaches a unit from where the player stands: the targeting rule
// (can_attack), unless a test installs another answer.
using attack_reach_test_t = std::function<bool(unit::unit_t& player, unit::unit_t& target)>;
void set_attack_reach_test_for_testing(attack_reach_test_t test);

} // namespace quillon::battle::logic
