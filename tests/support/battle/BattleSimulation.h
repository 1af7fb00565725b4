// The headless battle simulation: a battle definition (floor picture, units on their cells, the program's
// random state) built on the battle bench, recorded inputs read from text (one command a line with its time)
// and replayed either through the command entries or fed through the battle's input controller, and a trace
// of every turn for golden comparison.
#pragma once

#include "battle/act/order_t.h"
#include "tests/support/battle/BattleBench.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace quillon::battle {
class main_t;
class system_t;
}
namespace quillon::Interface {
class query_msgbox_t;
}

namespace battletest {

// One unit of a definition: 'p' the player, 'v' a valet, 'e' an enemy; its row, cell and facing.
struct sim_unit_t {
    char kind = 'e';
    int32_t row = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t facing = 4;
};

struct battle_definition_t {
    std::vector<std::string> floor; // text rows (see picture_recipe)
    // When set, the battle is the battle process's own on a generated floor of this size (x, z), as a saved
    // battle lays it out again; `floor` is then unused.
    std::optional<std::array<int32_t, 2>> sized_floor;
    std::vector<sim_unit_t> units;
    std::array<uint32_t, 4> seed{1, 2, 3, 4}; // the program-wide random state
};

using seed_t = std::array<uint32_t, 4>;

// One run of a replay: the seed it is played from and the golden file its trace is compared with.
struct seeded_run_t {
    seed_t seed;
    const char* golden;
};

// One recorded input: its time in seconds, the command ("move", "turn", "wait", "attack", "skill", "item",
// "answer") and its numbers (move and turn: direction; skill: id, direction and optionally the value its use
// selects; item: bag index; answer: 1 yes, 0 no, to the question the floor asks, as an exit asks it; only
// through the controller). Turning takes no turn.
struct recorded_input_t {
    double time = 0.0;
    std::string command;
    std::vector<int32_t> args;
};

// Reads recorded inputs: "<seconds> <command> [numbers]" a line; blank lines and lines starting with '#' are
// skipped. A malformed line throws std::invalid_argument naming its line number.
std::vector<recorded_input_t> parse_recorded_input(const std::string& text);

class BattleSimulation : public BattleBench {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Plays `play` once per run, each on a fresh bench (torn down and set up again) under a trace naming the
    // run's golden file; `play` gets the run's seed and golden name.
    void ForEachSeed(std::initializer_list<seeded_run_t> runs,
                     const std::function<void(const seed_t& seed, const std::string& golden)>& play);

    // Builds the floor and the units and seeds the program's random state.
    void Build(const battle_definition_t& definition);
    // Builds the battle of a label of the demo's main script as the game builds it: the game folder's
    // tables, the demo's party as its new game makes it (Mirelle with her two valets), the program's random
    // state from `seed`, and the label run up to the frame in which it waits under its running battle. The
    // label's calls outside the battle (saving, game variables, debug lines) do nothing; the battle runs as
    // the program wires it (battle::install, as main() does; replays then go through the controller).
    void BuildDemoBattle(const std::string& label, const std::array<uint32_t, 4>& seed);
    // Goes on with a demo label whose battle has ended (as the battle's process ends once its core is done):
    // the label runs up to its next wait; when it laid out a new battle, the bench takes it, with a new
    // controller for the next inputs. Returns the label's answer when it ran to its end, else empty.
    std::string ContinueDemoLabel(const std::string& label);
    // Plays the inputs. Through the command entries (the default): each input is the player's turn start,
    // then the command with the answering non-player phase, the orders played on the recording presentation.
    // Through the controller (`through_controller`): see there. The trace: per turn the input, the kinds of
    // the orders, the counters, and every unit's cell, facing, life and streams; through the controller also
    // the battle log's new lines. Turns are numbered from `first_turn`.
    std::string Replay(const std::vector<recorded_input_t>& inputs, int first_turn = 1);
    // The state part of a trace line block after a turn.
    std::string DescribeState();

    // For replays that watch the player's own rules, the non-player phase's turn starts left out (until the
    // test ends): the player's turn start only advances the action serial, resets every unit's turn marks,
    // counts the player's turn and opens both sides' rounds; the valets' and enemies' turn starts do nothing;
    // the moved units' follow-up only tells whether the player was among them. Everything else of the phase
    // runs as the game runs it.
    void LeaveOutTurnBoundaries();
    // The same, and the valets and enemies decide nothing.
    void KeepOthersStill();

    // A save of the running game as a load reads it: the game-data blob, the battle's record in it, and what
    // no save holds but the program carries on (the program's random state, the battle's stir counter and
    // the action serial).
    struct saved_game_t {
        std::vector<uint8_t> blob;
        std::array<uint32_t, 4> global_state{};
        uint32_t stir_counter = 0;
        uint64_t action_serial = 0;
    };
    saved_game_t SaveGame();
    // Drops the battle, reads the blob back (the dungeon's load clock answering 0) and rebuilds the battle
    // from its record; false when nothing came back.
    bool ReloadGame(const saved_game_t& saved);

