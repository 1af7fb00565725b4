// Marks drawn in screen space beside a battle actor: the flip-book of the actor's condition icons and the
// emotion mark over its head. Both follow the actor's projected position, scale with its cell on screen and
// take its fade.
#pragma once

#include "scene/draw_tree.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillon {
namespace core {
class core_t;
}
namespace widget {
class image_box_t;
}
} // namespace quillon

namespace quillon::Interface {

class actor_t;

// A flip-book of images that turns a page every half second (one image holds).
class patapata_images_t : public advancer::node_t,
                          public draw::has_children_t,
                          public pre_shared::enable_pre_shared_from_this<patapata_images_t> {
  public:
    static constexpr int32_t draw_priority = 0x7FFF8000;

    patapata_images_t(const std::shared_ptr<patapata_images_t>& self, core::core_t* core,
                      const std::shared_ptr<actor_t>& owner, std::vector<int32_t> ids);
    virtual ~patapata_images_t();

    void advance(const inputter::state_t& step) override;
    void draw(const graphic::draw_context_t& parent) override;
    // The mark's scale for a cell `w` pixels wide on screen.
    virtual float mark_scale(float w) = 0;
    // The offset in layout pixels from the actor's projected foot point.
    virtual std::pair<float, float> mark_offset(float s, float h) = 0;
    // Shows the next id above the current one (wrapping round); a single id holds.
    void flip();
    // Takes a new id list (sorted, without duplicates); a list that lost the page on show, or that had one
    // page, turns at once.
    void set_ids(const std::vector<int32_t>& ids);
    void set_image(std::shared_ptr<widget::image_box_t> next, bool hold);

    std::weak_ptr<actor_t> actor;
    double timer;
    std::shared_ptr<widget::image_box_t> image;
    int32_t layout_x = 0, layout_y = 0;
    float layout_scale = 0.0f, layout_height = 0.0f;
    bool laid_out = false;
    int32_t bone_builds = 0; // how often the bone was rebuilt (tests)
    core::core_t* core;
    std::vector<int32_t> images;
    int32_t current = 0;
};

// The condition icons of an actor.
class conditions_t : public patapata_images_t {
  public:
    using patapata_images_t::patapata_images_t;
    float mark_scale(float w) override;
    std::pair<float, float> mark_offset(float s, float h) override;
};

// An emotion mark, sized by its owner.
class manpu_t : public patapata_images_t {
  public:
    manpu_t(const std::shared_ptr<manpu_t>& self, core::core_t* core, const std::shared_ptr<actor_t>& owner,
            std::vector<int32_t> ids, float size);
    float mark_scale(float w) override;
    std::pair<float, float> mark_offset(float s, float h) override;
    void set_mark_size(float size) { mark_size = size; }

    float mark_size;
    float mark_unit;
};

} // namespace quillon::Interface
