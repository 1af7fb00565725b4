// The presentation handle of a battle and its implementation: the two command containers, the cockpit, the
// stage's camera regard and lights, and the operations through which battle logic and the act sequencer get
// their presentation commands and waits.
#pragma once

#include "battle/interface/commands.h"
#include "battle/stratum/grid.h"
#include "data/SectionHolder.h"
#include "qlib/basic_string.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillon {
namespace core {
class core_t;
class has_3d_t;
class has_adv_t;
} // namespace core
namespace driver {
class container_t;
}
namespace puppet {
class puppet_t;
struct anime_timing_t;
} // namespace puppet
namespace sound {
struct voice_t;
}
} // namespace quillon

namespace quillon::Interface {

class implement_t;
class cockpit_t;
class light_t;
class arrow_t;
class puppet_t;
class actor_t;
class actor_init_t;
class action_informer_t;
class residuum_t;
class warp_t;
struct step_placement_t;
using residua_t = std::map<int32_t, residuum_t>;
struct rs_volume_t;
struct effect_origin_t;
struct effect_targets_t;
struct aura_spec_t;
struct timing_t;

// Fills the body volume of a unit for one-shot effects and answers true, or answers false when it cannot.
using sizing_t = std::function<bool(rs_volume_t&, int32_t)>;
// Moves the origin-side point of an effect pair when its command runs.
using point_adjuster_t = std::function<void(D3DXVECTOR3&)>;

// One place of a singly effect played over a list: a unit's key and its cell rectangle.
struct singly_entry_t {
    int32_t unit = 0;
    stratum::grid_rect area{};
};
static_assert(sizeof(singly_entry_t) == 20, "a key and four cell coordinates");

// A voice reply: when a line of the trigger kind starts, the speaker answers with the reply kind. A table
// holds one reply per trigger kind.
struct voice_reply_t {
    int32_t trigger = 0;
    int32_t speaker = 0;
    int32_t kind = 0;
};
struct voice_reply_order_t {
    bool operator()(const voice_reply_t& a, const voice_reply_t& b) const { return a.trigger < b.trigger; }
};
using reply_table_t = std::set<voice_reply_t, voice_reply_order_t>;

// A race's puppet made ahead of its units: never drawn or advanced, kept for its motion timings and loads.
struct preload_t {
    std::shared_ptr<puppet::puppet_t> puppet;
    std::shared_ptr<double> alpha;
};

// A unit's body as the one-shot effects size it.
struct unit_size_t {
    float scale = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool valid = false;
};

// A new look for an actor: its race, scale, opacity and marker kind (0: the kind it was made with).
struct actor_modification_t {
    int32_t race = 0;
    float scale = 1.0f;
    float alpha = 1.0f;
    int32_t marker_kind = 0;
};

// The battle scene's record the radar map lives in (four words, owned by the scene).
struct scene_record_t {
    std::array<uint32_t, 4> words{};
};

// The handle: a plain record, copied freely.
class interface_t {
  public:
    // Builds the implementation on the battle's 3D layer (attached to its core) and fills the handle.
    static void make(interface_t& handle, core::has_3d_t& stage, core::has_adv_t* adv,
                     scene_record_t* record);

    std::shared_ptr<driver::container_t> driver() const;
    std::shared_ptr<driver::container_t> driver2() const;

    // Calls `f` in the first step in which the main container drives no node; dropping the result before
    // then cancels it.
    std::shared_ptr<void> wait_drive(std::function<void()> f) const;

