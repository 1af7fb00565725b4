// Framed panels: a widget that draws the standard menu frame around its rectangle, in whole screen pixels
// (the scale and translation of the draw transform are taken, its rotation is not).
#pragma once

#include "ui/menu2/Appearance.h"
#include "ui/widget/base.h"

#include <memory>

namespace quillon::widget {

// The program-wide switch that puts the blurred backdrop behind new frames (the camp scene and the battle
// cockpit turn it on when they are first built; nothing turns it off).
bool& frame_backdrop_enabled();

class frame_box_t : public draw::node_t,
                    public writable_rect_t<frame_box_t>,
                    public writable_alpha_t<frame_box_t> {
  public:
    explicit frame_box_t(const frect_t& rect);
    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;

    // The frame's size and top-left in screen pixels, as last laid out.
    float width() const { return width_; }
    float height() const { return height_; }
    float x() const { return x_; }
    float y() const { return y_; }
    const std::shared_ptr<menu2::CStandardFrameAppearance>& appearance() const { return appearance_; }

  private:
    int32_t built_;
    float width_ = 0, height_ = 0, x_ = 0, y_ = 0;
    std::shared_ptr<menu2::CStandardFrameAppearance> appearance_;
    D3DXVECTOR3 scale_{0, 0, 0}, translation_{0, 0, 0};
};

} // namespace quillon::widget
