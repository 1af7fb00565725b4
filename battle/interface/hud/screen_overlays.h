// The overlays that change the whole battle view while a battle state lasts: the targeting sight (a black
// veil with a hole around its target), the HUD's dimming (the loss), the darkness of the stage (a negative
// light and a scaled ambient colour) and the miasma picture.
#pragma once

#include "battle/interface/gauge_value.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"
#include "scene/suicider.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillon {
namespace graphic {
class texture_t;
}
namespace widget {
class image_box_t;
}
} // namespace quillon

namespace quillon::Interface {

class implement_t;
class cockpit_t;

class scope_t : public suicider::node_t, public draw::node_t, public advancer::node_t {
  public:
    static constexpr int32_t draw_priority = 0x7FFF8004;
    struct vertex_t {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };
    using grid_t = std::array<vertex_t, 16>;
    // The 54 indices of the nine cells of the 4x4 grid.
    static const std::array<uint16_t, 54>& indices();

    // Fully shown at once with `at_once`, else fading in; the caller registers it with the core.
    scope_t(implement_t* implement, int32_t size_kind, bool at_once);

    // Places the grid's columns and rows around the hole's centre moved by `offset`; the outer ones reach
    // the interface rectangle's edges.
    void build_grid(grid_t& vertices, const D3DXVECTOR2& offset) const;
    void advance(const inputter::state_t& step) override;
    void draw(const graphic::draw_context_t& context) override;

    implement_t* implement;
    std::shared_ptr<graphic::texture_t> hole;
    grid_t grid;
    std::optional<grid_t> shifted_grid;
    double fade;
    std::vector<std::weak_ptr<const void>> holders;
    int32_t size_kind;
    float half_width, half_height;
    float anchor_x = 0.5f, anchor_y;
};

class loss_t : public advancer::node_t, public suicider::node_t {
  public:
    explicit loss_t(std::weak_ptr<cockpit_t> cockpit) : advancer::node_t(0), cockpit(std::move(cockpit)) {}

    // Dims (a new loss token; footers of marker kinds 12 and 13 hold their HP back while it lives) or, with
    // `restore`, lets the token go; a jump lands in the next step.
    void set(bool restore, bool jump);
    // Hands the level to the status panels that differ from it.
    void apply();
    void advance(const inputter::state_t& step) override;

    std::weak_ptr<cockpit_t> cockpit;
    double level = 1.0;
    std::shared_ptr<int32_t> token;
};

class dark_t : public suicider::node_t, public advancer::node_t, public suicider::has_on_suicide {
  public:
    dark_t(implement_t* implement, float level);

    void advance(const inputter::state_t& step) override;
    void step();
    // The negative light in its slot and the darkened ambient colour (the base colour again at level 0).
    void apply_light();
    void on_suicide(bool released_by_owner) override;

    int32_t state = 0; // 0 fade-in, 1 hold, 2 fade-out, 3 end
    bool active = true;
    double target;
    double timer = 0.0;
    double level = 0.0;
    int32_t light_slot = -1;
    D3DLIGHT9 light{};
    bool light_ready = true;
    implement_t* implement;
};

class miasma_t : public suicider::node_t, public advancer::node_t {
  public:
    // The caller registers the picture in the core's draw list.
    miasma_t();

    // The opacity of a configured level (a level past the count takes the last one); the first value shows
    // at once, later ones ease in unless `jump`.
    void set_level(int32_t level, bool jump);
    void apply();
    void advance(const inputter::state_t& step) override;

    gauge_value_t opacity;
    bool changed = false;
    std::shared_ptr<widget::image_box_t> image;
};

// The base and the working ambient colours of the stage's view blocks (null without them).
D3DCOLOR* base_ambient(implement_t* implement);
D3DCOLOR* working_ambient(implement_t* implement);

} // namespace quillon::Interface
