// The camp's 3D view: the 3D layer the camp's game-state view hands out, with the facility's background
// picture drawn as a full-screen quad in the opaque layer and the camera and perspective of the camp.
#pragma once

#include "app/D3DTexture.h"
#include "data/CampIo.h"
#include "scene/has_3d.h"
#include "scene/pre_shared.h"

#include <memory>

namespace quillon::camp {

class system_t;

class holder3d_view_t : public camp_io_t::holder3d_t, public core::has_3d_t, public draw::node_t {
  public:
    holder3d_view_t(const std::shared_ptr<holder3d_view_t>& self, system_t& system);
    ~holder3d_view_t() override;

    void* part_3d() override { return static_cast<core::has_3d_t*>(this); }
    void draw(const graphic::draw_context_t& context) override;
    // The background quad (nothing without a background).
    void draw_background();

    float scale = 1.0f;
    system_t* system;
    std::shared_ptr<D3DTexture> background;
    D3DTexture::ScreenVertex vertices[4]{};
};

// The factory the camp's game-state view calls with its scene (the camp system).
std::shared_ptr<camp_io_t::holder3d_t> make_holder3d(void* scene);

} // namespace quillon::camp
