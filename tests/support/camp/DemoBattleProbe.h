// What the demo battle's window tests read of the running battle: the player's cell, facing, turn and
// points, its life, whether it takes input, and the battle log's lines.
#pragma once

#include "platform/windows.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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

// The program's random state and the cave's seed words, set before the cave is entered, so its floors are
// laid out the same on every run.
void PinTheCave(const std::array<uint32_t, 4>& seed, const std::array<int32_t, 4>& words);
// Steps 0 to 15 of a run into the cave (steppedrun::WalkIntoCave) with the cave pinned at step 14, once the
// new game has drawn its own words and before Return enters it; while they last, the run closes after
// `tick_limit` ticks without a step. Answers false from step 16 on.
bool WalkIntoPinnedCave(const std::string& log, const std::array<uint32_t, 4>& seed,
                        const std::array<int32_t, 4>& words, int tick_limit);

// Runs the program stepped by `tick` (steppedrun::RunStepped), keeps its screenshots when asked
// (steppedrun::KeepScreenshots) and checks that its log has no error or script line; answers the log.
std::string RunKeepingScreenshots(TIMERPROC tick);
// A key as two steps of the run's script (steppedrun::Key: the press, then the release), pressed once the
// player may act.
bool KeyWhenReady(SDL_Scancode code, SDL_Keycode sym);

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

// The facing from one cell toward a neighbouring one (0 toward smaller y, then clockwise), -1 when not next
// to each other.
int FacingToward(int dx, int dy);
// The first step of the shortest four-way walk over open cells from the player to the cell (gx, gy), or with
// `beside` to a cell next to it, around units and the floor's traps and exits (the goal cell itself is open):
// (dx, dy), or (0, 0) without a way.
std::pair<int, int> StepToward(int gx, int gy, bool beside);
// The arrow key of a four-way step; SDL_SCANCODE_UNKNOWN for none.
struct arrow_key_t {
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode sym = SDLK_UNKNOWN;
};
arrow_key_t ArrowFor(std::pair<int, int> step);

} // namespace camprun
