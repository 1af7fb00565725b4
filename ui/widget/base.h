// The widget library's common ground: the base with its three change counters, the typed property mix-ins
// (a readable part holding the value and a writable part whose setter moves a counter), colour composition,
// pixel snapping, the screen vertex formats and the drawing of one fan of screen vertices.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/graphic_scopes.h"
#include "scene/nodes.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace quillon::widget {

// The side towards which a gauge fills and at which a gradation box fades.
enum directional_t : int32_t { up = 0, right = 1, down = 2, left = 3 };

// A rectangle in pixels.
struct frect_t {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const frect_t& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The counters every writable property moves: geometry, content and colour.
enum counter_id : int { geometry = 0, content = 1, colour = 2 };

struct base_t {
    virtual ~base_t() = default;
    // Raises one counter (wrapping, never undefined).
    void touch(counter_id which) { counters[which] = int32_t(uint32_t(counters[which]) + 1u); }
    int32_t counter(counter_id which) const { return counters[which]; }
    // The value a widget stores as "built" at construction, so that its first update builds.
    int32_t unbuilt(counter_id which) const { return int32_t(uint32_t(counters[which]) - 1u); }

    int32_t counters[3] = {0, 0, 0};
};

namespace detail {
// The setter's common step: stores and counts only a real change.
template <class V> bool assign(base_t& base, V& stored, const V& value, counter_id which) {
    if (stored == value)
        return false;
    stored = value;
    base.touch(which);
    return true;
}
inline bool same(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return a.x == b.x && a.y == b.y;
}
} // namespace detail

// ---- position ----

template <class V> struct readable_position_t {
    explicit readable_position_t(const V& p) : position_(p) {}
    const V& position() const { return position_; }

  protected:
    V position_;
};
template <class T, class V> struct writable_position_t : virtual base_t, readable_position_t<V> {
    explicit writable_position_t(const V& p) : readable_position_t<V>(p) {}
    T& set_position(const V& p) {
        if (!detail::same(this->position_, p)) {
            this->position_ = p;
            touch(geometry);
        }
        return static_cast<T&>(*this);
    }
};

// ---- rectangle ----

struct readable_rect_t {
    explicit readable_rect_t(const frect_t& r) : rect_(r) {}
    const frect_t& rect() const { return rect_; }

  protected:
    frect_t rect_;
};
template <class T> struct writable_rect_t : virtual base_t, readable_rect_t {
    explicit writable_rect_t(const frect_t& r) : readable_rect_t(r) {}
    T& set_rect(const frect_t& r) {
        detail::assign(*this, rect_, r, geometry);
        return static_cast<T&>(*this);
    }
};

// ---- alpha and colour ----

struct readable_alpha_t {
    explicit readable_alpha_t(double a = 1.0) : alpha_(a) {}
    double alpha() const { return alpha_; }

  protected:
    double alpha_;
};
template <class T> struct writable_alpha_t : virtual base_t, readable_alpha_t {
    explicit writable_alpha_t(double a = 1.0) : readable_alpha_t(a) {}
    T& set_alpha(double a) {
        detail::assign(*this, alpha_, a, colour);
        return static_cast<T&>(*this);
    }
};

struct readable_color_t : readable_alpha_t {
    readable_color_t(D3DCOLOR c, double a) : readable_alpha_t(a), color_(c) {}
    D3DCOLOR color() const { return color_; }

  protected:
    D3DCOLOR color_;
};
template <class T> struct writable_color_t : virtual base_t, readable_color_t {
    explicit writable_color_t(D3DCOLOR c = 0xFFFFFFFF, double a = 1.0) : readable_color_t(c, a) {}
    T& set_color(D3DCOLOR c) {
        detail::assign(*this, color_, c, colour);
        return static_cast<T&>(*this);
    }
    T& set_alpha(double a) {
        detail::assign(*this, alpha_, a, colour);
        return static_cast<T&>(*this);
    }
};

// ---- rounding ----

struct readable_round_t {
    explicit readable_round_t(bool r) : round_(r) {}
    bool round() const { return round_; }

  protected:
    bool round_;
};
template <class T> struct writable_round_t : virtual base_t, readable_round_t {
    explicit writable_round_t(bool r) : readable_round_t(r) {}
    T& set_round(bool r) {
        detail::assign(*this, round_, r, content);
        return static_cast<T&>(*this);
    }
};

// ---- scale ----

template <class V> struct readable_scale_t {
    explicit readable_scale_t(const V& s) : scale_(s) {}
    const V& scale() const { return scale_; }

  protected:
    V scale_;
};
template <class T, class V> struct writable_scale_t : virtual base_t, readable_scale_t<V> {
    explicit writable_scale_t(const V& s) : readable_scale_t<V>(s) {}
    T& set_scale(const V& s) {
        if constexpr (std::is_same_v<V, D3DXVECTOR2>) {
            if (!detail::same(this->scale_, s)) {
                this->scale_ = s;
                touch(geometry);
            }
        } else {
            detail::assign(*this, this->scale_, s, geometry);
        }
        return static_cast<T&>(*this);
    }
};

// ---- alignment ----

// Horizontal -1 left edge at the position, 0 centred, 1 right edge; vertical -1 top, 0 centred, 1 baseline,
// 2 bottom (each text widget gives its exact offsets).
struct readable_align_t {
    int32_t align_x() const { return align_x_; }
    int32_t align_y() const { return align_y_; }