    // Waits: finish after `seconds` of live scene time, when the watched object is gone, when all of them
    // are, or when the scenario script has no request left (in a forward step).
    driver::node_ptr wait_time(double seconds) const;
    driver::node_ptr wait_watch(const std::weak_ptr<const void>& watched) const;
    driver::node_ptr wait_odd(const std::weak_ptr<const void>& watched) const;
    driver::node_ptr waits_watch(std::vector<std::weak_ptr<const void>> watched) const;
    driver::node_ptr watch(const driver::node_ptr& node) const;
    driver::node_ptr wait_adv() const;
    // Queues a scenario request: `label` runs in the default scenario script once the battle is on top;
    // `on_taken` when it starts, `on_return` when the battle takes input again. Nothing without a scenario
    // link.
    void request_adv(const std::string& label, std::function<void()> on_taken,
                     std::function<void()> on_return) const;
    // A node in the second container that finishes in the step in which the chain has passed `node`.
    driver::node_ptr side_mark(const driver::node_ptr& node) const;

    // One-shot commands: a function, or letting go of a holder.
    driver::node_ptr callback(std::function<void()> action) const;
    driver::node_ptr callback(std::shared_ptr<void> holder) const;
    // A light of the stage while `owner` lives, faded in and out.
    driver::node_ptr light(const std::shared_ptr<void>& owner, const D3DLIGHT9& light, double fade_in,
                           double fade_out) const;

    // ---- actors ----
    // A one-shot command that calls `action` with the unit's actor when it runs (nothing without one).
    driver::node_ptr actor_callback(int32_t unit, std::function<void(actor_t&)> action) const;
    // Waiters that finish once the commands now running in the main (or second) container for the units
    // have finished; an odd wait counts for every unit.
    driver::node_ptr visit_actor_commands(int32_t unit) const;
    driver::node_ptr visit_actor_commands2(int32_t unit) const;
    driver::node_ptr visit_units_commands(std::vector<int32_t> units) const;
    // Units read from a strided array: `count` ids, `stride` bytes apart.
    driver::node_ptr visit_units_commands(const int32_t* first, size_t count, size_t stride) const;
    driver::node_ptr visit_units_commands2(const int32_t* first, size_t count, size_t stride) const;
    // Hands a newly made actor the running time stop, when it lives in field time; always empty.
    std::shared_ptr<void> offer_time_stop(actor_t& actor) const;
    // The unit's body width and height (plus `extra`), (0, 0) without an actor.
    D3DXVECTOR2 actor_extent(int32_t unit, float extra) const;
    // A motion of the unit's puppet: its length in seconds and its timing block (zero without an actor).
    double motion_length(int32_t unit, const char* name) const;
    double motion_length(int32_t unit, int32_t motion_id) const;
    const puppet::anime_timing_t& motion_info(int32_t unit, const char* name) const;
    // The same from the race's preloaded puppet.
    puppet::anime_timing_t race_motion_info(int32_t race, const char* name) const;

