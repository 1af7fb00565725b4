// How a change of a unit's condition list shows: the composer compares the lists before and after and reports
// every consequence (a new body and footer, the touch and hug states, a level raised by a worn-off
// condition, the face and passive marks, one log line per removed condition) through ten callbacks that
// either build orders or suborders of an action; and the fixed table of removal messages.
#pragma once

#include "battle/logic/Presenters.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace quillon::battle::logic {

using text_t = basic_string_t<char16_t>;

// What a footer shows: a disguised unit's text, its life, maximum life and pinch state.
struct footer_value_t {
    text_t text;
    double life = std::numeric_limits<double>::quiet_NaN();
    double max_life = 0.0;
    int32_t pinch = 0;
};

// The ten callbacks of one composition, in the order the composer receives them.
struct condition_callbacks_t {
    // A removed condition's line with its log timing; `paired` asks for a line shared with the subject.
    std::function<void(const text_t& text, int32_t timing, bool paired)> log;
    std::function<void(bool)> player_step; // never called
    std::function<void(int32_t shape, float size_scale, float shrink_scale, bool small, bool instant,
                       int32_t marker, const footer_value_t& value)>
        footer;
    std::function<void(bool present)> touch;
    std::function<void(unit::unit_t& other, bool ended)> hug_end;
    std::function<void(bool on)> aura;
    std::function<bool()> reaction_query;
    std::function<void(const info::level_result_t& result, const text_t& text)> level;
    std::function<void(int32_t face)> face;
    std::function<void(int32_t mark, bool on)> passive;
};

// Presents the change of `unit`'s sorted condition list from `before` to `after` (already in place); the
// removal of an excluded condition is not logged; `variant` picks the second text of the hug's end.
void compose_condition_change(unit::unit_t& unit, const std::vector<int32_t>& before,
                              const std::vector<int32_t>& after, const std::set<int32_t>& excluded,
                              uint8_t variant, const condition_callbacks_t& callbacks);

// The removal line of a condition (empty for none) with its timing and paired flag.
text_t compose_condition_message(const unit::unit_t& unit, int32_t condition, uint8_t variant,
                                 int32_t& timing, bool& paired);

// The face a list shows and the passive marks that switch between two lists.
struct face_and_marks_t {
    int32_t face = -1;
    std::vector<std::pair<int32_t, bool>> marks;
};
face_and_marks_t condition_face_and_passives(const unit::unit_t& unit, const std::vector<int32_t>& before,
                                             const std::vector<int32_t>& after);

// The footer's body: the shrink scale, the size scale and the shape.
struct body_scales_t {
    float shrink = 1.0f;
    float size = 1.0f;
    int32_t shape = 0;
};
body_scales_t condition_body_scales(const unit::unit_t& unit, bool shrunk, bool disguised);

} // namespace quillon::battle::logic
