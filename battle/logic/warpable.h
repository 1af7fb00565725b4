// What a following unit may do from the place where it is expected to stand: the warpable record a decision
// hands to the action attempt (which skills it permits, whether the unit may warp now) and the warping it
// makes, which keeps the unit at the expected place while the action runs.
#pragma once

#include "battle/unit/step_evaluators.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::data {
struct dung2_t;
}
namespace quillon::battle::unit {
class player_unit_t;
class unit_t;
struct attack_candidate_t;
} // namespace quillon::battle::unit

namespace quillon::battle::logic {

// An unset place: no cell and facing -1.
constexpr place_t unset_place{stratum::unset_coord, stratum::unset_coord, -1};

class warpable_t {
  public:
    // Nothing to follow: everything is permitted and the unit never warps.
    warpable_t();
    // The following unit stands at `first` and is expected at `second` while it follows `led`.
    warpable_t(const place_t& first, const place_t& second, const std::shared_ptr<unit::unit_t>& led,
               const std::shared_ptr<unit::unit_t>& following);
    // A unit following a non-player unit: it stands where it stands now and is expected where the led unit
    // stood when the command began (where the led unit stands when nothing remembers it).
    warpable_t(const std::shared_ptr<unit::unit_t>& led, const std::shared_ptr<unit::unit_t>& following);
    // A unit following the player: it is expected where the player stood when the command began.
    warpable_t(const std::shared_ptr<unit::player_unit_t>& player,
               const std::shared_ptr<unit::unit_t>& following);
    virtual ~warpable_t() = default;

    bool may_warp() const { return warp != 0; }
    // The warping that puts the following unit at the expected place (one per warpable while it lives);
    // empty when the record does not warp. The unit itself keeps no list of the warpings that concern it:
    // nothing asks a unit for its warps, the attempt that acts owns the warping, and its end puts the unit
    // back by itself.
    std::shared_ptr<warping_t> get_warping();
    // Whether a skill's effect row may be used (the target does not change the answer).
    bool permits(const unit::unit_t* target, const uint8_t* effect) const;
    // The following unit when it is the given one, else null.
    unit::unit_t* following_unit_is(const unit::unit_t& unit) const;
    // Whether the unit may warp in this command: it follows a living led unit, the command moved on since its
    // last warp, it is near enough and no condition holds it.
    bool may_warp_now(const unit::unit_t& unit) const;

    place_t first = unset_place;
    place_t second = unset_place;
    data::dung2_t* dung2 = nullptr;
    std::weak_ptr<unit::unit_t> led;
    std::weak_ptr<unit::unit_t> following;
    std::weak_ptr<warping_t> current;
    uint8_t free = 1;
    uint8_t warp = 0;
};

// Whether an effect row may be used while warping: byte 84 bit 5 set and byte 81 bit 1 clear.
bool usable_while_warping(const uint8_t* effect);
// Keeps, in order, the candidates whose skill's first "btSkill" row may be used while warping; the new end.
std::vector<unit::attack_candidate_t>::iterator
keep_warp_skills(std::vector<unit::attack_candidate_t>& candidates);

} // namespace quillon::battle::logic
