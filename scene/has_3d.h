// The 3D layer of a scene core: a camera that follows its target smoothly, the field map with its models
// and view blocks, blob shadows, render nodes drawn in eight numbered passes and the effect layers between
// them. The battle core derives from it; the camp holds one for its 3D views.
#pragma once

#include "qlib/basic_string.h"
#include "qlib/noncopyable.h"
#include "scene/devoverlay.h"
#include "scene/field_services.h"
#include "scene/graphic_scopes.h"
#include "scene/nodes.h"
#include "scene/render_nodes.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

class core_t;
namespace SHADOW {
class shadow_t;
}

struct camera_goal_t {
    float yaw, pitch, distance;
    float eye_x, eye_y, eye_z;
    float lag_x, lag_y, lag_z;
};

struct fade_t {
    float value;
    float start;
    double elapsed;
    double duration;
};

// The two field view blocks of a layer (what the field loader delivers, and the working copy the camera,
// perspective and lights act on), the camera and perspective records it follows, a camera move and shakes.
struct view_t {
    view_t();

    std::unique_ptr<field_view_t> loaded;
    std::unique_ptr<field_view_t> working;
    std::shared_ptr<graphic::raw_camera_t> camera;
    std::unique_ptr<camera_goal_t> goal;
    std::shared_ptr<graphic::raw_camera_t> camera_ones;
    std::shared_ptr<graphic::_FLDPERS> perspective;
    std::shared_ptr<graphic::_FLDPERS> perspective_factors;
    std::vector<fade_t> shakes;
};

// The view of the last 3D draw, read by the battle's grid drawing.
struct view_snapshot_t {
    int32_t revision = -1; // never 0; changes when the projection or the viewport changes
    D3DVIEWPORT9 stored_viewport{};
    D3DXMATRIX stored_view_projection{};
    D3DVIEWPORT9 viewport{};
    D3DXMATRIX view{}, projection{};
    float fov = 0, aspect = 0, zn = 0, zf = 0;
    D3DXVECTOR3 eye{0, 0, 0}, look_at{0, 0, 0};
    float distance = 0, pitch = 0, yaw = 0;
    D3DXVECTOR3 direction{0, 0, 0}, horizontal_direction{0, 0, 0};
};
extern view_snapshot_t view_snapshot;
// Reads the device's viewport and transforms into the snapshot.
void update_view_snapshot();

// An object that owns an optional inversion scope, switched by the field renderer's stages.
struct invert_holder_t {
    std::optional<graphic::auto_invert_texture01_t> scope;
    bool running = false;
};

class has_3d_t {
  public:
    enum LAYER : int32_t { LAYER_OPAQUE = 0, LAYER_END = 1 };

    // A function called once when its record's last owner lets go (after the next 3D frame was drawn).
    struct rendered_function_t {
        explicit rendered_function_t(std::function<void()> f) : function(std::move(f)) {}
        ~rendered_function_t() {
            if (function)
                function();
        }
        std::function<void()> function;
    };

    using loader_t = std::function<bool(view_t&, CFieldMap*, std::vector<CModel*>&)>;

    class implement_t;

    has_3d_t();
    ~has_3d_t();
    has_3d_t(const has_3d_t&) = delete;
    has_3d_t& operator=(const has_3d_t&) = delete;

    // Joins the core's advance and input lists and its overlay's suppliers.
    void attach(core_t& core);
    // Both callbacks must be set (an empty one throws std::bad_function_call).
    void draw(const std::function<void()>& before, const std::function<void(LAYER)>& layer);

    std::shared_ptr<implement_t> implement;
    implement_t* impl;
    std::shared_ptr<rendered_function_t> rendered;
    // The draw mode word the battle sets after a field load (1, plus 4 for a flagged floor).
    int32_t draw_mode = 0;
};

// (noncopyable through its advance-node base)
class has_3d_t::implement_t : public advancer::node_t,
                              public inputter::node_t,
                              public devoverlay::supplier_t,
                              public std::enable_shared_from_this<implement_t> {
  public:
    implement_t();
    ~implement_t() override;

    void advance(const inputter::state_t& state) override;
    void input(const inputter::state_t&) override {}
    const WCHAR* text(int index) override { return debug_text(index); }

    // Camera smoothing with dt, then apply_view.
    void advance_camera(double dt);
    // Puts the working view into the device (shaking from a private random state).
    void apply_view();
    bool load_field(const loader_t& loader);
    void draw(const std::function<void()>& before, const std::function<void(LAYER)>& layer);

    void set_camera_target(float x, float y, float z, const D3DXVECTOR3& lags);
    void set_camera_target(float x, float y, float z, float lag);
    void set_camera_target(float x, float y, float z);
    void set_camera_angles(float yaw, float pitch, float distance, float lag_x, float lag_y, float lag_z);
    void finish_camera_move();
    // Lags: target (x, y, z), angles (yaw and pitch), distance.
    void set_camera(const std::shared_ptr<graphic::raw_camera_t>& camera, float lag_x, float lag_y,
                    float lag_z, float lag_angles, float lag_distance);
    void set_perspective(const std::shared_ptr<graphic::_FLDPERS>& perspective, float lag_fov,
                         float lag_aspect, float lag_near, float lag_far);
    int32_t find_free_light();
    // Slots 0 to 7 only.
    bool set_light(int32_t slot, const D3DLIGHT9& light);
    // A shared map from mesh name to mesh over the field's models (a name keeps its first mesh).
    void collect_meshes(std::vector<std::shared_ptr<void>>& holders);
    const WCHAR* debug_text(int index);
    // Starts or ends a holder's inversion scope at the field renderer's stages; always 0.
    static int32_t invert_stage_hook(const std::weak_ptr<invert_holder_t>& holder, bool active,
                                     int32_t stage);
    // Gives every field model the layer's inversion hook: while the layer's inversion holder lives, the
    // models draw inverted at the inverting stages.
    void hook_models_to_inversion();

    // The field renderer's hook: the content of the layer's stages (nothing while the pass bits are set).
    bool on_field_stage(int32_t stage, uint32_t pass_bits);
    // The shadow pass: every live shadow in the list with subtractive blending.
    void draw_shadows(const render::param_t& param);
    void draw_pass(int blend_ex_preset, int32_t pass, int32_t effect_layer);
    void draw_pass_saving(int blend_ex_preset, int32_t pass, int32_t effect_layer);
    void render_pass(int32_t pass);

    core_t* core = nullptr;
    CFieldMap* field = nullptr;
    std::vector<CModel*> models;
    uint8_t fog = 0;
    std::function<void(LAYER)> layer_callback;
    int32_t frame = 0;
    std::u16string debug_lines[2];
    int32_t opaque_stage = 1;
    std::weak_ptr<void> effect_owner;
    std::weak_ptr<void> second_owner;
    std::vector<std::weak_ptr<SHADOW::shadow_t>> shadows;
    render::container_t renders;
    std::unique_ptr<view_t> view;
    D3DXVECTOR3 target_lags{1.0f, 1.0f, 1.0f};
    // The running time stop's token and inversion holder, while anybody holds them.
    std::weak_ptr<void> time_stop_token;
    std::weak_ptr<invert_holder_t> invert_holder;

  private:
    static bool stage_hook(int32_t stage, uint32_t pass_bits, void* context);
    static int model_invert_hook(CModel* model, int phase, int stage, int order, uint32_t mask, void* context,
                                 void* user);
    void release_models();
};

} // namespace quillon::core
