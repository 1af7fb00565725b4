// What the effect-action tests share: 88-byte effect rows made in the test (the kind at byte 28, integers
// and reals at byte offsets, kept for the test's life), an action's before-compute hook run as the engine
// runs it, and the log lines and suborders of a kind that an act record holds.
#pragma once

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/effect_action.h"

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace battletest {

class EffectRows {
  public:
    // A row of `kind`; with `unset_40` the word at byte 40 starts unset (0x80000000) before `ints` apply.
    const uint8_t* Row(int32_t kind, std::initializer_list<std::pair<size_t, int32_t>> ints,
                       std::initializer_list<std::pair<size_t, float>> floats = {}, bool unset_40 = false);

  private:
    std::deque<std::array<uint8_t, 88>> rows_;
};

// The action's hook before the targets, run with the actor as the only fighter; false, and a test failure,
// for an action without the hook.
bool RunBeforeCompute(quillon::battle::logic::action_t* action, quillon::battle::logic::fighter_t& actor);

// The texts of the log lines of any channel, in order.
std::vector<std::u16string> LogLines(const quillon::battle::act::action_t& record);

// The suborders of one class, in order.
template <class T> std::vector<T*> SubordersOf(const quillon::battle::act::action_t& record) {
    std::vector<T*> out;
    for (const auto& so : record.suborders)
        if (auto* s = dynamic_cast<T*>(so.get()))
            out.push_back(s);
    return out;
}

} // namespace battletest
