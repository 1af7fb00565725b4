#include "ui/widget/solid_box.h"

#include <algorithm>

namespace quillon::widget {

double gauge_ratio(double value, double minimum, double maximum) {
    if (maximum == minimum)
        return 1.0;
    return (value - minimum) / (maximum - minimum);
}

namespace detail {

void solid_box_t<void>::set_corners(float l, float t, float r, float b) {
    corners_[0] = {l, t, 0};
    corners_[1] = {r, t, 0};
    corners_[2] = {r, b, 0};
    corners_[3] = {l, b, 0};
}

void solid_box_t<void>::draw_quad(const graphic::draw_context_t& context, D3DCOLOR color) const {
    if (!visible(color))
        return;
    screen_vertex_t v[4];
    place_vertices(context, corners_, 4, true, &v[0].x, sizeof(screen_vertex_t));
    for (screen_vertex_t& p : v)
        p.color = color;
    draw_fan(screen_fvf, v, 2, sizeof(screen_vertex_t), nullptr);
}

} // namespace detail

// ---- solid box ----

solid_box_t::solid_box_t(const frect_t& rect, D3DCOLOR color, double alpha)
    : detail::solid_box_t<solid_box_t>(rect, color, alpha) {}

void solid_box_t::prepare(const graphic::draw_context_t&) {
    if (built_geometry_ == counter(geometry))
        return;
    built_geometry_ = counter(geometry);
    const frect_t& r = rect();
    set_corners(r.left, r.top, r.right, r.bottom);
}

// ---- solid gauge ----

solid_gauge_t::solid_gauge_t(const frect_t& rect, directional_t dir, D3DCOLOR color, double alpha)
    : detail::solid_box_t<solid_gauge_t>(rect, color, alpha), writable_dir_t<solid_gauge_t, directional_t>(
                                                                  dir),
      built_content_(unbuilt(content)) {}

void solid_gauge_t::prepare(const graphic::draw_context_t&) {
    if (built_geometry_ == counter(geometry) && built_content_ == counter(content))
        return;
    built_geometry_ = counter(geometry);
    built_content_ = counter(content);
    const frect_t& r = rect();
    float l = r.left, t = r.top, rt = r.right, b = r.bottom;
    const double ratio = gauge_ratio(value(), minimum(), maximum());
    if (ratio <= 0) {
        set_corners(l, t, l, t);
        return;
    }
    if (ratio < 1) {
        switch (dir()) {
        case up:
            t = float(b + (t - b) * ratio);
            break;
        case right:
            rt = float(l + (rt - l) * ratio);
            break;
        case down:
            b = float(t + (b - t) * ratio);
            break;
        case left:
            l = float(rt + (l - rt) * ratio);
            break;
        }
    }
    set_corners(l, t, rt, b);
}

// ---- gradation box ----

gradation_box_t::gradation_box_t(const frect_t& rect, directional_t dir, D3DCOLOR first, D3DCOLOR second,
                                 double alpha, float band)
    : detail::gradation_box_t<gradation_box_t>(rect, dir), first_(first), second_(second), alpha_(alpha),
      band_(band) {}

void gradation_box_t::prepare(const graphic::draw_context_t&) {
    if (built_geometry_ == counter(geometry))
        return;
    built_geometry_ = counter(geometry);
    const frect_t& r = rect();
    const float l = r.left, t = r.top, rt = r.right, b = r.bottom, L = band_;
    const bool whole = std::isnan(L);
    auto clamp = [](float v, float lo, float hi) { return std::min(std::max(v, lo), hi); };
    auto set = [&](std::initializer_list<std::pair<float, float>> points) {
        int i = 0;
        for (auto [x, y] : points)
            corners_[i++] = {x, y, 0};
    };
    switch (dir()) {
    case up: {
        const float h = whole ? b : clamp(t + L, t, b);
        set({{rt, h}, {rt, b}, {l, b}, {l, h}, {l, t}, {rt, t}});
        break;
    }
    case right: {
        const float a = whole ? l : clamp(rt - L, l, rt);
        set({{a, b}, {l, b}, {l, t}, {a, t}, {rt, t}, {rt, b}});
        break;
    }
    case down: {
        const float h = whole ? t : clamp(b - L, t, b);
        set({{l, h}, {l, t}, {rt, t}, {rt, h}, {rt, b}, {l, b}});
        break;
    }
    case left: {
        const float a = whole ? rt : clamp(l + L, l, rt);
        set({{a, t}, {rt, t}, {rt, b}, {a, b}, {l, b}, {l, t}});
        break;
    }
    }
}

void gradation_box_t::draw(const graphic::draw_context_t& context) {
    const double a = alpha_ * context.alpha;
    const D3DCOLOR first = apply_opacity(first_, a), second = apply_opacity(second_, a);
    if (!visible(first) && !visible(second))
        return;
    screen_vertex_t v[6];
    place_vertices(context, corners_, 6, true, &v[0].x, sizeof(screen_vertex_t));
    for (int i = 0; i < 6; ++i)
        v[i].color = i < 4 ? first : second;
    draw_fan(screen_fvf, v, 4, sizeof(screen_vertex_t), nullptr);
}

} // namespace quillon::widget
