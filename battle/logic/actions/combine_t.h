// Combining hostile units (kind 22): a struck hostile unit and a living hostile partner of a given kind
// either gather (the partner is brought two steps beside it) or merge into one new unit that takes their
// summed life and their conditions; with the chance a non-player unit tries it with.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::battle::logic {

class combine_t : public action_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;

    // The partner of a struck unit: the first living hostile unit of the record's partner kind in the unit
    // map (the struck unit itself not skipped), kept only when it is a non-player unit.
    struct partners_t {
        bool found = false;
        std::vector<std::shared_ptr<unit::unit_t>> units;
    };
    static partners_t find_partner(const unit::unit_t& struck, const uint8_t* effect);
    // Ends the chain condition of each unit, showing the change.
    void unchain(const std::vector<unit::unit_t*>& units);
};

// Whether a non-player unit tries the combination on a candidate (the opaque value: 1 forces a gathering
// try, another non-zero value refuses it); draws on the combine stream.
bool combine_roll(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                  int32_t value);
int32_t test_combine_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                         int32_t value);

} // namespace quillon::battle::logic
