// A battle unit's presence on the stage: the actor that owns the unit's puppet, places, turns, scales and
// fades it on the grid floor, keeps its standing motions and decorations; its read-only geometry view and the
// snapshot of that view that outlives it; and what the battle hands over to make one.
#pragma once

#include "battle/stratum/grid.h"
#include "data/PresentationRows.h"
#include "platform/d3dx9/d3dx9math.h"
#include "qlib/basic_string.h"
#include "qlib/noncopyable.h"
#include "scene/pre_shared.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct IDirect3DDevice9;

namespace quillon {
namespace core {
class core_t;
}
namespace puppet {
class puppet_t;
class render_callback_param_t;
} // namespace puppet
} // namespace quillon

namespace quillon::Interface {

class implement_t;
class actor_t;
class aura_t;
class conditions_t;
class footer_t;
class residuum_t;

// One aura of an actor: kind 1 to 21 (0 is none), scale and size.
struct aura_spec_t {
    int32_t kind = 0;
    float scale = 1.0f;
    float size = 1.0f;
};

// What makes an actor; only the unit form makes one.
class actor_init_t {
  public:
    virtual ~actor_init_t() = default;
};

// A battle unit as the presentation needs it to make its actor.
class unit_actor_init_t : public actor_init_t {
  public:
    int32_t unit = 0; // 0 makes nothing
    bool is_player = false;
    int32_t race = 0;
    int32_t marker_kind = 0; // 13: the player
    int32_t size = 1;        // footprint in cells per side
    double shadow_darkness = 0.0;
    float scale = 1.0f;
    float alpha = 1.0f;
    bool hideable = false;
    aura_spec_t aura;
    stratum::grid_point cell = stratum::unset_point;
    int32_t direction = -1;     // 0 to 7; anything else leaves the facing alone
    bool puppet_option = false; // the model turns slowly
    bool field_unit = false;    // the unit lives in field time
};

// Where a unit stands and how big it is, from its actor or from the snapshot its actor left.
class action_informer_t {
  public:
    virtual ~action_informer_t() = default;
    virtual const actorinf_t* row() const = 0;
    virtual const D3DXVECTOR3& display_position() const = 0;
    virtual const D3DXVECTOR3& position() const = 0;
    // The puppet's horizontal and vertical factors.
    virtual D3DXVECTOR2 puppet_factors() const = 0;
    virtual float body_width() const = 0;
    virtual float body_height() const = 0;
    virtual float initial_scale() const = 0;
    virtual float forward_offset() const = 0;
};

// The geometry of an actor that has left the stage.
class residuum_t : public action_informer_t {
  public:
    residuum_t() = default;
    explicit residuum_t(const action_informer_t& from);

    const actorinf_t* row() const override { return row_ ? &*row_ : nullptr; }
    const D3DXVECTOR3& display_position() const override { return display_position_; }
    const D3DXVECTOR3& position() const override { return position_; }
    D3DXVECTOR2 puppet_factors() const override { return factors; }
    float body_width() const override { return body_width_; }
    float body_height() const override { return body_height_; }
    float initial_scale() const override { return initial_scale_; }
    float forward_offset() const override { return forward_offset_; }

    std::optional<actorinf_t> row_;
    D3DXVECTOR3 display_position_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR2 factors{1.0f, 1.0f};
    float body_width_ = 5.0f;
    float body_height_ = 1.0f;
    float initial_scale_ = 1.0f;
    float forward_offset_ = 0.0f;
};

using residua_t = std::map<int32_t, residuum_t>;

// The radar marker of an actor (its operations come with the radar markers).
struct marker_t {
    class watcher_t;

    int32_t raw_kind = 0;
    int32_t kind = 0;
    bool visible = false;
    bool watched = false;
    bool revealed = false;
    std::vector<std::weak_ptr<void>> hide_tokens;
    std::vector<std::weak_ptr<void>> radar_tokens;
    stratum::grid_point point = stratum::unset_point;
    int32_t cell_link = -2;
    int32_t unit = 0;
    std::weak_ptr<actor_t> actor;
    std::weak_ptr<watcher_t> watcher;

