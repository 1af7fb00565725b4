// Untextured widgets: the solid box (one colour over a rectangle), the solid gauge (the part of a rectangle
// that a value within a range fills, towards a direction) and the gradation box (a body of one colour fading
// into a second colour over a band at one side).
#pragma once

#include "ui/widget/base.h"

namespace quillon::widget {

namespace detail {

template <class T = void> class solid_box_t;

// The geometry shared by solid boxes and solid gauges.
template <> class solid_box_t<void> : public draw::node_t, public virtual base_t {
  public:
    // The four corners, top-left, top-right, bottom-right, bottom-left.
    const D3DXVECTOR3* corners() const { return corners_; }

  protected:
    solid_box_t() : built_geometry_(unbuilt(geometry)) {}
    void set_corners(float l, float t, float r, float b);
    // Draws the corners as one flat quad in the colour (nothing when it is transparent).
    void draw_quad(const graphic::draw_context_t& context, D3DCOLOR color) const;

    int32_t built_geometry_;
    D3DXVECTOR3 corners_[4] = {};
};

template <class T>
class solid_box_t : public solid_box_t<void>, public writable_rect_t<T>, public writable_color_t<T> {
  public:
    void draw(const graphic::draw_context_t& context) override {
        draw_quad(context, apply_opacity(this->color(), this->alpha() * context.alpha));
    }

  protected:
    solid_box_t(const frect_t& rect, D3DCOLOR color, double alpha)
        : writable_rect_t<T>(rect), writable_color_t<T>(color, alpha) {}
};

template <class T = void> class gradation_box_t;

template <> class gradation_box_t<void> : public draw::node_t, public virtual base_t {
  public:
    // Corners 1 to 4 form the body and the band's inner edge, 5 and 6 the band's outer edge.
    const D3DXVECTOR3* corners() const { return corners_; }

  protected:
    gradation_box_t() : built_geometry_(unbuilt(geometry)) {}

    int32_t built_geometry_;
    D3DXVECTOR3 corners_[6] = {};
};

template <class T>
class gradation_box_t : public gradation_box_t<void>,
                        public writable_rect_t<T>,
                        public writable_dir_t<T, directional_t> {
  protected:
    gradation_box_t(const frect_t& rect, directional_t dir)
        : writable_rect_t<T>(rect), writable_dir_t<T, directional_t>(dir) {}
};

} // namespace detail

class solid_box_t : public detail::solid_box_t<solid_box_t> {
  public:
    solid_box_t(const frect_t& rect, D3DCOLOR color, double alpha);
    void prepare(const graphic::draw_context_t& context) override;
};

class solid_gauge_t : public detail::solid_box_t<solid_gauge_t>,
                      public writable_value_t<solid_gauge_t, double>,
                      public writable_range_t<solid_gauge_t, double>,
                      public writable_dir_t<solid_gauge_t, directional_t> {
  public:
    solid_gauge_t(const frect_t& rect, directional_t dir, D3DCOLOR color, double alpha);
    void prepare(const graphic::draw_context_t& context) override;

  private:
    int32_t built_content_;
};

class gradation_box_t : public detail::gradation_box_t<gradation_box_t> {
  public:
    // `band` is the fading band's length in pixels; NaN makes the whole rectangle one gradient.
    gradation_box_t(const frect_t& rect, directional_t dir, D3DCOLOR first, D3DCOLOR second, double alpha,
                    float band);
    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;

    D3DCOLOR first_color() const { return first_; }
    D3DCOLOR second_color() const { return second_; }

  private:
    D3DCOLOR first_, second_;
    double alpha_;
    float band_;
};

// A gauge's fill ratio: (value - minimum) / (maximum - minimum), 1 when both bounds are equal.
double gauge_ratio(double value, double minimum, double maximum);

} // namespace quillon::widget
