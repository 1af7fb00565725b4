// The yes/no choice with anti-repetition that decides whether a non-player unit acts: the choice history of a
// decision maker, the streak threshold and the weighted kind choice.
#pragma once

#include "qlib/Xorshift.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon::battle::logic {

class ai_t;

// What a decision maker chose before: the last kind and its streak of consecutive choices, a counter of every
// recording with the counter value at which each kind was chosen last, and the generation the map belongs to.
struct choice_history_t {
    uint8_t last_kind = 0;
    uint32_t streak = 0;
    uint32_t counter = 0;
    std::map<uint8_t, uint32_t> last_chosen;
    uint32_t generation = 0;

    // Records a choice of `kind`.
    void record(uint8_t kind);
};

// The generation a new history takes (a program-wide value nothing in the battle changes).
uint32_t& choice_generation();
// A new history: last kind 0, streak 0, of the current generation.
std::unique_ptr<choice_history_t> make_choice_history();
// A decision maker's history, made on first use.
choice_history_t& choice_history_of(ai_t& ai);

// Whether a streak of n reached the threshold of p's band (the bands of the damped random streams).
bool streak_reached(double p, uint32_t n);

// One entry of a kind choice.
struct weighted_kind_t {
    double weight = 0.0;
    uint8_t kind = 0;
};
// The kind to use: entries without a positive weight are dropped; none left gives `default_kind` untouched;
// one left is recorded without a draw. Otherwise the generator advances by exactly one step and the draws
// come from a copy of it: a weighted walk (greater weight, then greater kind first), and a drawn kind with a
// share below one half that the history has just repeated up to its band's threshold is drawn again without
// it. The chosen kind is recorded in the history.
uint8_t choose_kind(choice_history_t& history, Xorshift::xorshift_t<64>& generator,
                    std::vector<weighted_kind_t> kinds, uint8_t default_kind);

} // namespace quillon::battle::logic
