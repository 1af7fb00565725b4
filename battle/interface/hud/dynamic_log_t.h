// The scrolling battle log: up to five recent lines over a translucent band at the bottom left of the
// screen. Lines rest, rise a row a second, fade above the top row and vanish; the band follows them, and the
// log removes itself once its last line is gone.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "qlib/basic_string.h"
#include "scene/draw_tree.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/suicider.h"
#include "ui/widget/base.h"

#include <array>
#include <deque>
#include <limits>
#include <memory>

namespace quillon {
namespace core {
class core_t;
}
namespace widget {
class font_text_t;
}
} // namespace quillon

namespace quillon::Interface {

// While any holder keeps the token alive, every scrolling log is narrowed at its right end.
std::weak_ptr<void>& log_narrowing_token();

class dynamic_log_t : public suicider::node_t,
                      public advancer::node_t,
                      public draw::has_children_t,
                      public pre_shared::enable_pre_shared_from_this<dynamic_log_t> {
  public:
    static constexpr int32_t draw_priority = 0x7FFF8008;
    static constexpr int rows = 5;
    static constexpr float row_height = 24.0f;

    struct line_t {
        // While it refers to a living object the line does not expire.
        std::weak_ptr<const void> owner;
        double life = 2.0;
        double row = -std::numeric_limits<double>::max();
        std::shared_ptr<widget::font_text_t> text;
    };

    // Registers itself in the scene's advance and draw lists and its ownership list.
    dynamic_log_t(const std::shared_ptr<dynamic_log_t>& self, core::core_t* scene);
    ~dynamic_log_t() override;

    // Moves the older lines up (dropping all but the four newest) and shows the text on the bottom row.
    void add_line(const wstring_t& text, std::weak_ptr<const void> owner);
    // While the token lives the lines do not age and the log fades out.
    std::shared_ptr<void> hold();
    // Holds the log as its own token does for as long as `holder` lives.
    void hold_while(std::weak_ptr<const void> holder) { outer_hold = std::move(holder); }
    bool held() const { return !hold_token.expired() || !outer_hold.expired(); }
    // Narrows the band now (the token's holder keeps it so).
    void narrow();

    void advance(const inputter::state_t& step) override;
    void prepare_bone(const graphic::draw_context_t& context, const graphic::draw_context_t& parent) override;
    void draw_bone(const graphic::draw_context_t& context, const graphic::draw_context_t& parent) override;

    std::deque<line_t> lines;
    // The band in layout units relative to the log's origin, and as last placed on the screen.
    std::array<widget::screen_vertex_t, 10> panel{};
    std::array<widget::screen_vertex_t, 10> screen_panel{};
    bool narrowed = false;
    std::weak_ptr<void> hold_token;
    std::weak_ptr<const void> outer_hold;
    core::core_t* scene = nullptr;

  private:
    void place(line_t& line, double row);
    void set_band_width(float right, float fade_end);
};

} // namespace quillon::Interface