    // ---- stage directions: lasting commands on a unit's actor ----
    // A glide to a cell over `seconds` (a negative time jumps).
    driver::node_ptr fly(int32_t unit, stratum::grid_point cell, double seconds) const;
    // A run to a cell at a pace, playing the run motion.
    driver::node_ptr run(int32_t unit, stratum::grid_point cell, double seconds_per_cell) const;
    // The rise to height 60, the sink to the floor and the fall through it, at a rate of the scene time.
    driver::node_ptr launch(int32_t unit, double rate) const;
    driver::node_ptr subside(int32_t unit, double rate) const;
    driver::node_ptr drop(int32_t unit, double rate) const;
    // A hop of the height to `height` and (with span 1) back over `duration`.
    driver::node_ptr toss(int32_t unit, double height, double duration, double span) const;
    driver::node_ptr blur(int32_t unit, std::weak_ptr<const void> watched) const;
    // A one-shot command that starts the swap of the unit's puppet about a grid point beside the chain.
    driver::node_ptr swap(int32_t unit, bool fade_in, stratum::float_point p,
                          std::weak_ptr<const void> watched, double duration) const;
    driver::node_ptr hiscale(int32_t unit, std::weak_ptr<const void> watched, float a, float b) const;
    // Steps out to an apex and on to a cell. The full form; one without placement and apex point; one to an
    // apex point; and the bump toward a direction and back without heights or warp.
    driver::node_ptr step(int32_t unit, stratum::grid_point end, int32_t direction,
                          const step_placement_t* placement, float h1, float h2, double d1, double d2,
                          float distance, std::shared_ptr<warp_t> warp, const stratum::float_point* apex,
                          double hold) const;
    driver::node_ptr step(int32_t unit, stratum::grid_point end, int32_t direction, float h1, float h2,
                          double d1, double d2, float distance, std::shared_ptr<warp_t> warp,
                          double hold) const;
    driver::node_ptr step_at(int32_t unit, stratum::grid_point end, stratum::float_point apex, float h1,
                             float h2, double d1, double d2, std::shared_ptr<warp_t> warp, double hold) const;
    driver::node_ptr step(int32_t unit, stratum::grid_point end, int32_t direction, float distance, double d1,
                          double d2, double hold) const;
    driver::node_ptr stepback(int32_t unit, stratum::float_point target, int32_t direction, float h,
                              double duration) const;
    driver::node_ptr move2(int32_t unit, stratum::grid_point target, int32_t direction, double duration,
                           bool dust, float h) const;
    driver::node_ptr recipro(int32_t unit, stratum::grid_point home, stratum::float_point visit, double t0,
                             double t1, double t2) const;
    driver::node_ptr dynamic(int32_t unit, int32_t target_unit, uint32_t locater_index, double duration,
                             float height) const;
    // Holds the unit's commands up while the watched object lives.
    driver::node_ptr unit_wait(int32_t unit, std::weak_ptr<const void> watched) const;

    // A standalone figure of a race at a point of the 1280x720 layout (empty without a "btActor" row, for a
    // kind other than sprite and model, or for a model without a 3D layer).
    static std::shared_ptr<puppet_t> load_puppet(core::core_t& core, core::has_3d_t* layer,
                                                 interface_t* iface, int32_t race,
                                                 const D3DXVECTOR2& position, float scale,
                                                 draw::priority_id priority, double opacity);

    // Appends the log history, one "serial: text" line each with CR LF (the developer console's dump).
    void dump_log(std::u16string& out) const;

    // ---- effects and voices on units ----
    // The "btSingly" row on one unit (sized by its body), placed from the origin rectangle.
    driver::node_ptr play_singly(int32_t row, const stratum::grid_rect& origin, int32_t unit,
                                 const stratum::grid_rect& unit_rect) const;
    // The row from the origin on every listed unit (its key and rectangle, 20 bytes an entry), each sized by
    // its unit's body; an empty list shows nothing.
    driver::node_ptr play_singly_list(int32_t row, const stratum::grid_rect& origin,
                                      std::vector<singly_entry_t> entries) const;
    // The row's effect where the unit's actor stands, raised by the row's height, at the row's size.
    driver::node_ptr actor_effect(int32_t row, int32_t unit) const;
    // The "btEffect" row from the origin to its targets, timed by the target nearest the origin.
    driver::node_ptr play_effect(int32_t row, const effect_origin_t& origin, int32_t direction,
                                 const effect_targets_t& targets, point_adjuster_t adjuster = {}) const;
    driver::node_ptr make_effect(int32_t row, const effect_origin_t& origin, int32_t direction,
                                 const effect_targets_t& targets, double first_time,
                                 point_adjuster_t adjuster = {}) const;
    // Pop-ups over a grid area (or point) raised by the unit's body: an HP change (the sign picks the
    // picture; 0 takes the loss picture with the flag), the level-up sign, the miss sign `extra` higher.
    driver::node_ptr popup_damage(const stratum::grid_rect& area, int32_t unit, double value,
                                  bool flag) const;
    driver::node_ptr popup_damage_at(stratum::float_point point, int32_t unit, double value, bool flag) const;
    driver::node_ptr popup_level_up(const stratum::grid_rect& area, int32_t unit, bool sound) const;
    driver::node_ptr popup_miss(const stratum::grid_rect& area, int32_t unit, float extra) const;
    // Voice lines: one (speaker or kind 0: nothing) or a group, with the replies they draw.
    driver::node_ptr speak(int32_t speaker, int32_t kind, reply_table_t replies = {}) const;
    driver::node_ptr speak_voices(std::vector<sound::voice_t> voices, reply_table_t replies = {}) const;

