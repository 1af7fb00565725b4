// The body of a puppet behind one interface: the holder base with the fields every body has, the list of
// advance nodes bound to it, and the factory that makes a holder from a puppet's kind letter.
#pragma once

#include "battle/interface/puppet/puppet_data.h"
#include "platform/d3dx9/d3dx9math.h"
#include "qlib/noncopyable.h"

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CModel;

namespace quillon {
namespace advancer {
class node_t;
class container_t;
} // namespace advancer
namespace render {
struct param_t;
}
} // namespace quillon

namespace quillon::puppet {

class implement_t;
class locater_t;
class render_callback_param_t;
class render_param_t;

using render_callback_t = std::function<bool(const render_callback_param_t&)>;

// Advance nodes (stage-direction commands) bound to a body. When the list goes with its holder, the nodes
// still alive move to the advance container it remembers, so they go on without the body.
struct attached_nodes_t {
    explicit attached_nodes_t(advancer::container_t* container) : container(container) {}
    ~attached_nodes_t();
    attached_nodes_t(const attached_nodes_t&) = delete;
    attached_nodes_t& operator=(const attached_nodes_t&) = delete;

    std::vector<std::weak_ptr<advancer::node_t>> nodes;
    advancer::container_t* container;
};

class holder_t : noncopyable {
  public:
    holder_t() = default;
    virtual ~holder_t();

    // Appends a keep-alive reference to the body's graphic data.
    virtual void collect(std::vector<std::shared_ptr<const void>>& out) = 0;
    // The next update takes the target facing at once.
    virtual void reset_facing() {}
    virtual float facing() { return target_facing; }
    virtual bool late_draw() { return false; }
    virtual void set_late_draw(bool) {}
    virtual void on_render_callback(implement_t& puppet, const render_callback_t& callback);
    // A copy of the body for another puppet, or null.
    virtual std::unique_ptr<holder_t> clone() { return nullptr; }
    virtual std::unique_ptr<locater_t> find_locater(const std::shared_ptr<implement_t>& owner,
                                                    const char* name);
    virtual void on_model_draw(CModel* model);
    virtual void set_fog_fade(bool) {}
    virtual bool fog_fade() { return true; }
    virtual double motion_length(const narrow_t& name) = 0;
    virtual double exact_motion_length(const narrow_t& name) = 0;
    // A NaN blend time lets the holder choose its own transition.
    virtual bool play(const narrow_t& name, double blend, bool random_start) = 0;
    virtual bool play_range(const narrow_t& name, double blend, double start) = 0;
    virtual bool play_loop(const narrow_t& name, double blend, double start, int32_t count) = 0;
    virtual void stop() = 0;
    // Substeps per second the body wants (0: one per step).
    virtual int32_t frame_rate() { return 0; }
    virtual void turn(double dt) = 0;
    // `scale` is (horizontal, vertical); a NaN marker means none; the context may be null.
    virtual void update_transform(const render::param_t* context, const D3DXVECTOR3& position,
                                  const D3DXVECTOR2& scale, float tilt, float pivot, float marker,
                                  D3DCOLOR colour) = 0;
    virtual void render(const render::param_t& context, int32_t alpha, render_param_t* source) = 0;

    // Picks the directional variant for the target facing and view angle in the current direction mode:
    // writes `direction` and `mirrored` and returns the mirroring.
    bool choose_direction();

    bool playing = false;
    int32_t direction_mode = 0;
    int32_t direction = -1;
    bool mirrored = false;
    narrow_t motion_name;
    float last_view_angle = FLT_MAX;
    float last_target_facing = FLT_MAX;
    std::unique_ptr<attached_nodes_t> children;
    float target_facing = 0.0f;      // written by actors and commands
    float view_angle = 0.017453292f; // written by actors: plus or minus one degree
    bool base_inverted = false;
    bool direction_mirroring = false;
    bool inverted = false;
};

// The holder of a kind letter: 'M' a model, 'S' a sprite, any other a sprite holder without a sprite.
std::unique_ptr<holder_t> make_holder(int32_t kind, const wide_t& name, bool fast_turn, int32_t is_model,
                                      int32_t is_sprite, implement_t* owner);

// What make_holder makes holders with (tests give puppets bodies of their own); null restores the default.
using holder_maker_t = std::unique_ptr<holder_t> (*)(int32_t kind, const wide_t& name, bool fast_turn,
                                                     int32_t is_model, int32_t is_sprite, implement_t* owner);
void set_holder_maker_for_testing(holder_maker_t maker);

} // namespace quillon::puppet
