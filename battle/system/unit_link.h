// The battle's answers to its presentation over its own units: a unit's stand, its temporary placement while
// an actor enters, its actor command, its look and the player's row. The battle installs it while it lives.
#pragma once

#include "battle/interface/battle_link.h"

namespace quillon::battle {

class system_t;
namespace unit {
class unit_t;
}

// A battle unit reaches the presentation as a `std::shared_ptr<void>` made from a `std::shared_ptr` of a unit
// of the battle's unit map; the link finds it there again by address, so any other object answers as no
// unit.
class unit_link_t : public Interface::battle_link_t {
  public:
    explicit unit_link_t(system_t& battle) : battle(battle) {}

    std::optional<Interface::battle_unit_look_t> find_unit(int32_t unit) override;
    int32_t player_master_id() override;
    std::vector<stratum::grid_point> skill_range_cells(int32_t skill, const stratum::grid_rect& origin,
                                                       int32_t direction) override;
    Interface::unit_stand_t unit_stand(const std::shared_ptr<void>& unit) override;
    void run_placed(const std::shared_ptr<void>& unit, stratum::grid_point cell, int32_t facing,
                    const std::function<void()>& entry) override;
    driver::node_ptr enter_unit_actor(const Interface::interface_t& iface, const driver::node_ptr& node,
                                      const std::shared_ptr<void>& unit) override;

    // The unit of the battle's map behind a presentation handle, or null.
    unit::unit_t* unit_of(const std::shared_ptr<void>& unit) const;

    system_t& battle;
};

// Installs a link over the battle's units (the battle's constructor calls it).
void install_unit_link(system_t& battle);
// Lets the battle's link go when it is the installed one (the battle's destructor calls it).
void remove_unit_link(const system_t& battle);

} // namespace quillon::battle