    // ---- one-shot commands on the battle as a whole ----
    // A sound at a volume factor; the name must outlive the command (a constant text).
    driver::node_ptr se(const char16_t* name, float volume) const;
    driver::node_ptr se_named(basic_string_t<char16_t> name, float volume) const;
    // 0: the music fades out; 1: it stops; 2: it stops and the dungeon's own music plays, when it has one.
    driver::node_ptr music_cue(int32_t mode) const;
    // The camera's scope target becomes the unit's actor (none: the old target stays).
    driver::node_ptr set_scope_target(int32_t unit) const;
    // Stops field time while the holder handed to the receiver (and to every field actor) lives; stops made
    // while one runs share its token and inversion.
    driver::node_ptr the_world(std::function<void(std::shared_ptr<const void>)> receiver) const;
    // The radar flags word.
    driver::node_ptr update_markers(uint32_t value) const;
    // The radar layers a developer switched on, shown beside the radar flags word.
    driver::node_ptr radar_layers(uint32_t layers) const;
    // A field-time actor takes the object along.
    driver::node_ptr attach_to_actor(int32_t unit, std::shared_ptr<const void> object) const;
    driver::node_ptr clear_move_carry() const;
    driver::node_ptr touch_radar(std::vector<int32_t> cells) const;
    // One second of field-time auras and effects at once.
    driver::node_ptr fast_forward_second() const;
    driver::node_ptr regard(int32_t unit) const;
    driver::node_ptr end_regard() const;
    // The camera on its regard target at once, or on the scope target without lag.
    driver::node_ptr snap_camera() const;
    // The camera target with a lag on each axis (NaN: the default lags); a NaN coordinate changes nothing.
    driver::node_ptr set_camera(float x, float y, float z, float lag) const;
    driver::node_ptr set_camera_at(stratum::float_point p, float height) const;
    driver::node_ptr set_camera_cell(const stratum::grid_rect& cell, float height) const;
    // The camera target on a cell's grid point at a height (NaN: 0) with a lag; an unset coordinate changes
    // nothing. The unit is not read.
    driver::node_ptr set_camera_at_cell(int32_t unit, stratum::grid_point cell, float height,
                                        float lag) const;
    // Yaw, pitch and distance; NaN gives an overridden value its default back and leaves the others alone.
    driver::node_ptr set_camera_values(float a, float b, float c, float lag) const;
    driver::node_ptr set_camera_point(const D3DXVECTOR3& p, float lag) const;
    // Field of view and aspect, as the camera values.
    driver::node_ptr set_lens_values(float a, float b, float lag) const;
    driver::node_ptr set_lens_value(float a, float lag) const;
    driver::node_ptr shake(float amplitude, double duration) const;
    // Fast-forward stays off while the token lives (not while "BtlSkipEnable" is on; `_if`: unless the flag).
    driver::node_ptr hold_boost(std::weak_ptr<void> token) const;
    driver::node_ptr hold_boost_if(bool flag, std::weak_ptr<void> token) const;
    // The scenario request as a command: queued when the command runs, never when it is dropped.
    driver::node_ptr request_adv_command(std::string label, std::function<void()> first,
                                         std::function<void()> second) const;
    driver::node_ptr discard_objects(std::vector<std::shared_ptr<void>> objects) const;
    driver::node_ptr invoke(std::function<void()> f) const;

