// The puppet: the displayable body of one battle unit, advanced and drawn by the battle scene. It owns its
// holder, the motion player and the passive motion queue, the face controller, accessories, shadow and
// trails, and the weakly held sources through which other components tint, dim, fade, pull forward and
// colour-invert it. Callers hold it through the handle puppet_t.
#pragma once

#include "battle/interface/puppet/holder_t.h"
#include "battle/interface/puppet/locater_t.h"
#include "battle/interface/puppet/puppet_data.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/render_nodes.h"

#include <array>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class CModel;

namespace quillon {
namespace core {
class core_t;
class has_3d_t;
} // namespace core
namespace graphic {
class auto_invert_texture01_t;
}
} // namespace quillon

namespace quillon::puppet {

class puppet_t;

using colour_source_t = std::array<float, 4>; // red, green, blue, alpha factors

// The five values an effect puppet's holder is made from.
struct effect_args_t {
    int32_t id = 0;
    bool world_time = false;
    int32_t word = 0;
    float a = 0.0f;
    float b = 0.0f;
};

// Something a passive request carries for its requester; the puppet only keeps it.
class passive_attachment_t {
  public:
    virtual ~passive_attachment_t() = default;
    virtual std::unique_ptr<passive_attachment_t> copy() const = 0;
};

class implement_t : public advancer::node_t,
                    public render::node_t,
                    public render_param_t,
                    public pre_shared::enable_pre_shared_from_this<implement_t> {
  public:
    class accessory_t;
    class face_t;
    class player_t;
    class shadow_t;
    class locus_t;
    class locus_set_t;

    // What a running motion keeps while it plays: the tokens of the accessories it shows (one per slot) and
    // its active trail.
    struct motion_scope_t {
        std::vector<std::shared_ptr<void>> accessory_tokens;
        std::weak_ptr<void> locus;
    };

    // One passive motion request, alive while its token is held.
    struct passive_t {
        narrow_t name;
        face_id face = -1;
        bool face_flag = false;
        std::unique_ptr<passive_attachment_t> attachment;
        int32_t priority = 0;
        bool repeat = false;  // the player's random start
        bool restart = false; // starts again when it ends
    };

    // The part callback's answer.
    enum plaied : int32_t { not_played = 0, played = 1 };

    using event_callback_t = std::function<void(puppet_t* owner, uint32_t id, double value)>;
    template <class T> using source_list_t = std::unique_ptr<std::vector<std::weak_ptr<T>>>;

    static constexpr int32_t priority_main = 0x7FFFFFFA;

    // A puppet of a kind and name (its record in the puppet data), playing "STAND" or else "BASIC".
    implement_t(const std::shared_ptr<implement_t>& self, puppet_t* owner, core::core_t* core, int32_t kind,
                const wide_t& name, float scale, bool fast_turn);
    // An effect puppet (kind 'E'), with no passive motions.
    implement_t(const std::shared_ptr<implement_t>& self, puppet_t* owner, core::core_t* core,
                const wide_t& name, float scale, const effect_args_t& effect);
    // A copy of `source` with its own holder (an afterimage).
    implement_t(const std::shared_ptr<implement_t>& self, implement_t& source,
                std::unique_ptr<holder_t> holder);
    ~implement_t();

    // ---- the scene ----
    void advance(const inputter::state_t& step) override;
    void prepare(const inputter::state_t& step) override;
    void render(const render::param_t& context) override;
    bool has_param() override { return render_parameter != nullptr; }
    void get_param(render_param_value_t& out) override;
    bool is_inverted() override;
    // The visual step: the holder turns by t, attached nodes advance (with a step), faces and trails step.
    void visual_step(double t, const inputter::state_t* step);
    // The preparation's steps 1 to 5: sources, alpha, scales, world position, depth and the holder's
    // transform.
    void prepare_body();

    // ---- points of the body ----
    std::unique_ptr<locater_t> find_locater(const narrow_t& name);
    std::unique_ptr<locater_t> find_locater_at(uint32_t index);
    // The running motion's scope, made on demand; null while no motion runs.
    motion_scope_t* motion_scope();
    // Hangs the model of `name` in an accessory slot on the slot's locater; an empty name, a slot without
    // anchor or a missing locater empties the slot instead.
    void attach_accessory(uint32_t slot, const wide_t& name);
    void detach_accessory(uint32_t slot);
    // Starts a trail on the puppet (slot 0xFFFFFFFF) or on an accessory; false when it cannot.
    bool begin_locus(uint32_t slot, const std::shared_ptr<const locus_param_t>& param);
    // Replaces the blob shadow (offset from the puppet, size, darkness in percent); a size of 0 or less, or
    // a puppet without core, removes it.
    void set_shadow(const D3DXVECTOR3& offset, float size, float darkness_percent);
    // Appends a keep-alive reference to each accessory's model.
    void collect_accessory_models(std::vector<std::shared_ptr<const void>>& keep);

    // ---- motions ----
    // A passive motion request; the token keeps it. An empty name queues nothing.
    std::shared_ptr<void> request_passive(const narrow_t& name, const passive_attachment_t* attachment,
                                          int32_t priority, bool repeat, bool no_reuse, face_id face,
                                          bool face_flag);
    std::shared_ptr<void> request_passive(const narrow_t& name, int32_t priority, bool repeat, bool no_reuse,
                                          face_id face, bool face_flag) {
        return request_passive(name, nullptr, priority, repeat, no_reuse, face, face_flag);
    }
    void refresh_passives(bool force);
    // The motion of a name, resolved on first use; never null.
    anime_inf_t& find_motion(const narrow_t& name, bool loop);
    bool start_motion(anime_inf_t& motion, face_id face, bool face_flag);
    // Plays a motion once over the passives; its timing stays valid while the puppet data lives.
    std::pair<bool, const anime_timing_t*> play_once(const narrow_t& name, face_id face, bool face_flag,
                                                     double end_override);
    // The length of a motion (the time of its end), resolving it.
    double motion_length(const narrow_t& name);
    // What the player hands over: a part to play, or null at the end of the motion.
    plaied play_part(const anime_part_t* part);

    // ---- looks ----
    void set_forward_offset(float base, float parameter_offset);
    void update_forward_offset();
    void push_invert(const std::weak_ptr<const bool>& source);

    // The hook a model puppet's model runs before (phase 1) and after (phase 0) each of its draws.
    static int model_render_hook(CModel* model, int phase, int pass, int order, uint32_t mask, void* context,
                                 void* user);

    core::core_t* core = nullptr;
    core::has_3d_t* layer = nullptr;
    int32_t kind = 0;
    puppet_t* owner = nullptr;
    event_callback_t event_callback;
    render_callback_t render_callback;
    std::unique_ptr<graphic::auto_invert_texture01_t> invert_state;
    std::shared_ptr<shared_t> shared;
    puppet_data_t* record = nullptr;
    std::unique_ptr<holder_t> holder;
    std::unique_ptr<shadow_t> shadow;
    std::unique_ptr<std::vector<std::shared_ptr<accessory_t>>> accessories;
    std::unique_ptr<face_t> face;
    std::unique_ptr<locus_set_t> locus;
    bool visible = false;
    std::shared_ptr<player_t> player;
    std::weak_ptr<passive_t> current_passive;
    std::deque<std::weak_ptr<passive_t>> passives;
    bool queue_dirty = false;
    D3DCOLOR colour = 0xFFFFFFFF;
    float brightness = 1.0f;
    float fade = 1.0f;
    source_list_t<const colour_source_t> colour_sources;
    source_list_t<const float> brightness_sources;
    source_list_t<const double> fade_sources;
    int32_t alpha = 0;
    std::vector<std::weak_ptr<const bool>> invert_sources;
    D3DXVECTOR3 centre_offset{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 world_position{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    float horizontal_factor = 1.0f;
    float vertical_factor = 1.0f;
    float horizontal_scale = 1.0f;
    float vertical_scale = 1.0f;
    float tilt = 0.0f;
    float pivot_height = 0.0f;
    float forward_offset = 1.0f;
    source_list_t<const float> forward_maximum_sources;
    source_list_t<const float> forward_sum_sources;
    float forward_base_in_effect = 1.0f;
    float forward_base = 1.0f;
    float forward_override = std::numeric_limits<float>::quiet_NaN();
    float parameter_offset = 0.0f;
    // Start distance, horizontal and vertical scale, world position.
    std::unique_ptr<std::array<float, 6>> render_parameter;
    float sprite_marker = std::numeric_limits<float>::quiet_NaN();
    std::shared_ptr<void> standing_token;
    std::shared_ptr<void> basic_token;

  private:
    // Each shown accessory follows its locater; with `visibility`, each also shows or hides by the alpha.
    void place_accessories(bool visibility);
    // The preparation's steps for a puppet that is or was visible: alpha, colour, scales, position, depth
    // and the holder's transform.
    void prepare_visible();
    // The running motion's trail samples; every trail ages and finished ones leave the set.
    void step_trails(double t);
    void register_permanent_passives();
    void substep(double t, const inputter::state_t* step);
    void set_base_in_effect();
    int32_t refresh_depth_ = 0;
};

// One accessory model hung on a locater of the puppet, shown while a show token lives.
class implement_t::accessory_t {
  public:
    accessory_t(uint32_t slot, const wide_t& name, std::unique_ptr<locater_t> locater);
    ~accessory_t();

    // Appends the token; a transform of translation, rotation (yaw, pitch, roll) and scale applies on the
    // locater's matrix unless all three are neutral.
    void show(const D3DXVECTOR3& translation, const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale,
              const std::shared_ptr<void>& token);

    uint32_t slot;
    wide_t name;
    std::unique_ptr<locater_t> locater;
    std::unique_ptr<D3DXMATRIXA16[]> transform; // translation, rotation, scaling
    CModel* model = nullptr;
    std::vector<std::weak_ptr<void>> show_tokens;
    bool shown = false;
    bool placed = false;
};

// One running motion: its parts and events by time, its clock and end, and what it shows while it plays.
class implement_t::player_t {
  public:
    player_t() = default;
    player_t(const anime_inf_t& motion, bool hold, bool random_start, bool restart,
             const std::weak_ptr<passive_t>& passive, double end_override);

    // Moves the clock on by t, fires the events reached and hands the parts reached to the puppet; true when
    // one of them played.
    bool advance(puppet_t* owner, implement_t& puppet, double t);

    std::multimap<double, const anime_part_t*> schedule; // the end marker's entry has no part
    std::multimap<double, const event_t*> events;
    double clock = 0.0;
    double end = 0.0;
    bool random_start = false;
    bool settled = false;
    bool hold = false;
    std::weak_ptr<passive_t> passive;
    bool restart = false;
    std::unique_ptr<motion_scope_t> scope;
};

// The handle callers hold: it owns the puppet (with whoever else keeps it alive) and is the puppet's owner.
class puppet_t : noncopyable {
  public:
    // A puppet of a kind and name; unless `unregistered`, the scene advances and draws it.
    puppet_t(core::core_t* core, int32_t kind, const wide_t& name, float scale, bool fast_turn,
             bool unregistered = false);
    // An effect puppet (".EFFECT_<id>", kind 'E').
    puppet_t(core::core_t* core, int32_t effect_id, bool world_time, int32_t word, float scale, float a,
             float b, bool unregistered = false);
    ~puppet_t();

    // A copy of the puppet with a copy of its body (null when the body cannot be copied), registered.
    std::shared_ptr<puppet_t> clone();
    void set_render_callback(render_callback_t callback);
    // A fade factor that acts while the returned pointer is held (its value may change).
    std::shared_ptr<double> add_fade(double value);
    void add_colour_sources(const std::vector<std::weak_ptr<const colour_source_t>>& sources);
    void add_brightness_sources(const std::vector<std::weak_ptr<const float>>& sources);
    // Shows a change at once: the visual step by t, then the preparation without a render context.
    void update_now(double t);
    std::pair<bool, const anime_timing_t*> play_once(const narrow_t& name, face_id face, bool face_flag,
                                                     bool forward, double end_override);

    std::shared_ptr<implement_t> implementation;
    implement_t* impl = nullptr;

  private:
    puppet_t() = default;
    void register_in(core::core_t* core);
};

// Pushes a puppet into its scene's advance and render containers.
void register_puppet(core::core_t* core, const std::shared_ptr<implement_t>& puppet);

} // namespace quillon::puppet
