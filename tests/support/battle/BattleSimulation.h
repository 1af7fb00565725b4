// The headless battle simulation: a battle definition (floor picture, units on their cells, the program's
// random state) built on the battle bench, recorded inputs read from text (one command a line with its time)
// and replayed as the input controller runs them, and a trace of every turn for golden comparison.
#pragma once

#include "battle/act/order_t.h"
#include "tests/support/battle/BattleBench.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
    std::vector<sim_unit_t> units;
    std::array<uint32_t, 4> seed{1, 2, 3, 4}; // the program-wide random state
};

// One recorded input: its time in seconds, the command ("move", "wait", "attack", "skill", "item") and its
// numbers (move: direction; skill: id and direction; item: bag index).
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

    // Builds the floor and the units and seeds the program's random state.
    void Build(const battle_definition_t& definition);
    // Plays the inputs, each as the controller would: the player's turn start, then the command with the
    // answering non-player phase, the orders played on the recording presentation. The trace: per turn the
    // input, the kinds of the orders, the counters, and every unit's cell, facing, life and streams.
    std::string Replay(const std::vector<recorded_input_t>& inputs);
    // The state part of a trace line block after a turn.
    std::string DescribeState();

    std::shared_ptr<quillon::battle::unit::unit_t> player_unit;
};

// The kind of an act order as the trace names it.
std::string order_kind(const quillon::battle::act::order_t& order);

} // namespace battletest