    // ---- one-shot commands on the actors ----
    driver::node_ptr add_actor(std::shared_ptr<const actor_init_t> init) const;
    driver::node_ptr erase_actor(int32_t unit) const;
    // Every actor's marker watched by whether its unit is in the set, and updated.
    driver::node_ptr marker(std::shared_ptr<const std::set<int32_t>> units) const;
    driver::node_ptr reset_markers(std::shared_ptr<const std::set<int32_t>> units) const;
    driver::node_ptr update_marker(bool flag) const;
    driver::node_ptr marker_blind(bool flag) const;
    // The HP gauges of the player's side held back while the token lives.
    driver::node_ptr register_token(std::weak_ptr<void> token) const;
    driver::node_ptr preload(std::vector<int32_t> races) const;
    // The model of an actor row in an accessory slot of the unit's puppet.
    driver::node_ptr replace_puppet_part(int32_t unit, int32_t slot, int32_t row) const;
    driver::node_ptr actor_condition(int32_t unit, std::vector<int32_t> marks,
                                     std::vector<aura_spec_t> auras) const;
    driver::node_ptr footer(int32_t unit, basic_string_t<char16_t> text) const;
    driver::node_ptr footer_hp(int32_t unit, int32_t style, double hp, double max) const;
    driver::node_ptr footer_text(int32_t unit, basic_string_t<char16_t> text, int32_t style, double max,
                                 double hp) const;
    driver::node_ptr time_alpha(int32_t unit, double target, double total, double fade_in,
                                double fade_out) const;
    driver::node_ptr set_passive(int32_t unit, int32_t id, bool on, bool restart) const;
    driver::node_ptr change_aura(int32_t unit, aura_spec_t spec, bool on) const;
    driver::node_ptr ignite(int32_t unit, bool on, bool marker_switch) const;
    driver::node_ptr modify_actor(int32_t unit, const actor_modification_t& record) const;
    // Animated over `time` seconds when it is above 0, else at once (nothing for the current factor).
    driver::node_ptr scale(int32_t unit, float factor, double time) const;
    driver::node_ptr hide_marker(int32_t unit, std::weak_ptr<void> token) const;
    driver::node_ptr begin_hug(int32_t unit, int32_t holder, bool instant) const;
    driver::node_ptr end_hug(int32_t unit) const;
    driver::node_ptr attach_partner(int32_t unit, int32_t holder) const;
    driver::node_ptr attach_token(int32_t unit, std::weak_ptr<void> token) const;
    // Visibility requests on the unit's actor while the owner lives; the act orders' forms take instant
    // switches for the timings.
    driver::node_ptr show_actor(int32_t unit, std::weak_ptr<const void> owner, timing_t timing,
                                timing_t return_timing, int32_t priority) const;
    driver::node_ptr hide_actor(int32_t unit, std::weak_ptr<const void> owner, timing_t timing,
                                timing_t return_timing, int32_t priority, double alpha) const;
    driver::node_ptr show(int32_t unit, std::weak_ptr<const void> owner, bool instant, bool return_instant,
                          int32_t priority) const;
    driver::node_ptr hide(int32_t unit, std::weak_ptr<const void> owner, bool instant, bool return_instant,
                          int32_t priority, double alpha) const;
    // A live hide request is in front of the unit's visibility requests.
    bool has_active_modifier(int32_t unit) const;
    // Fades the dead unit's actor out (or in the first frame) and erases it.
    driver::node_ptr dead(int32_t unit, bool instant) const;

