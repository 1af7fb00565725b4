// The message action (kind 69): a battle text logged when its skill or item is used, its "<unit>" the actor
// and its other tags filled from the pending text tags that the camp left shortly before (entries unused
// for 30 seconds are dropped by the next message).
#pragma once

#include "battle/logic/effect_action.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <deque>

namespace quillon::data {
struct item_t;
}

namespace quillon::battle::logic {

class message_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

// One pending text tag: made at `stamp` (seconds of the program's monotonic clock) for a subject (a unit data
// id, top byte 0x00, or a unit object id, top byte 0x20) and the thing used (an item id, top bytes 0x02 to
// 0x08, or a skill id, top byte 0x10); it fills tag `tag` with `value` in `colour`.
struct pending_tag_t {
    double stamp = 0.0;
    int32_t subject = 0;
    int32_t object = 0;
    uint32_t tag = 0;
    const char16_t* colour = nullptr;
    basic_string_t<char16_t> value;
};

// The program-wide pending list, oldest first (window thread only).
std::deque<pending_tag_t>& pending_tags();

// The camp's item transfer leaves the item's text as the "<item>" of a later message about it.
void record_pending_item_tag(int32_t subject, int32_t object, const data::item_t& item);

} // namespace quillon::battle::logic