    std::shared_ptr<quillon::battle::unit::unit_t> player_unit;
    // Units are named in the trace by their row and their rank among the units of that row (in id order)
    // rather than by id, which a reload renews.
    bool names_by_row = false;
    // More state a replay traces after each block (items, money, captures); empty: nothing.
    std::function<std::string()> describe_more;
    // The path a replay takes. When set, every input is fed through the battle's input controller as the game
    // runs it: its handler takes the command (a step, a stand, the attack, a skill or a bag item through the
    // battle's game-state view), then frames run (the presentation's commands, the controller's frame step
    // with its after-action step, the floor objects under the player's path, the queued requests and the
    // next turn's start) until the player may act again.
    bool through_controller = false;
    // Through the controller, a skill the player cannot pay for (the gauge, the limit, a valet call without
    // a valet) is refused as the skill screen and the shortcut keys refuse it, before the skill is used.
    bool refuse_unaffordable_skills = false;
    // The wiring of the modules above the battle, run right after the battle's own as the program installs
    // them (a camp test sets the camp's install here); none by default. Set before the battle is built.
    std::function<void()> more_wiring;
    // The controller of the replay through it (made by its first input).
    std::shared_ptr<quillon::battle::main_t> controller;
    // A demo label's floor dressed as the game dresses it (the field set's models from the game folder the
    // file tables point at); headless runs leave the dressing out. Set before the battle is built.
    bool dressed_floor = false;

  private:
    // Points the bench's battle at the battle process's one.
    void TakeProcessBattle();
    // The battle as the game wires it (battle::install), once, with the trace's observers of the player's
    // runs and of the engine's entries; every hook goes back to its default at the end of the test.
    void UseGameWiring();
    bool wired_ = false;
    // The controller path of one input; false when the player could not act again afterwards.
    bool FeedController(const recorded_input_t& input, std::ostream& trace);
    // One frame of the battle as its process runs it with input flowing: the advance nodes (the
    // presentation's commands), then the input nodes (the controller); the clock moves a frame on.
    void RunFrame();
    // Runs frames until the player may act (the input phase open, nothing left of the after-action step), a
    // question is open or the floor is left: a fallen player's battle asks whether to leave it, taken once
    // the fall has played out. False when none of these came within the frame bound.
    bool SettleController();
    // The yes/no question the controller waits on (an exit's), if one is open.
    std::shared_ptr<quillon::Interface::query_msgbox_t> OpenQuestion();
    // The controller has gone with a result: the player left the floor or the battle ended.
    bool FloorLeft();
    // What the controller waits for, when the player could not act: the awaited nodes, the open windows, the
    // after-action step and its floor objects, whether the phase is open and input could be taken.
    std::string Waiting();
    // The battle log's lines beyond the first `seen`.
    std::vector<std::string> LogLines(size_t& seen);
    // The scenario labels the battle asks for ("kill", "seize", "win_event"), run in the demo's main script
    // as the script host runs them once the battle hands over; only for a demo label's battle.
    void RunDemoRequests();
    bool demo_labels_ = false;
    bool process_battle_ = false;
    size_t log_seen_ = 0;
};

// The kind of an act order as the trace names it.
std::string order_kind(const quillon::battle::act::order_t& order);

// The state part of a trace block: the turn counters and the action serial, then every unit's row, cell,
// facing and life (with an NPC's AI streams), each unit named by its id or (`names_by_row`) by its row and
// rank.
std::string describe_battle_state(quillon::battle::system_t& battle, bool names_by_row);
// The controller's player may act: the input phase open, nothing left of the after-action step or the walk,
// no follow-up of a skill pending.
bool player_may_act(quillon::battle::system_t& battle, quillon::battle::main_t& controller);
// The battle's side lane (the battle log's lines, the sounds and voices beside an action) has played
// everything it was given: the lines of a fall that ends the player's phase come after the question the
// battle then asks.
bool side_lane_idle(quillon::battle::system_t& battle);
// The yes/no question the controller waits on (an exit's), if one is open.
std::shared_ptr<quillon::Interface::query_msgbox_t> open_question(quillon::battle::system_t& battle,
                                                                  quillon::battle::main_t& controller);
// The capture counts (the "cvalet" section, by the kind a capture yields) and the owned valets ("dvalet"),
// as words of a trace line, each after a blank.
std::string describe_captures();
// The battle log's lines beyond the first `seen`; `seen` moves on past them. (A replay's trace reads these of
// a running battle, headless or in the running program alike.)
std::vector<std::string> battle_log_lines(quillon::battle::system_t& battle, size_t& seen);
// The rows of the units that stand on a floor after it opened without having stood there when it opened, from
// one floor's trace (its "start" block, then its turns); with `arrivals_only`, only those that first stand
// there after a turn whose orders bring a unit's actor in (a headless trace writes the orders).
std::vector<uint32_t> rows_joined_mid_floor(const std::string& floor_trace, bool arrivals_only);

} // namespace battletest