    // ---- placing, turning and animating an actor ----
    // Turns to a direction 0 to 7 (others keep the yaw); `lean` tilts the view by the screen quarter.
    driver::node_ptr turn(int32_t unit, int32_t direction, bool lean, bool refresh) const;
    driver::node_ptr place_actor(int32_t unit, stratum::grid_point cell) const;
    driver::node_ptr place_actor_on(int32_t unit, stratum::grid_point cell, float height) const;
    driver::node_ptr place_actor_at(int32_t unit, stratum::float_point p, float height) const;
    driver::node_ptr set_actor_height(int32_t unit, float height) const;
    // The warp record's executor on the unit's actor, held until the watched object is gone.
    driver::node_ptr warp(int32_t unit, std::shared_ptr<warp_t> record,
                          std::shared_ptr<const void> watched) const;
    // A standing motion of the motion table while the owner lives.
    driver::node_ptr motion(int32_t unit, int32_t motion_id, std::weak_ptr<const void> owner, bool no_reuse,
                            std::shared_ptr<void> holder) const;
    // A motion played once; `holder` stays with the actor until its next one-shot motion.
    driver::node_ptr play_motion(int32_t unit, basic_string_t<char> name, bool forward,
                                 std::shared_ptr<void> holder, int32_t face, bool face_flag,
                                 double end_override) const;
    driver::node_ptr play_motion(int32_t unit, basic_string_t<char> name, int32_t face, bool forward,
                                 double end_override, std::shared_ptr<void> holder) const;
    driver::node_ptr play_motion(int32_t unit, int32_t motion_id, double end_override,
                                 std::shared_ptr<void> holder) const;
    driver::node_ptr stop_motion(int32_t unit) const;
    driver::node_ptr change_face(int32_t unit, int32_t face) const;
    // Dust bursts of size 10 n around the actor, with "sc113".
    driver::node_ptr vanish_puff(int32_t unit, int32_t n) const;

    // ---- radar markers ----
    // Watches the units of the set (the others are no longer watched), keeping earlier reveals, then
    // refreshes every marker and the radar.
    void watch_markers(const std::set<int32_t>& units, bool flag) const;
    // Writes "marker" and the revealed set's document (encoded again only after a change).
    void save_markers(data::tagged_writer_t& writer) const;
    // The revealed set saved under "marker" in the battle's sections (empty when absent or damaged).
    std::set<int32_t> load_markers(const data::tagged_value_t& sections) const;

    // ---- HUD commands: each runs its cockpit operation when driven ----
    // Log lines (`log_ex` writes nothing while the shared mute byte is non-zero at drive time).
    driver::node_ptr log(uint64_t serial, basic_string_t<char16_t> text) const;
    driver::node_ptr log_ex(std::shared_ptr<const uint8_t> mute, uint64_t serial,
                            basic_string_t<char16_t> text, std::weak_ptr<const void> owner) const;
    driver::node_ptr caption(basic_string_t<char16_t> text, std::shared_ptr<const void> owner,
                             bool wide) const;
    driver::node_ptr caption_owned(basic_string_t<char16_t> text, basic_string_t<char16_t> second,
                                   std::shared_ptr<const void> owner) const;
    // The player's panels (nothing while a panel does not exist).
    driver::node_ptr set_pc_hp(double hp, double max, bool jump) const;
    driver::node_ptr set_pc_mp(int32_t mp, int32_t max) const;
    driver::node_ptr mp_flash(int32_t index) const;
    driver::node_ptr set_pc_level(int32_t level) const;
    driver::node_ptr set_pc_face(int32_t face) const;
    // The TP number, and the unit's TP status display (low when the percentage is at most btConfig 27).
    driver::node_ptr set_tp(int32_t tp, int32_t max, int32_t unit, bool flag) const;
    driver::node_ptr set_dp(int32_t value, bool flag) const;
    // Valet panels: by the key of the valet's order, or by unit.
    driver::node_ptr add_valet_cockpit(int32_t key, int32_t unit, int32_t level, double hp, double max,
                                       int32_t order_key, bool order_flag) const;
    driver::node_ptr relocate_valets() const;
    driver::node_ptr set_valet_hp(int32_t key, double hp, double max) const;
    driver::node_ptr set_valet_level(int32_t key, int32_t level) const;
    driver::node_ptr set_valet_hp_by_unit(int32_t unit, double hp, double max) const;
    driver::node_ptr set_valet_level_by_unit(int32_t unit, int32_t level) const;
    // Overlays: the sight while the holder lives, the alert, the silence, the HUD's dimming, a darkness
    // level under a key and the miasma level.
    driver::node_ptr scope(int32_t kind, std::weak_ptr<const void> holder, bool at_once) const;
    driver::node_ptr show_alert(bool on) const;
    driver::node_ptr show_anacoustic(bool on) const;
    driver::node_ptr show_loss(bool on, bool jump) const;
    driver::node_ptr show_dark(float level, int32_t key) const;
    driver::node_ptr show_miasma(int32_t level, bool jump) const;
    // Pop-ups over cells: the exclamation, a picture (1015 + bits 20 to 23 of the value; 1014 for the second
    // form), a "btUnit" row's picture, and a "btActor" row's figure (kinds 'M' and 'S' only).
    driver::node_ptr pop_exclamation(stratum::grid_point cell) const;
    driver::node_ptr pop_image(uint32_t value, stratum::grid_point cell) const;
    driver::node_ptr pop_image2(stratum::grid_point cell) const;
    driver::node_ptr pop_any(int32_t row, stratum::grid_point cell, int32_t preset,
                             int32_t effect_unit) const;
    driver::node_ptr pop_actor_image(int32_t actor_id, stratum::grid_point cell) const;
    // Actors of the radar kind ping again up to the kind's limit.
    driver::node_ptr reset_radar_pings(int32_t kind) const;

