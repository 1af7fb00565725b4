// Actions on what the floor shows: `detector_t` (kind 16) grants detection bits for a while or for good and
// may widen the player's view, revealing hidden traps with bit 0x08; `jamming_t` (kind 67) takes bits away;
// `remove_t` (kind 19) clears floor objects by kind and takes struck enemies off the stage; `retreat_t`
// (kind 17) ends the battle. With the non-player rule of kind 16 and the detector's list of bit names.
#pragma once

#include "battle/logic/effect_action.h"

#include <cstdint>
#include <string>

namespace quillon::battle {
struct condition_record_t;
}

namespace quillon::battle::logic {

class detector_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

class jamming_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

class remove_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, fighter_t& target) override;
    bool before_compute(fighters_t& fighters) override;
};

class retreat_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

// The floor's detection bits: word 1 the floor's own (base byte 0), word 2 the lasting bits effects grant
// (base byte 1), words 3 and 4 set elsewhere; the timed detections are the (turns, mask) pairs.
uint8_t& lasting_detection(condition_record_t& record);
// The floor's view range: the player sees at least this far (and at least 2 cells).
int32_t& floor_range_value(condition_record_t& record);

// The names of the detection bits (texts 298 to 303 of group 0; 0x10 is left out when 0x08 is there),
// joined two at a time with text 297 as a format of two strings; empty when none has a name or text 297 is
// missing.
std::u16string detection_names(int32_t bits);
// One join: text 297 with the list so far and the new name, substituted as data (never a printf pattern).
std::u16string join_detection_name(std::u16string_view format, std::u16string_view list,
                                   std::u16string_view name);

int32_t test_detector_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                          int32_t flag);

} // namespace quillon::battle::logic
