// Pop-ups over a cell of the battle floor: a picture or a small unit figure that follows the cell on the
// screen, rises above it, grows, fades in, holds and fades out, and may fire a one-shot effect near its end.
#pragma once

#include "battle/interface/actor/shape_t.h"
#include "battle/stratum/grid.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/suicider.h"
#include "ui/widget/image_box.h"

#include <cstdint>
#include <memory>

namespace quillon::Interface {
class interface_t;
}

namespace quillon::Interface::POP_ANY {

// A picture box as a shape, in layout coordinates.
class image_shape_t : public shape_t {
  public:
    // The box of the image-info id at the pop-ups' draw priority, unrounded, in the core's draw list.
    image_shape_t(core::core_t* core, int32_t image_id);

    void set_position(float x, float y) override;
    void set_scale(float s) override;
    void set_alpha(double a) override;

    std::shared_ptr<widget::image_box_t> image;
};

// A unit figure (which works in screen pixels) as a shape in layout coordinates.
class shape_ex : public shape_t {
  public:
    shape_ex(std::shared_ptr<shape_t> inner, float scale) : inner(std::move(inner)), scale(scale) {}

    void set_position(float x, float y) override;
    void set_scale(float s) override;
    void set_alpha(double a) override;

    std::shared_ptr<shape_t> inner;
    float scale;
};

// A motion preset (times in seconds from the start, distances in layout units).
struct motion_t {
    double fade_in_end;
    double hold_end;
    double end;
    double rise_duration;
    float y_offset;
    float rise_height;
    double scale_duration;
    float scale_from;
    float scale_to;
};
// Preset 0, 2, 3 and 4 by their index; every other index is preset 1.
const motion_t& motion_preset(int32_t index);

// The one-shot effect a pop-up fires near its end.
struct singly_request_t {
    interface_t* handle;
    int32_t kind;
    int32_t unit;
    stratum::grid_rect area;
    double time_offset;
};

class pop_any_t : public advancer::node_t, public suicider::node_t {
  public:
    // Enters the core's advance and self-removal lists and places the shape once.
    pop_any_t(const std::shared_ptr<pop_any_t>& self, core::core_t* core, stratum::grid_point cell,
              const motion_t& motion, std::unique_ptr<singly_request_t> request,
              std::shared_ptr<shape_t> shape);

    void advance(const inputter::state_t& step) override;
    // Follows the cell, rises, grows and fades by the elapsed time; fires the effect when it is due.
    void update();

    D3DXVECTOR3 world;
    const motion_t* motion;
    std::shared_ptr<shape_t> shape;
    std::unique_ptr<singly_request_t> request;
    double elapsed = 0.0;
};

} // namespace quillon::Interface::POP_ANY
