// The model body of a puppet: an X-file model that plays named animation sets with cross-fades from the last
// pose really shown, counts loops, turns smoothly toward its target facing, places itself in the world, shows
// or hides itself per pass, applies the puppet's alpha to its mesh and hands out locaters of its frames.
#pragma once

#include "battle/interface/puppet/holder_t.h"

#include <deque>

class CModel;
class D3DObject;
struct D3DFrame;
struct D3DObjEventKeyData;

namespace quillon::puppet {

// One motion the model started.
struct motion_history_entry_t {
    int32_t index = -1;
    double period = 0.0;
    uint32_t mode = 0;    // 0 loop, 1 hold at the end
    double reached = 0.0; // the position it had reached when the next motion was prepared
};

// Loads a model from the mesh folder ("mesh\<name>.x" with its ".txt" material extension when there is one),
// through the battle's model loader when one is kept; one reference for the caller, or null. Names that
// climb out of the mesh folder are refused.
CModel* load_model(const wide_t& name, int32_t load_flag, uint32_t options);

// The model's first frame (a frame before its children) whose name ends with `name`, or null.
D3DFrame* find_model_frame(CModel* model, const char* name);

// Reduces a start position beyond whole periods of a counted loop: each whole period skipped uses up one
// loop. A period that is not positive and finite gives start 0; a negative count becomes 0.
void wrap_loop_start(double& start, int32_t& count, double period);

class model_t : public holder_t {
  public:
    static constexpr uint32_t mode_loop = 0;
    static constexpr uint32_t mode_hold = 1;
    static constexpr size_t history_size = 10;

    // Loads the model of `name`; with an owner the model's draws run the owner's render hook.
    model_t(const wide_t& name, bool fast_turn, int32_t load_flag, implement_t* owner);
    ~model_t() override;

    void collect(std::vector<std::shared_ptr<const void>>& out) override;
    void reset_facing() override;
    float facing() override { return reported_facing; }
    std::unique_ptr<locater_t> find_locater(const std::shared_ptr<implement_t>& owner,
                                            const char* name) override;
    void on_model_draw(CModel* model) override;
    double motion_length(const narrow_t& name) override;
    double exact_motion_length(const narrow_t& name) override;
    bool play(const narrow_t& name, double blend, bool random_start) override;
    bool play_range(const narrow_t& name, double blend, double start) override;
    bool play_loop(const narrow_t& name, double blend, double start, int32_t count) override;
    void stop() override;
    int32_t frame_rate() override { return 60; }
    void turn(double dt) override;
    void update_transform(const render::param_t* context, const D3DXVECTOR3& position,
                          const D3DXVECTOR2& scale, float tilt, float pivot, float marker,
                          D3DCOLOR colour) override;
    void render(const render::param_t& context, int32_t alpha, render_param_t* source) override;

    CModel* model = nullptr;
    int32_t load_flag = 0;
    int32_t loop_count = 0;
    int32_t current_motion = -1;
    D3DXVECTOR3 last_position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR2 last_scale{0.0f, 0.0f};
    float last_facing = 0.0f;
    float last_tilt = 0.0f;
    float last_pivot = 0.0f;
    float displayed_facing;
    float reported_facing = 0.0f;
    float turn_rate;
    int32_t alpha = 255;
    std::shared_ptr<int32_t> mesh_alpha;        // shared by every holder whose model draws the same mesh
    std::deque<motion_history_entry_t> history; // newest first
    double last_blend = 0.0;                    // the transition the last start used

  private:
    struct lookup_t {
        int32_t index = -1;
        double period = 0.0;
    };
    lookup_t lookup_motion(const narrow_t& name);
    double transition_time(const lookup_t& next);
    bool begin_motion(const lookup_t& motion, uint32_t mode, void (*end)(model_t*), double blend,
                      double start);
    double blend_time(const lookup_t& next, double requested);
    // One model update by dt with the update flag set for the call.
    void update_model(double dt);
    static void on_animation_end(D3DObject* object, const char* set, const D3DObjEventKeyData* key,
                                 void* user);
    static void count_down(model_t* self);
    static void stop_at_end(model_t* self);

    void (*end_callback_)(model_t*) = nullptr;
};

} // namespace quillon::puppet
