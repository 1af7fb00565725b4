// The battle system: the scene core of one battle (process "Battle"), made on the battle state (the random
// state, difficulty row, presentation handle, unit map and registries, current floor, turn values,
// battle-wide conditions and turn warnings); the battle logic and the input controller reach the battle
// through it.
#pragma once

#include "battle/interface/interface_t.h"
#include "battle/logic/weighted_pick.h"
#include "battle/state/battle_state.h"
#include "battle/state/btControlState.h"
#include "battle/state/lowers_t.h"
#include "battle/state/unit_key_t.h"
#include "battle/stratum/field_set.h"
#include "battle/stratum/floor_recipes.h"
#include "battle/unit/registry.h"
#include "data/MasterRows.h"
#include "qlib/Xorshift.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "scene/has_adv.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillon::stratum {
class floor_t;
}
namespace quillon::info {
struct deviltry_set_t;
}
namespace quillon::data {
struct item_t;
class tagged_writer_t;
class tagged_value_t;
} // namespace quillon::data
namespace quillon::Interface {
class unit_actor_init_t;
}

namespace quillon::battle {

class presentation_link_t;
namespace unit {
class object_t;
class unit_t;
class player_unit_t;
class enemy_unit_t;
class valet_unit_t;
class lower_t;
class ltrap_t;
class litem_t;
struct unit_init_t;
struct enemy_init_t;
struct valet_saved_t;
struct lower_init_t;
struct ltrap_init_t;
struct action_entry_t;
} // namespace unit

// The state is the last base: the presentation it holds is made on the scene core, which is complete by then.
class system_t : public core::stepping::core_t,
                 public core::has_3d_t,
                 public core::has_adv_t,
                 public battle_state_t,
                 public unit_makers_t {
  public:
    // The makers' records, named through the system as well.
    using made_unit_t = battle::made_unit_t;
    using made_lower_t = battle::made_lower_t;
    using valet_request_t = battle::valet_request_t;
    using enemy_request_t = battle::enemy_request_t;

    system_t(const std::shared_ptr<system_t>& self, bool first, bool second);
    ~system_t() override;

    // The process body steps and draws the scene core (the 3D layer's own draw is reached through it).
    using core::stepping::core_t::draw;

    // 1.0 while "BtlSkipEnable" is off and the controller's input phase is open (the held set-up token is
    // then let go); else the scene's fast-forward factor, 5.0.
    double boost_factor() override;

    // ---- services of the input controller ----
    // The controller exists and holds a walk.
    bool is_walking() const;
    // The subject is alive, else the player exists.
    bool has_subject() const;
    // The awake units still alive make their presence orders (in map order); the map is emptied.
    void refresh_awake_units();
    // Once: lets go of the set-up token and turns the camera to the player; always marks the battle started.
    void begin_first_turn();

    // ---- floors (btFloorLayout.cpp) ----
    // Lays out the floor of the current row (game variables 6, 7 and 18) and takes in its races; true on
    // success.
    bool load_stratum(bool flag);
    // A floor built by number in a mode (0 generated, 1 and 2 one room of the parameter row), or one room of
    // x by z cells; each then loads its field set. True when both succeed.
    bool load_numbered_floor(int32_t mode, int32_t number, const std::string& name, int32_t version,
                             bool flag);
    bool load_sized_floor(int32_t x, int32_t z, const std::string& name, int32_t version, bool flag);
    // Dresses the laid-out floor with a field set through the 3D layer; the field set loader's result.
    bool load_field(const std::string& name, int32_t version, bool flag);

    // ---- turn warnings and the player's start (btPlayerStart.cpp) ----
    // Shows the warning of the highest level the elapsed turns reached since the last one; `continuing`
    // (a restore) shows the overlay without a log line.
    void check_turn_warnings(bool continuing);
    // The player's panel, conditions, entry voices, the MP step of a battle made with it, and the valet
    // panel.
    void show_player_start(unit::player_unit_t& player) override;
    // Links the valet panel's life and refresh after `after` (nothing in a battle mode or without a player).
    void show_valet_panel(const driver::node_ptr& after);

    // ---- a called valet (btValetCall.cpp) ----
    // Calls a valet of the row next to the player (or onto `cell` when it is set): registered, in the unit
    // map, with its actor, then (when asked) its cockpit panel; hidden while the request's hold lives. Empty
    // when it is on the floor already, without a player or row, or without a cell.
    made_unit_t call_valet(int32_t row_id, const valet_request_t& request) override;

    // ---- unit makers and stage actors (btUnitActors.cpp) ----
    // Each object is made in one allocation with its control block; its weak self pointer is set.
    static std::shared_ptr<unit::player_unit_t> make_player_unit(const unit::unit_init_t& init);
    static std::shared_ptr<unit::enemy_unit_t> make_enemy_unit(const unit::unit_init_t& init,
                                                               const unit::enemy_init_t& enemy);
    static std::shared_ptr<unit::valet_unit_t> make_valet_unit(const unit::unit_init_t& init,
                                                               const unit::valet_saved_t& saved);
    static std::shared_ptr<unit::ltrap_t> make_ltrap(const unit::ltrap_init_t& init);
    static std::shared_ptr<unit::lower_t> make_lower(const unit::lower_init_t& init);
    static std::shared_ptr<unit::litem_t> make_litem(const unit::lower_init_t& init,
                                                     const data::item_t& item);
    // What the presentation needs to make the actor of a unit or a floor object.
    std::shared_ptr<Interface::unit_actor_init_t> make_unit_actor_init(unit::unit_t& unit);
    std::shared_ptr<Interface::unit_actor_init_t> make_lower_actor_init(unit::lower_t& object);
    // The actor command with its decorations for a mode (0 while the battle is set up, 1 restored, 2 in
    // play); a refused actor gives a zero wait.
    driver::node_ptr build_unit_actor(unit::unit_t& unit, int32_t mode);
    driver::node_ptr build_lower_actor(unit::lower_t& object, int32_t mode);
    void decorate_unit_actor(const driver::node_ptr& command, unit::unit_t& unit, int32_t mode);
    void decorate_lower_actor(const driver::node_ptr& command, unit::lower_t& object, int32_t mode);
    // The player's marker updates after the command (in play only).
    void refresh_player_markers(const driver::node_ptr& command, int32_t mode);
    // The unit's condition marks (its kind-32 values and kind-95 modifiers); none when both are empty,
    // unless `always` (a change that may have emptied them).
    driver::node_ptr condition_marks_command(unit::unit_t& unit, bool always = false) override;
    // The unit's actor takes the body its bound row and body conditions give (disguise marker 3 or 0).
    driver::node_ptr appearance_command(unit::unit_t& unit, int32_t marker) override;
    // The actor command placed: into the first container while the battle is set up; afterwards into the
    // second one when `side` is set, else after everything the first one drives now.
    driver::node_ptr show_unit_actor(unit::unit_t& unit) override;
    driver::node_ptr show_enemy_actor(unit::unit_t& unit, bool side) override;
    driver::node_ptr show_lower_actor(unit::lower_t& object, bool side);
    driver::node_ptr show_item_actor(unit::litem_t& item, bool side);
    // The mode actors are built in now: 0 while the set-up token is held, else 2.
    int32_t actor_mode() const { return setup_token ? 0 : 2; }

    // ---- floor objects (btFloorObjectMakers.cpp) ----
    // A floor object of a trap or fixture row on a cell (item rows are refused): its trap number (0: the
    // row's), a reveal switch (> 0 shown, < 0 hidden, 0 as the row says), kept hidden while `hold` lives,
    // its actor command in the second container when `side` is set.
    std::shared_ptr<unit::lower_t> add_lower(const info::unitinf_t& row, stratum::grid_point cell,
                                             int32_t parameter, int32_t reveal,
                                             const std::shared_ptr<const void>& hold, bool side) override;
    // An item lying on a cell; items found on the floor (origins 0, 2 to 4, and 5 when still undecided) are
    // known at once when the dungeon remembers their id as identified. Kept hidden while `hold` lives.
    made_lower_t add_item(const info::unitinf_t& row, stratum::grid_point cell, int32_t origin,
                          data::item_t item, const std::shared_ptr<const void>& hold) override;

    // ---- pop-ups the scripts ask for (btSystemPopups.cpp) ----
    // The kotodama of a text id (its log line only for a text id and with `log`) and the youkon of an amount
    // popping over a cell, each log line after a quarter second.
    void popup_kotodama(int32_t text, bool log, stratum::grid_point cell);
    void popup_youkon(int32_t amount, bool log, stratum::grid_point cell);
    // One log line for every summon the deviltry set offers now and did not before (the valet change
    // counter moves, so the set is counted again).
    void announce_new_summons();

    // ---- the saved record (btSystemSave.cpp, btSystemRestore.cpp) ----
    // Writes the battle state record into an object writer (keys in their fixed order); true.
    bool write_state(data::tagged_writer_t& writer);
    // Rebuilds a freshly made battle from a saved record's root object: every key is optional and a value of
    // the wrong kind takes its default; units and floor objects come back under new ids, the ids they
    // remember carried over, with their actors, and the player's start presentation once.
    void restore(const data::tagged_value_t& root);

    // ---- the camera (btLookAt.cpp) ----
    // The camera back on the player over `duration` seconds (0 while the skip input is held; NaN: the
    // camera's own lag): the regard and the look's light end, the view angle and orbit return to the
    // field's. True when a player exists.
    bool look_player(double duration);
    // A look the scripts ask for: mode 0 the player, else the living bosses (units of flag bit 9); NaN
    // values are not given. Angles in radians; x, height and z replace the player's point or, in cells,
    // move the bosses' centre and raise it (× 5).
    struct look_request_t {
        int32_t mode = 0;
        double x = NAN, height = NAN, z = NAN;
        double first_angle = NAN, second_angle = NAN, distance = NAN, view_angle = NAN;
        double light = NAN, time = NAN;
    };
    // The commands of a look, worked out before any is made.
    struct look_plan_t {
        bool lit = false;
        D3DLIGHT9 light{};
        bool aimed = false; // false: no living boss to look at
        D3DXVECTOR3 target{0.0f, 0.0f, 0.0f};
        int32_t follow = 0;
        float time = 0.0f;
        bool has_view_angle = false;
        float view_angle = 0.0f;
        bool orbit = false;
        bool joint_orbit = false; // the three orbit values move together (a long move)
        float yaw = 0.0f, pitch = 0.0f, distance = 0.0f;
    };
    look_plan_t plan_look(const look_request_t& request, double aspect_ratio, bool skip_held) const;
    // Issues the look on the first command container: the regard ends, the light (kept by `look_light`),
    // the camera, the view angle and the orbit. False, after the regard and the light, when no boss lives.
    bool look_at(const look_request_t& request);

    // Pushes a command that lets the presentation's animations and the effects catch up at once (30 steps of
    // 1/30 s).
    void push_settle_command();
    // Hands a unit's removal to the scripts: "seize" for outcome 1 or more, else "kill"; its callback sets
    // "BtlParam" (the row id) and "BtlResult".
    void hand_over_removal(int32_t row_id, int32_t outcome, bool result_flag);

  private:
    std::unique_ptr<Interface::interface_t> make_presentation();
    void show_turn_warning(int32_t level, bool continuing, uint32_t elapsed, int32_t levels);
    // Releases the held floor and builds the next one from a recipe into the view; false when it fails.
    bool build_floor(const stratum::floor_recipe_t& recipe);
    void backup_resources();
};

// The battle system a unit's state belongs to (null for none): a battle state is only ever made as the base
// of its system. For the rules that need the whole battle, not only its state.
inline system_t* system_of(battle_state_t* state) {
    return static_cast<system_t*>(state);
}
inline const system_t* system_of(const battle_state_t* state) {
    return static_cast<const system_t*>(state);
}

// A view angle widened for a screen wider than 16:9: by the fourth root of 1 + 4.0625 × 3 (c − 1), c the
// fourth root of the ratio of the two aspects, so that 256/81 times as wide gives exactly 1.5 times the
// angle.
double widened_view_angle(double angle, double aspect_ratio);

// While a battle exists the game data's writer asks it for its state record; installed by the battle's
// construction and taken away when it goes.
void install_battle_state_source(bool installed);

// A saved battle waits in the restore blob.
bool has_battle_restore();
// Makes a new battle from the waiting record (the blob is emptied); false without one, and (the battle
// released, a log line written) when the record's root is not an object.
bool restore_battle_data();

// Whether a unit's counter passive is active as its actor is made (its aura then shows from the start): the
// tile-passive state of its logic record when it is known (above 0 on, below 0 off), else the passive tested
// where the unit stands. An installed question answers instead (tests).
using counter_aura_query_t = std::function<bool(unit::unit_t&)>;
void set_counter_aura_query_for_testing(counter_aura_query_t query);
bool counter_aura_active(unit::unit_t& unit);

} // namespace quillon::battle
