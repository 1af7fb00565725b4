// The floor number at the top right of the cockpit and the caption band at its top centre. Captions queue
// with an owner: each stays while its owner lives, and the newest living one is shown.
#pragma once

#include "battle/interface/hud/widgets_drawer.h"
#include "qlib/basic_string.h"
#include "ui/widget/font_text.h"
#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"
#include "ui/widget/solid_box.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::Interface {

class floor_drawer_t : public widgets_drawer_t {
  public:
    // A floor below 1 shows 1.
    floor_drawer_t(const std::shared_ptr<floor_drawer_t>& self, core::core_t* core, int32_t floor,
                   bool shown);

    std::shared_ptr<widget::image_box_t> background;
    std::shared_ptr<widget::image_text_t> number;
    int32_t floor;
};

struct caption_entry_t {
    wstring_t first, second;
    bool wide = false;
    std::weak_ptr<const void> owner;
};

class caption_drawer_t : public widgets_drawer_t, public advancer::node_t {
  public:
    enum state_t : int32_t { idle = 0, fading_in = 1, showing = 2, fading_out = 3 };

    caption_drawer_t(const std::shared_ptr<caption_drawer_t>& self, core::core_t* core, bool wide);

    // Shows the texts now (making the bands and lines it lacks).
    void show_entry(const wstring_t& first, const wstring_t& second, bool flag);
    // Queued single-line captions with this text lose their owner, so the next pass drops them.
    void drop_text(const wstring_t& text);
    // The fades (0.5 s each way) and the queue's owners.
    void advance(const inputter::state_t& step) override;

    std::vector<caption_entry_t> queue;
    int32_t state = idle;
    std::shared_ptr<widget_group_t> group;
    std::shared_ptr<widget::gradation_box_t> left_band, right_band;
    std::shared_ptr<widget::font_text_t> line0, line1;
    bool shown_flag = false;
    bool wide;
};

} // namespace quillon::Interface
