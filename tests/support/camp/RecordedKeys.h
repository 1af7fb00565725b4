// Recorded battle inputs played in the running program by the keys a player presses: each input is typed
// once the battle's controller lets the player act, as key edges (arrows for a step, Return for the attack,
// Tab with arrows to turn, Shift held for a diagonal step or turn, a shortcut key for a skill or for the item
// of a bag entry, Up and Y for the answer to a floor's question), and each turn's end is traced as the
// headless replay traces it through the controller: the input, the battle log's new lines, the counters and
// every unit's row, cell, facing, life and streams, a question asked or the floor left. The orders and engine
// entries of the headless trace come from its observers and are not part of this one.
#pragma once

#include "tests/support/battle/BattleSimulation.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillon::battle {
class system_t;
}
namespace quillon::battle::unit {
class unit_t;
}

namespace camprun {

// One floor of a run: the floor's serial (game variable 7 while it runs) and its recorded inputs.
struct keyed_floor_t {
    int32_t serial = 0;
    std::vector<battletest::recorded_input_t> inputs;
    // The state a headless run of the floor traced at its opening ("  unit ... streams ..." lines), or empty.
    // Given, the units stirred by the wall clock as they were made are stirred again as that run's clock
    // stirred them (StirAsTraced) before the floor's first input, so that they act as they acted there.
    std::string headless_start;
    // Run on the floor's battle at its opening, before it is traced: a state the headless run was given
    // before its first input (the player's life), set in the same way.
    std::function<void(quillon::battle::system_t&)> at_opening;
};

// The key edges of one recorded input.
struct key_edge_t {
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode sym = SDLK_UNKNOWN;
    // The virtual key the program's input state holds it under.
    uint8_t vk = 0;
};
// The arrow keys of a facing (0 toward smaller y, then clockwise): one for a straight one, two for a
// diagonal; none for another value.
std::vector<key_edge_t> ArrowsOf(int32_t facing);
// The number key of a shortcut slot (slot 0 is key 1, slot 9 key 0).
key_edge_t ShortcutKeyOf(int32_t slot);
// The AI streams of each unit in a traced state ("  unit <id> ... streams <four hex words>"), by unit id.
std::map<int64_t, std::array<uint64_t, 4>> TracedStreams(const std::string& state);
// Gives a unit whose seeds and AI streams the wall clock stirred as it was made (an enemy of the boss kind)
// the seeds and streams another run's clock gave it, from the streams that run traced before they were
// drawn from: the stir advances the seeds, then each stream, by a count the clock picks (0 to 12), so the
// traced streams tell the seeds they came from. An empty answer once done, else why it could not be.
std::string StirAsTraced(quillon::battle::unit::unit_t& unit, const std::array<uint64_t, 4>& traced);

// A file of the source tree (VELMORRA_TEST_SOURCE) as it stands; empty when missing.
std::string SourceFile(const std::string& path);
// The trace against the golden file at the source tree's `path`; with VELMORRA_UPDATE_GOLDEN=1 the file is
// written instead.
void ExpectGoldenTrace(const std::string& path, const std::string& trace);
// A descent's trace from a floor's "floor N" line to its first turn: the floor's state at its opening; empty
// when the trace has no such floor.
std::string FloorOpening(const std::string& trace, int32_t serial);
// A headless descent's trace with the lines only its observers write (the orders played, the engine's
// entries) left out: the lines a keyed run's trace shares with it.
std::string SharedLines(const std::string& headless);

// A keyed run's trace with what the headless harness and the program do not share taken out: the action
// serial, which the harness also moves on for the camp view it makes for every input (the program makes one
// only for the camp's screens and shortcuts), and the name of the item a thief takes from the bag, which in
// the harness holds none of the new game's belongings (it starts no new game).
std::string Comparable(const std::string& trace);
// Enough of the screenshot differs from its commonest colour, in enough colours, to be a drawn scene rather
// than a cleared screen.
bool DrawnScene(const std::filesystem::path& file);

// Plays the floors one after another in the running program, driven a drawn frame at a time (Frame, from a
// post-draw callback). A floor starts once its battle runs with the floor's serial and its player may act.
class keyed_descent_t {
  public:
    // `skill_slots`: the shortcut slot each recorded skill is typed with; `item_slots`: the shortcut slot
    // that holds the item of each recorded bag entry (the recording's bag need not be the running game's).
    keyed_descent_t(std::vector<keyed_floor_t> floors, std::map<int32_t, int32_t> skill_slots,
                    std::map<int32_t, int32_t> item_slots = {});

    void Frame();
    bool Done() const { return phase_ == phase_t::done; }
    bool Failed() const { return !failure_.empty(); }
    // Why the run could not go on (an input not taken within its bound, a floor that did not come).
    const std::string& Failure() const { return failure_; }
    // "floor N", "start" and the state, then per input "turn K <command>" with its block, as the headless
    // descent writes it.
    const std::string& Trace() const { return trace_; }
    // The rows of the units whose AI streams were stirred by the wall clock as they were made (the enemies
    // of the boss kind): their moves differ from run to run, and from a headless run, by the clock, unless
    // the floor gives the headless run's opening to stir them as it did.
    const std::set<int32_t>& StirredRows() const { return stirred_rows_; }

  private:
    enum class phase_t { floor, ready, press, done };
    void Fail(const std::string& why);
    void StartFloor();
    // The battle log's new lines and the battle's state.
    void TakeTurnEnd(quillon::battle::system_t& battle);
    // The floor's next input typed, or the next floor awaited once none is left.
    void PressNext();
    void Press(quillon::battle::system_t& battle, quillon::battle::main_t& controller);
    // Presses the keys and holds them; lets the held keys go (all, or all but Tab and Shift). A key let go
    // may still be down in the program's input state for a frame or more: the next input waits until none is
    // (Settled).
    void Hold(const std::vector<key_edge_t>& keys);
    void Release(bool keep_modifiers = false);
    bool Settled() const;
    const battletest::recorded_input_t& Input() const;

    std::vector<keyed_floor_t> floors_;
    std::map<int32_t, int32_t> skill_slots_, item_slots_;
    phase_t phase_ = phase_t::floor;
    size_t floor_ = 0, input_ = 0;
    // The floor's battle while it is the running one, its controller, the log lines traced.
    quillon::battle::system_t* battle_ = nullptr;
    std::weak_ptr<quillon::battle::main_t> controller_, last_controller_;
    size_t log_seen_ = 0;
    // The input being typed: its sub-step, the keys held, the frame it began at.
    int stage_ = 0;
    std::vector<key_edge_t> held_, released_;
    uint32_t frames_ = 0, stage_frame_ = 0;
    // The action serial and the turn counter when the stage began.
    uint64_t serial_ = 0;
    uint32_t turn_ = 0;
    std::string trace_, failure_;
    std::set<int32_t> stirred_rows_;
};

// The program, installed as main() installs it, walked from the title into the cave with the program's
// random state and the dungeon's seed words pinned (`seed`, `words`), then the descent's floors typed; once
// they are done the story's page after the cave (the log's `after`) settles and is shot, and the run closes
// when `shots` screenshots in all are written. `on_frame` runs after every drawn frame while the descent is
// driven (the test's own screenshots; the descent has already taken the frame). A floor that takes more than
// `floor_ticks` ticks closes the run. Answers the run's log, checked for error and script lines.
std::string RunKeyedCave(keyed_descent_t& descent, const std::array<uint32_t, 4>& seed,
                         const std::array<int32_t, 4>& words, const std::function<void()>& on_frame,
                         size_t shots, const char* after = "[demo] page 4", int floor_ticks = 2400);

} // namespace camprun
