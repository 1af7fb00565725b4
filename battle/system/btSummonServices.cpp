// What the summons ask of the battle beyond making an enemy, answered by the battle system.
#include "battle/logic/actions/summon_calls.h"
#include "battle/logic/btEnemySpawn.h"
#include "battle/logic/placement.h"
#include "battle/system/btSystem.h"

namespace quillon::battle {

void install_battle_summon_services() {
    logic::summon_services_t s;
    // Called members are random enemies of the floor's kinds, forced past the enemy cap, spawned from the
    // caller's corner outwards in its facing; the spread is the group's chance of strong ones.
    s.call_group = [](battle_state_t& state, const stratum::grid_rect& area, int32_t facing, int32_t count,
                      float spread) {
        return logic::spawn_enemies(state, area.low, facing, count, true, spread);
    };
    s.draw_floor_unit = [](battle_state_t& state) { return logic::races(state).pick(0); };
    s.free_cells = [](battle_state_t& state) {
        return logic::placement_area(state, 0, false, false, true, nullptr);
    };
    logic::set_summon_services(std::move(s));
}

} // namespace quillon::battle