    // Recomputes `visible` from the kind, the reveal, the hide tokens of a watched unit and the radar flags.
    void update(implement_t& implement);
    // Hides the marker; a revealed one (but the player's) leaves the revealed set.
    void reset(implement_t& implement);
};

// What the registry hands the actor's constructor.
struct actor_record_t {
    implement_t* implement = nullptr;
    actorinf_t row;
    stratum::grid_point cell = stratum::unset_point;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f}; // the cell's world position
    float angle = 0.0f;                     // NaN: no facing given
    bool puppet_option = false;
    bool field_unit = false;
};

class actor_t : noncopyable,
                public pre_shared::enable_pre_shared_from_this<actor_t>,
                public action_informer_t {
  public:
    class hug_t;
    template <class T> class take_along_holder_t;
    class stop_passive_t;
    class invert_color_t;
    class floating_t;
    class fader_t;

    // Actors are made by the registry through the pre-shared factory.
    actor_t(const std::shared_ptr<actor_t>& self, const unit_actor_init_t& init,
            const actor_record_t& record);
    ~actor_t() override;

    // ---- geometry ----
    const actorinf_t* row() const override { return row_ ? &*row_ : nullptr; }
    const D3DXVECTOR3& display_position() const override { return display_position_; }
    const D3DXVECTOR3& position() const override { return position_; }
    D3DXVECTOR2 puppet_factors() const override;
    float body_width() const override;
    float body_height() const override;
    float initial_scale() const override { return initial_scale_; }
    float forward_offset() const override;

    // Moves the actor (nothing for the same position); heights above 10 fade it out, gone above 30.
    void set_position(const D3DXVECTOR3& p);
    // Places the puppet at the display position unless a hug holds the actor.
    void refresh_position();
    // A live hug carries this actor as its partner.
    bool is_hug_held() const;

    // ---- scale and opacity ----
    void refresh_scale();
    // A factor of the effective scale while the result is held.
    std::shared_ptr<float> add_scale_factor(float f);
    // A factor of the puppet's opacity while the result is held.
    std::shared_ptr<double> add_alpha_factor(double a);
    // Fades to `target` over `fade_in`, holds, and back over the last `fade_out` of `total` seconds.
    void time_alpha(double target, double total, double fade_in, double fade_out);
    // Moves the base scale from the puppet's current vertical factor to `target` over `time` seconds.
    void scale(float target, double time);

    // ---- motions and looks ----
    // Starts (or, with `restart`, starts again) or ends a standing motion by motion id.
    void set_passive(int32_t id, bool on, bool restart);
    // A new race or scale reloads the puppet keeping what stands on it; otherwise only the opacity changes.
    void change_appearance(int32_t race, float scale, float alpha, int32_t marker_kind);

    // ---- hugs and take-along holders ----
    // Hops onto a spot beside `holder` (this actor is the partner).
    void begin_hug(actor_t* holder, bool instant);
    // An instant hug that always replaces the current one.
    void attach_hug(actor_t* holder);
    // Keeps the actor inverted (and with `stop` frozen) while the token lives.
    void take_along(const std::shared_ptr<const void>& token, bool stop);
    bool is_passive_stopped();

    // ---- decorations ----
    // Makes the aura of the given record's kind (replacing one of that kind) or, with `on` false, clears it.
    void set_aura(core::core_t* core, const aura_spec_t& aura, bool on);
    // The condition marks (image ids) and the auras the conditions ask for (the largest pair per kind).
    void set_conditions(const std::vector<int32_t>& marks, const std::vector<aura_spec_t>& auras);
    void set_floating(core::core_t* core, bool on);
    // Hides (animated, or at once with `marker_switch`, which also resets the marker) or shows the actor.
    void ignite(bool on, bool marker_switch);
    void set_grid_point(stratum::grid_point cell);
    // The footer: a text only, an HP gauge, or by the race's row.
    void set_footer_text(const basic_string_t<char16_t>& text);
    void set_footer_hp(int32_t style, double hp, double max);
    void set_footer(const basic_string_t<char16_t>& text, int32_t style, double max, double hp);
    // Keeps the radar marker hidden while the token lives.
    void add_marker_token(const std::weak_ptr<void>& token);
    // Where the radar draws the actor: the newest live anchor of a hug, else the display position.
    std::shared_ptr<const D3DXVECTOR3> radar_position();

    // The render callback of model puppets: draws them with the stage light off and its ambient colour.
    bool model_light_hook(const puppet::render_callback_param_t& param);
    // Before a draw (`begin`) switches an active stage light off and sets its ambient colour; after it puts
    // back only what it changed.
    void switch_stage_light(IDirect3DDevice9* device, bool active, int32_t slot, uint32_t ambient,
                            bool begin);

    // Seeds the fixed-facing draw (tests).
    static void seed_facing(uint64_t seed);

    std::shared_ptr<puppet::puppet_t> puppet;
    std::shared_ptr<double> height_alpha;
    bool puppet_option;
    double shadow_darkness;
    std::weak_ptr<residua_t> residua;
    D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 offset{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 display_position_{0.0f, 0.0f, 0.0f};
    float yaw = 0.0f;
    D3DXVECTOR2 facing{0.0f, 0.0f}; // the holder's view angle and target facing as last given
    std::weak_ptr<void> fade_animator;
    std::shared_ptr<double> fade;
    bool hideable;
    std::unique_ptr<std::unordered_map<int32_t, std::shared_ptr<void>>> passives;
    std::vector<std::shared_ptr<void>> held_objects;
    std::shared_ptr<conditions_t> conditions;
    std::shared_ptr<footer_t> footer;
    std::array<std::shared_ptr<aura_t>, 22> auras;
    std::map<int32_t, D3DXVECTOR2> condition_auras;
    D3DXVECTOR2 aura_param{1.0f, 1.0f};
    std::shared_ptr<floating_t> floating;
    int32_t race;
    std::optional<actorinf_t> row_;
    std::weak_ptr<hug_t> hug;
    std::shared_ptr<double> appearance_alpha;
    float initial_scale_;
    float scale_;
    float base_scale = 1.0f;
    float relative_scale = 1.0f;
    std::vector<std::weak_ptr<float>> scale_factors;
    std::weak_ptr<stop_passive_t> stop_holder;
    std::weak_ptr<invert_color_t> invert_holder;
    int32_t light_index = -1;
    bool light_was_on = false;
    uint32_t saved_ambient = 0;
    bool ambient_changed = false;
    implement_t* implement;
    int32_t unit;
    bool is_player;
    int32_t size;
    marker_t marker_state;
    std::vector<std::shared_ptr<void>> kept_handles;
    std::vector<std::weak_ptr<void>> move_tokens;
    bool in_field;
    double carry_time = 0.0;
    std::vector<std::shared_ptr<void>> one_shot_motions;
    std::shared_ptr<fader_t> fader;
    std::vector<std::weak_ptr<D3DXVECTOR3>> radar_anchors;
    std::shared_ptr<void> face_holder;
    // A status display of the actor as last set (kind 3: the TP status with its low and flag values); it
    // is kept for whoever shows it and draws nothing itself.
    struct status_display_t {
        int32_t kind = 0;
        bool low = false;
        bool flag = false;
    };
    status_display_t status_display;

  private:
    core::core_t* scene_core() const;
    void set_condition_marks(const std::vector<int32_t>& marks);
    footer_t& ensure_footer();
    void install_light_hook();
};

} // namespace quillon::Interface
