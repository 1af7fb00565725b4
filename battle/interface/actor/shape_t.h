// Standalone unit figures placed at a point of the screen rather than on the battle grid: a sprite figure (a
// 2D draw node showing the unit's sprite) or a model figure (the unit's model placed in the 3D scene so that
// it is seen at that point, turned toward the camera). The unit's "btActor" row chooses which.
#pragma once

#include "data/PresentationRows.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/render_nodes.h"

#include <cstdint>
#include <memory>

class CModel;
class ISprite;

namespace quillon {
namespace core {
class core_t;
class has_3d_t;
} // namespace core
} // namespace quillon

namespace quillon::Interface {

class shape_t {
  public:
    // The screen point in pixels.
    virtual void set_position(float x, float y) = 0;
    // The figure's scale factor.
    virtual void set_scale(float s) = 0;
    // The opacity, 0 to 1 (clamped).
    virtual void set_alpha(double a) = 0;
    virtual ~shape_t() = default;
};

// The opacity byte of an opacity (rounded, clamped to 0..255).
int32_t opacity_byte(double a);

class sprite_shape_t : public draw::node_t,
                       public shape_t,
                       public pre_shared::enable_pre_shared_from_this<sprite_shape_t> {
  public:
    static constexpr int32_t hud_priority = 0x7FFF8006;

    // Starts the first of "STAND_1", "RUN_1" and "BASIC_1" the unit's sprite has; registers itself in the
    // core's draw list only when the sprite exists.
    sprite_shape_t(const std::shared_ptr<sprite_shape_t>& self, core::core_t* core, const actorinf_t& row,
                   draw::priority_id priority);
    ~sprite_shape_t();

    void set_position(float x, float y) override;
    void set_scale(float s) override;
    void set_alpha(double a) override;
    // Nothing while the sprite's alpha byte is 0.
    void draw(const graphic::draw_context_t& context) override;

    ISprite* sprite = nullptr;
    float base_scale;
};

class model_shape_t : public render::node_t,
                      public shape_t,
                      public pre_shared::enable_pre_shared_from_this<model_shape_t> {
  public:
    // Loads the row's model and registers itself in the layer's render list when it loaded.
    model_shape_t(const std::shared_ptr<model_shape_t>& self, const actorinf_t& row, core::has_3d_t* layer);
    ~model_shape_t();

    // Also the forward tilt: -35 degrees at the top of the layout, -5 at its bottom.
    void set_position(float x, float y) override;
    void set_scale(float s) override;
    void set_alpha(double a) override;
    // Places the model to be seen at the screen point at its scale, and applies a changed opacity.
    void prepare(const inputter::state_t& step) override;
    void render(const render::param_t&) override {}

    CModel* model = nullptr;
    float x = 0.0f, y = 0.0f;
    float tilt = 0.0f;
    float scale = 1.0f;
    float base_scale;
    int32_t alpha = 255;
    int32_t applied_alpha = 255;
    D3DXMATRIX matrix;
    bool placed = false; // a matrix was handed over once
};

// A sprite figure at the HUD's pop-up priority for kind 'S', a model figure for kind 'M', else nothing.
// Neither position, scale nor opacity is set.
std::shared_ptr<shape_t> make_shape(core::core_t* core, core::has_3d_t* layer, const actorinf_t& row);
std::shared_ptr<sprite_shape_t> make_sprite_shape(core::core_t* core, const actorinf_t& row,
                                                  draw::priority_id priority);
std::shared_ptr<model_shape_t> make_model_shape(const actorinf_t& row, core::has_3d_t* layer);

} // namespace quillon::Interface