  protected:
    int32_t align_x_ = 0, align_y_ = 0;
};
template <class T> struct writable_align_t : virtual base_t, readable_align_t {
    T& set_align(int32_t x, int32_t y) {
        if (x != align_x_ || y != align_y_) {
            align_x_ = x;
            align_y_ = y;
            touch(content);
        }
        return static_cast<T&>(*this);
    }
};

// ---- direction ----

template <class V> struct readable_dir_t {
    explicit readable_dir_t(V d) : dir_(d) {}
    V dir() const { return dir_; }

  protected:
    V dir_;
};
// A direction change moves the geometry counter: the gradation box and both gauges rebuild on it.
template <class T, class V> struct writable_dir_t : virtual base_t, readable_dir_t<V> {
    explicit writable_dir_t(V d) : readable_dir_t<V>(d) {}
    T& set_dir(V d) {
        detail::assign(*this, this->dir_, d, geometry);
        return static_cast<T&>(*this);
    }
};

// ---- range and value ----

template <class V> struct readable_range_t {
    V minimum() const { return min_; }
    V maximum() const { return max_; }

  protected:
    V min_ = V(0), max_ = V(1);
};
template <class T, class V> struct writable_range_t : virtual base_t, readable_range_t<V> {
    T& set_range(V minimum, V maximum) {
        if (!(this->min_ == minimum && this->max_ == maximum)) {
            this->min_ = minimum;
            this->max_ = maximum;
            touch(content);
        }
        return static_cast<T&>(*this);
    }
};

template <class V> struct readable_value_t {
    V value() const { return value_; }

  protected:
    V value_ = V(0);
};
template <class T, class V> struct writable_value_t : virtual base_t, readable_value_t<V> {
    T& set_value(V v) {
        detail::assign(*this, this->value_, v, content);
        return static_cast<T&>(*this);
    }
};

// ---- line width ----

struct readable_width_t {
    explicit readable_width_t(float w) : width_(w) {}
    float width() const { return width_; }

  protected:
    float width_;
};
template <class T> struct writable_width_t : virtual base_t, readable_width_t {
    explicit writable_width_t(float w) : readable_width_t(w) {}
    T& set_width(float w) {
        detail::assign(*this, width_, w, geometry);
        return static_cast<T&>(*this);
    }
};

// ---- colour, snapping, vertices ----

// The colour under an alpha multiplier: unchanged at exactly 1.0, else the alpha byte scaled (truncated,
// clamped to 0..255).
D3DCOLOR apply_opacity(D3DCOLOR color, double alpha);
// A colour with alpha byte 0 draws nothing.
inline bool visible(D3DCOLOR color) {
    return color >= 0x01000000u;
}

// Nearest integer, halves to the even neighbour.
inline float round_half_even(float v) {
    return std::nearbyint(v);
}
inline double round_half_even(double v) {
    return std::nearbyint(v);
}

// Pre-transformed coloured vertex (FVF 0x44) and its textured form (FVF 0x144).
struct screen_vertex_t {
    float x, y, z, rhw;
    D3DCOLOR color;
};
struct textured_vertex_t {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(screen_vertex_t) == 20 && sizeof(textured_vertex_t) == 28, "screen vertex layouts");
constexpr DWORD screen_fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD textured_fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Whether the context's transform is the shared identity (compared by pointer).
bool is_identity(const graphic::draw_context_t& context);
// Local corners to screen positions: transformed by the context's matrix (copied for the identity),
// rounded half to even when `snap` and the context's point flag are set, then shifted by -0.5. The
// positions go to the first three floats of each vertex (stride bytes apart); rhw becomes 1.
void place_vertices(const graphic::draw_context_t& context, const D3DXVECTOR3* corners, size_t count,
                    bool snap, float* vertices, size_t stride);

// Draws a fan of vertices with the FVF, stage 0 bound to the holder's texture (none for a null holder); the
// FVF and the stage-0 texture are put back afterwards when they could be read.
void draw_fan(DWORD fvf, const void* vertices, UINT primitives, UINT stride,
              const std::shared_ptr<graphic::texture_t>* texture);

} // namespace quillon::widget
