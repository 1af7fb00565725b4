// What the demo battle's window tests read of the running battle: the player's cell, facing, turn and
// points, its life, whether it takes input, and the battle log's lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon::battle::unit {
class unit_t;
}

namespace camprun {

// The player's cell and facing and the battle's turn counter at one moment.
struct turn_snapshot_t {
    int x = -1, y = -1, facing = -1;
    uint32_t turn = 0;
    bool valid = false;
    int mp = -1;
    float dp = -1.0f;
};

turn_snapshot_t Snapshot();
// The living enemy of the battle (the first unit of the enemy side with life left), or null.
std::shared_ptr<quillon::battle::unit::unit_t> Boss();
// The player's life, set first when `hp` is not negative.
double SetPlayerHp(double hp);
// The controller exists and takes the player's input.
bool PlayerReady();
// The battle log's lines as the battle keeps them (its history outlasts the lines on the screen); empty
// without a battle.
std::vector<std::u16string> BattleLogLines();

} // namespace camprun