    std::shared_ptr<implement_t> owner;
    implement_t* implement = nullptr;
    core::core_t* core = nullptr;
    core::has_3d_t* stage = nullptr;
    scene_record_t* scene_record = nullptr;
    driver::container_t* main_driver = nullptr;
    driver::container_t* side_driver = nullptr;
};

class implement_t : public advancer::node_t, public pre_shared::enable_pre_shared_from_this<implement_t> {
  public:
    static constexpr int32_t priority_self = 0x7FFFFFFD;
    static constexpr int32_t priority_main = int32_t(0x80000002u);
    static constexpr int32_t priority_side = int32_t(0x80000003u);
    static constexpr int32_t priority_drive_watch = int32_t(0x80000004u);

    implement_t(const std::shared_ptr<implement_t>& self, core::has_3d_t& stage, core::has_adv_t* adv,
                scene_record_t* record, interface_t* handle);
    ~implement_t();

    // The camera regard follow (while a regard is set and no hold lives).
    void advance(const inputter::state_t& step) override;
    // A light of the stage while `owner` lives; null when every light slot is in use (it then has no
    // effect). The caller registers it in the core.
    std::shared_ptr<light_t> light(const std::shared_ptr<void>& owner, const D3DLIGHT9& light, double fade_in,
                                   double fade_out);
    // An arched arrow (red, with a dark outline) from one world point to another, drawn while the caller
    // holds it.
    std::shared_ptr<arrow_t> make_arrow(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float height);

    // ---- the actor registry ----
    // An actor for a unit initialiser (none for unit 0, a race without row or another kind of initialiser);
    // it replaces the unit's earlier actor in the map.
    std::shared_ptr<actor_t> create_actor(const actor_init_t* init);
    std::shared_ptr<actor_t> find_actor(int32_t unit);
    // A newly made actor living in field time takes the running time stop along; always empty.
    std::shared_ptr<void> offer_time_stop(actor_t& actor);
    // Hides the unit's actor for good and lets go of it (commands that hold it finish on their own).
    void remove_actor(int32_t unit);
    // The unit's geometry: its actor's, else the snapshot its last actor left, else null.
    const action_informer_t* find_informer(int32_t unit);
    // The actor's display position, or (NaN, NaN, NaN).
    const D3DXVECTOR3& actor_position(int32_t unit);
    unit_size_t unit_size(int32_t unit);
    // The race's preload, made on first request (none for a race without row, tried again next time).
    std::shared_ptr<preload_t> preload_puppet(int32_t race);
    void preload(const std::vector<int32_t>& races);
    // Appends the shared puppet load accelerator storage (the battle keeps it while it runs).
    static void acquire_load_accelerator(std::vector<std::shared_ptr<void>>& out);

