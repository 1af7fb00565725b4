// The long floor with reinforcements: the battle process's own battle on a generated one-room floor whose
// floor row (a fixture row beside the demo's) brings a new enemy of the demo's kinds every few turns while
// few are alive, Mirelle and her two valets at its west end and the demo's enemies along it, played by the
// demo's own battle rules. The reinforcement replays and the whole-battle benchmark share it.
#pragma once

#include "tests/support/battle/BattleSimulation.h"

#include <array>
#include <cstdint>
#include <string>

namespace battletest {

// What the fixture floor row gives: turns between reinforcement checks, the range the population cap is drawn
// from, and the limit of enemies the floor takes at once.
struct reinforced_floor_t {
    int16_t interval = 5;
    int8_t cap_low = 2;
    int8_t cap_high = 4;
    int8_t enemy_limit = 8;
    uint8_t flags = 0; // the row's flag byte (0x20: the player's TP does not run down, so nobody starves)
    // The row's weights of the two kinds, hound and rat (whose bite poisons); the enemies at the start are
    // of the weighed kinds in turn.
    std::array<float, 2> weights{0.6f, 0.4f};
    std::array<int32_t, 2> size{28, 6}; // the room's cells (x, z)
    int32_t enemies = 3;                // the enemies standing on the floor at the start
};

class ReinforcedFloorSimulation : public BattleSimulation {
  protected:
    void TearDown() override;

    // The demo's own battle rules: its tables and ranges, the units deciding for themselves and the player's
    // skills and items run through the execution engine.
    void UseDemoBattle();
    // Serves a demo table with more rows of the test after its own (`rows`: JSON objects, comma-separated).
    void UseDemoTableWith(const char16_t* table, const char* kind, const std::string& rows);
    // The floor table: a header row naming two of the demo's cave kinds (hound and rat) and floor row 1 of
    // `floor`.
    void UseReinforcedFloorTable(const reinforced_floor_t& floor);
    // The battle: the demo's party at the west end of the room, the enemies of the demo's kinds spread east
    // of them, the floor row in force. Needs the demo battle and the floor table first.
    void BuildReinforcedFloor(const reinforced_floor_t& floor, std::array<uint32_t, 4> seed);

    // The dungeon record's reinforcement stream and the living hostile units, as a trace line.
    std::string ReinforcementLine();
};

} // namespace battletest
