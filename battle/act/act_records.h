// Records battle logic fills for the act side: a unit handle's life notes and one dropped thing.
#pragma once

#include "battle/act/unit_records.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

namespace quillon::battle::act {

// The life notes of a unit handle: the first value (NaN until set), the second and third values, the changes
// summed, a flag and a word.
struct hp_ex_t {
    double first = std::numeric_limits<double>::quiet_NaN();
    double second = 0.0;
    double third = 0.0;
    double change = 0.0;
    bool flag = false;
    int32_t value = 0;
};

// One dropped thing: its kind, target and value, the owner (weakly), the object itself and a pair of words.
struct drop_entry_t {
    drop_entry_t(int32_t kind, int32_t target, int32_t value, const std::weak_ptr<void>& owner,
                 std::shared_ptr<void>&& object, std::pair<int32_t, int32_t> words)
        : kind(kind), target(target), value(value), owner(owner), object(std::move(object)), words(words) {}

    int32_t kind;
    int32_t target;
    int32_t value;
    std::weak_ptr<void> owner;
    std::shared_ptr<void> object;
    std::pair<int32_t, int32_t> words;
    std::pair<const void*, const void*> further{nullptr, nullptr};
};

// The motion the battle logic hands an action for a unit: its unit, an angle, three cells, a shared
// reference, two reals, a span, a word and a flag, and a counted reference left empty when made. The action
// keeps one.
using cell_pair_t = std::pair<int32_t, int32_t>;
struct motion_record_t {
    int32_t unit = 0;
    float angle = 0.0f;
    std::array<cell_pair_t, 3> cells{};
    std::shared_ptr<void> shared;
    float first = 0.0f;
    float second = 0.0f;
    double span = 0.0;
    int32_t word = 0;
    uint8_t flag = 0;
    std::shared_ptr<void> counted;
};

} // namespace quillon::battle::act