    // ---- one-shot effects ----
    // A command that spawns the "btSingly" row once on each of `n` places: unit keys and cell rectangles
    // read `n` times with their strides (no keys: unit 0 everywhere), sized through `sizing`. Spots and
    // sizes are fixed now; a missing row, n = 0 or no rectangles give a command that does nothing.
    driver::node_ptr make_singly(int32_t row, const stratum::grid_rect& origin, size_t n, const int32_t* keys,
                                 size_t key_stride, const stratum::grid_rect* rects, size_t rect_stride,
                                 const sizing_t& sizing);

    // Makes (or joins) the time stop and hands its holder to every field-time actor.
    std::shared_ptr<const void> the_world();

    // ---- radar markers ----
    // Updates every actor's marker; a change of bit 0 of the radar flags reveals the whole radar (also with
    // `flag`) or clears its seen cells.
    void update_markers(bool flag);

    // ---- the camera regard ----
    // The camera follows the unit's actor (none: it follows nothing).
    void regard_unit(int32_t unit);
    // A live regard target and no live regard hold.
    bool regard_idle();
    // The screen offset of the scope target from the camera's look-at point.
    D3DXVECTOR2 regard_screen_offset();
    // The follow step, every core step.
    void update_regard();

    core::core_t* core = nullptr;
    core::has_3d_t* stage = nullptr;
    core::has_adv_t* adv = nullptr;
    scene_record_t* scene_record = nullptr;
    std::shared_ptr<driver::container_t> driver;
    std::shared_ptr<driver::container_t> driver2;
    std::shared_ptr<cockpit_t> cockpit;
    std::shared_ptr<residua_t> residua;
    interface_t* handle = nullptr;
    driver::container_t* main_raw = nullptr;
    driver::container_t* side_raw = nullptr;
    cockpit_t* cockpit_raw = nullptr;
    // The units whose radar markers stay revealed (saved with the battle).
    data::section_t<std::set<int32_t>> marker_units{"marker"};
    int32_t marker_mode = 0;
    // The radar layers the debug console switched on: they show whatever the battle's own marker value says.
    uint32_t console_layers = 0;
    // The radar flags the markers, the footers and the radar's reveal read.
    uint32_t radar_word() const { return uint32_t(marker_mode) | console_layers; }
    residua_t* residua_raw = nullptr;
    std::map<int32_t, std::shared_ptr<actor_t>> actors;
    // Removed actors that commands still hold: their geometry answers until they go and leave a snapshot.
    std::map<int32_t, std::weak_ptr<actor_t>> departed;
    int32_t actors_revision = 0;
    // Fallen units' actors still fading out: a battle that ends waits for them, so that a death is seen out.
    int32_t deaths_fading = 0;
    struct actor_cache_entry_t {
        int32_t unit = 0; // 0: empty
        std::weak_ptr<actor_t> actor;
    };
    std::array<actor_cache_entry_t, 2> actor_cache; // the most recent lookup first
    std::weak_ptr<actor_t> scope_target;
    int32_t follow_state = 0; // 1: the camera sits on the target, -1: it travels, 0: undecided
    bool follow_moving = false;
    D3DXVECTOR3 follow_velocity{0.0f, 0.0f, 0.0f}; // the lead ahead of a moving target
    D3DXVECTOR3 follow_last{0.0f, 0.0f, 0.0f};
    std::weak_ptr<actor_t> regard;
    std::vector<std::weak_ptr<void>> regard_holds;
    std::weak_ptr<void> time_stop_holder;
    std::unique_ptr<std::map<int32_t, std::shared_ptr<preload_t>>> puppet_cache;
    bool marker_applied = false;
    std::array<bool, 5> camera_overridden{};
    // The 3D layer's camera lags when the presentation was made: the follow's default.
    D3DXVECTOR3 default_lags{1.0f, 1.0f, 1.0f};
};

} // namespace quillon::Interface
