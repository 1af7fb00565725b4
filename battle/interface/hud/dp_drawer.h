// The DP panel at the top of the valet column: the party's DP as a three-stage gauge (rows of higher stages
// fan out above the first) with its number. It lives while valet panels do.
#pragma once

#include "battle/interface/hud/widgets_drawer.h"
#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"

#include <array>
#include <cstdint>
#include <memory>

namespace quillon::Interface {

// The display divisor of the DP number (btConfig 42, default 100; 0 counts as 100 with one log line).
int32_t dp_divisor();

class dp_drawer_t : public movable_widgets_drawer_t, public has_update_loss_t {
  public:
    struct row_t {
        std::shared_ptr<widget::image_box_t> frame;
        std::array<std::shared_ptr<widget::image_gauge_t>, 3> gauges;
    };

    // Off screen at (-300, 50) with the given loss; the maximum comes from the DP set up to value 99.
    dp_drawer_t(const std::shared_ptr<dp_drawer_t>& self, core::core_t* core, double loss);

    // Clamped to [0, maximum]; a change of the shown value refreshes the panel.
    void set_dp(int32_t value, bool jump);
    // Slides in to (0, 50) and stays (only while the panel is owned).
    void show(bool jump);
    // Slides out to (-300, 50) and removes itself there.
    void hide(bool jump);
    // Places the stage rows and fills the gauges and the number.
    void refresh();
    void update_loss() override { refresh(); }
    void advance(const inputter::state_t& step) override;
    // The stage of a DP value.
    int32_t stage_of(int32_t value) const;

    gauge_value_t dp;
    int32_t maximum;
    int32_t per_stage;
    int32_t divisor;
    std::shared_ptr<widget::image_box_t> background;
    std::array<row_t, 3> rows;
    std::shared_ptr<widget::image_text_t> number;
    double hide_timer = 0.0;
};

} // namespace quillon::Interface
