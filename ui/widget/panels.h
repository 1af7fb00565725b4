// Framed and balloon panels: widgets that draw the standard menu frame, or a speech-balloon frame without a
// tail (optionally over a blurred copy of what lies behind), around their rectangle, in whole screen pixels
// (the scale and translation of the draw transform are taken, its rotation is not).
#pragma once

#include "ui/menu2/Appearance.h"
#include "ui/menu2/Bokeh.h"
#include "ui/widget/Balloon.h"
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

class balloon_box_t : public draw::node_t,
                      public writable_rect_t<balloon_box_t>,
                      public writable_alpha_t<balloon_box_t> {
  public:
    explicit balloon_box_t(const frect_t& rect);
    ~balloon_box_t() override;
    balloon_box_t(const balloon_box_t&) = delete;
    balloon_box_t& operator=(const balloon_box_t&) = delete;
    // The blurred backdrop behind the balloon; turning it off lets the effect go.
    balloon_box_t& set_backdrop(bool on);
    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;

    float width() const { return width_; }
    float height() const { return height_; }
    float x() const { return x_; }
    float y() const { return y_; }
    bool backdrop() const { return backdrop_; }
    const RECT& backdrop_rect() const { return backdropRect_; }
    const std::shared_ptr<menu2::bokeh_t>& backdrop_effect() const { return backdropEffect_; }
    CBalloon* balloon() const { return balloon_; }

  private:
    int32_t built_;
    float width_ = 0, height_ = 0, x_ = 0, y_ = 0;
    CBalloon* balloon_ = nullptr;
    RECT backdropRect_{};
    std::shared_ptr<menu2::bokeh_t> backdropEffect_;
    bool backdrop_ = false;
    D3DXVECTOR3 scale_{0, 0, 0}, translation_{0, 0, 0};
};

} // namespace quillon::widget
