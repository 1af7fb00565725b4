// The battle system: the scene core of one battle (process "Battle"). It owns the battle's random state,
// difficulty row, presentation handle, unit map and registries, current floor, turn values, battle-wide
// conditions and turn warnings; the battle logic and the input controller reach the battle through it.
#pragma once

#include "battle/interface/interface_t.h"
#include "battle/logic/distributer.h"
#include "battle/logic/pending_reaction.h"
#include "battle/logic/weighted_pick.h"
#include "battle/state/btControlState.h"
#include "battle/state/btMembers.h"
#include "battle/stratum/field_set.h"
#include "battle/stratum/floor_recipes.h"
#include "battle/unit/lowers_t.h"
#include "battle/unit/registry.h"
#include "battle/unit/unit_key_t.h"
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
struct destination_t;
struct reward_context_t;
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

// What the battle asks of its input controller; the controller answers for itself once it exists.
class controller_link_t {
  public:
    virtual ~controller_link_t() = default;
    // The player may act now.
    virtual bool ready_for_input() const { return false; }
    // The controller's input phase is open (fast-forward is then off unless "BtlSkipEnable" is on).
    virtual bool is_input_open() const { return false; }
    // The controller leaves the battle (its input ends).
    virtual void remove_self() {}
    // A multi-step move is under way.
    virtual bool is_walking() const { return false; }
};

// The battle-wide conditions. Invariant: `combined` is the OR of the four base flag bytes and the masks of
// every pair; recompute() after each change of the pairs.
struct condition_record_t {
    struct timed_t { // "alert" and "anacoustic"
        int32_t a = 1;
        float b = 1.0f;
        int32_t c = 0;
    };
    struct stop_world_t { // "stw"
        int32_t value = 1;
        std::shared_ptr<void> presentation;
    };

    // With the difficulty's flag bit 0 the first base byte starts with bits 0-6.
    explicit condition_record_t(const info::difficultyinf_t& difficulty);
    void recompute();

    uint32_t combined = 0;
    std::array<uint8_t, 4> base{};
    std::array<uint32_t, 3> further{};               // the first two are saved in "general"
    std::vector<std::pair<int32_t, uint32_t>> pairs; // "gacnd": (id, mask)
    bool flag = false;
    std::unique_ptr<timed_t> alert;
    std::unique_ptr<timed_t> anacoustic;
    std::unique_ptr<int32_t> loss;
    std::unique_ptr<float> dkfh; // darkness
    std::unique_ptr<stop_world_t> stw;
    std::array<int32_t, 2> trailing{}; // game variable 25 mirrors trailing[0] != 0
};

// The battle's view of the floor, shared with the presentation: the current floor, and the scene record the
// presentation keeps its radar map in.
struct field_view_t {
    std::shared_ptr<stratum::floor_t> floor;
    Interface::scene_record_t scene;
};

// How the current floor was built (saved as "stratum"): type 1 by number, 2 as one room of x by z cells;
// the version is handed to the field set loader.
struct floor_holder_t {
    int32_t type = 0;
    int32_t version = 0;
    int32_t number = 0;
    int32_t x = 0;
    int32_t z = 0;
    std::string name; // the field set
};

// The "turn" values; elements 2 and 3 are flags (1 or 0). `first_turn` is true while element 1 is 1. Element
// 4 counts the player's turns and element 7 those of them that passed while time stood still.
struct turn_values_t {
    std::array<uint32_t, 8> element{1, 1, 1, 1, 0, 0, 0, 0};
    // Not saved: set after a turn the player passed to the others; when the player's input next opens in
    // sub-phase 1 the registered non-player units' presence is looked at again from the player's place.
    bool further = false;
};

// The "general" values kept outside the condition record.
struct general_values_t {
    int32_t player_start_cell = -1;
    int32_t win_event = 0;   // 2 after _BTL_ReserveWinEvent; the controller clears it or sets 1
    int32_t accumulator = 0; // kept by the turn processing
    bool zako_reserved = false;
    int32_t mutant_reserved = 0;
    bool defeat = false;
};

struct warning_state_t {
    int32_t last_warned = 0;
    int32_t next_threshold = 0;
    int32_t threshold_level = 0;
    int32_t current_level = -1;
    bool last_reached = false;
};

// A floor row cache slot: the row and whether it was looked up.
struct floor_entry_slot_t {
    const uint8_t* row = nullptr;
    bool computed = false;
};

struct turn_timer_t {
    int32_t mark = 0;
    double seconds = 0.0;
};

class system_t : public core::stepping::core_t, public core::has_3d_t, public core::has_adv_t {
  public:
    // The distributer of the races of random enemies and summons (saved as "renemy"), made with mode 1.
    class race_distributer_t final : public hitcheck_distributer_t<gameid::RACE_ID> {
      public:
        explicit race_distributer_t(const Xorshift::xorshift_t<128>& seeds)
            : hitcheck_distributer_t<gameid::RACE_ID>(seeds, 1) {}
    };

    // A unit made on the floor and its actor command (both empty when none was made).
    struct made_unit_t {
        std::shared_ptr<unit::unit_t> unit;
        driver::node_ptr command;
    };

    system_t(const std::shared_ptr<system_t>& self, bool first, bool second);
    ~system_t() override;

    // The process body steps and draws the scene core (the 3D layer's own draw is reached through it).
    using core::stepping::core_t::draw;

    // 1.0 while "BtlSkipEnable" is off and the controller's input phase is open (the held set-up token is
    // then let go); else the scene's fast-forward factor, 5.0.
    double boost_factor() override;

    // ---- random state ----
    // The master state from game variables 6 to 11.
    static Xorshift::xorshift_t<128> seed_state();
    // A 64-bit generator from the master state: parameter p picks and rotates a word, then n steps.
    static Xorshift::xorshift_t<64> derive(const Xorshift::xorshift_t<128>& seeds, uint32_t p, uint64_t n);
    // Every generator of the battle derived again from `seeds`.
    void derive_generators();

    // ---- registry ----
    void register_object(const std::shared_ptr<unit::object_t>& object);
    void register_and_renumber(const std::shared_ptr<unit::object_t>& object);
    void register_all(std::vector<std::shared_ptr<unit::object_t>> objects);
    void renumber_registry();

    // ---- units ----
    // Inserts into `units` (advancing the change counter, never to 0).
    void insert_unit(const std::shared_ptr<unit::unit_t>& unit);
    // The first unit of the unit map whose player-side byte has bit 0x01, or none.
    std::shared_ptr<unit::player_unit_t> player() const;
    // The battle turn ("turn" element 1; 1 for the first turn).
    uint32_t turn_number() const { return turn.element[1]; }
    // Whether the input controller takes the player's input now (false while there is none).
    bool player_ready() const;
    // Whether a watched unit still lives: the watch list loses, from its newest end, every entry that died or
    // expired, up to the newest living one.
    bool any_watch_reached();
    // Keeps (awake) or forgets a non-player unit whose presence the controller must look at again.
    void set_awake(unit::unit_t& unit, bool awake);
    // The battle rules units read: life never below 1 (bit 0x04) and condition 0x2400001E for the player
    // (bit 0x400), both bits of the combined condition mask.
    bool keeps_life() const { return (condition_record.combined & 0x04) != 0; }
    bool gives_player_condition_1e() const { return (condition_record.combined & 0x400) != 0; }

    // ---- services of the input controller ----
    // The controller exists and holds a walk.
    bool is_walking() const;
    // The subject is alive, else the player exists.
    bool has_subject() const;
    // The awake units still alive make their presence orders (in map order); the map is emptied.
    void refresh_awake_units();
    // Once: lets go of the set-up token and turns the camera to the player; always marks the battle started.
    void begin_first_turn();

    // ---- floors (btFloor.cpp) ----
    // Writes game variables 6, 7, 18 and 22 for entering a floor row; true.
    static bool enter_floor_row(const info::floorinf_t& row);
    // The floor row laid out last (none before a floor is laid out).
    std::optional<info::floorinf_t> floor_row() const;
    // The terrain record of a row's field set (the table's default record for an empty or unknown name).
    static stratum::field_entry_t floor_terrain(const info::floorinf_t& row);
    // Lays out the floor of the current row (game variables 6, 7 and 18); true on success.
    bool load_stratum(bool flag);
    // A floor built by number in a mode (0 generated, 1 and 2 one room of the parameter row), or one room of
    // x by z cells; each then loads its field set. True when both succeed.
    bool load_numbered_floor(int32_t mode, int32_t number, const std::string& name, int32_t version,
                             bool flag);
    bool load_sized_floor(int32_t x, int32_t z, const std::string& name, int32_t version, bool flag);
    // Dresses the laid-out floor with a field set through the 3D layer; the field set loader's result.
    bool load_field(const std::string& name, int32_t version, bool flag);

    // ---- placement (logic/placement.cpp) ----
    // The candidate cells of the current floor, unoccupied ones at the back in random order (empty when
    // fewer than 10 remain). `excluded` may be null.
    std::vector<stratum::grid_no> placement_area(int32_t radius, bool exclude_player_room,
                                                 bool corridors_only, bool rooms_only,
                                                 const stratum::grid_rect* excluded);
    // A cell for a unit of `row` from the back of `candidates` (a set position is kept), and a facing when
    // `facing` is 8 or more; true when the position is set.
    bool find_free_cell(const info::unitinf_t& row, stratum::grid_point& position, int32_t& facing,
                        const std::vector<stratum::grid_no>& candidates, double balance_chance);
    bool locate_unit(const info::unitinf_t& row, stratum::grid_point& position, int32_t& facing,
                     int32_t radius, bool exclude_player_room, double balance_chance);
    // The sorted cells of the units that block like objects, and of the floor objects 1015 and 1016
    // (built on first use).
    const std::vector<stratum::grid_no>& blocking_unit_cells();
    const std::vector<stratum::grid_no>& special_object_cells();
    bool touches_special_object(const stratum::grid_rect& rect);

    // ---- turn warnings and the player's start (btPlayerStart.cpp) ----
    // Shows the warning of the highest level the elapsed turns reached since the last one; `continuing`
    // (a restore) shows the overlay without a log line.
    void check_turn_warnings(bool continuing);
    // The player's panel, conditions, entry voices, the MP step of a battle made with it, and the valet
    // panel.
    void show_player_start(unit::player_unit_t& player);
    // Links the valet panel's life and refresh after `after` (nothing in a battle mode or without a player).
    void show_valet_panel(const driver::node_ptr& after);

    // ---- registered members (btMembers.cpp) ----
    // A unit is living at a life of 1 or more. Walks erase expired entries only when outermost.
    int32_t count_living_members();
    bool has_members(bool living_only);
    // Whether a unit of the btUnit id is on the floor (its weak pointer lives; with the switch, it is
    // living).
    bool watch_reached(int32_t row_id, bool living_only) const;
    std::shared_ptr<unit::unit_t> member_by_id(int32_t row_id, bool living_only) const;
    // The registered units in order, without those with passive 131.
    std::vector<std::shared_ptr<unit::unit_t>> targetable_members(bool living_only);
    // The first living member, else the living player, else none.
    std::shared_ptr<unit::unit_t> leader();
    // The order key of a unit: {-1, 0} for the player, {2147483647, 0} without a key or a player-side byte.
    order_key_t registry_key_of(const unit::unit_t& unit) const;
    // The registry entry of a unit: by its own key, else by a scan; the end when it is not registered.
    using registry_entries_t = std::map<unit_key_t, std::weak_ptr<unit::object_t>>;
    registry_entries_t::iterator registry_entry_of(const unit::unit_t& unit);
    // The member before a unit (none qualifying: the player), the one after it, and the first member.
    std::shared_ptr<unit::unit_t> member_before(const unit::unit_t& unit, bool living_player,
                                                bool living_members);
    std::shared_ptr<unit::unit_t> member_after(const unit::unit_t& unit, bool living_only);
    std::shared_ptr<unit::unit_t> first_member(bool living_only);
    // Whether a valet of the btUnit id can be called: none of it on the floor, a player and the row.
    struct valet_call_t {
        int32_t code = 0;
        std::shared_ptr<unit::player_unit_t> player;
        std::optional<info::unitinf_t> row;
    };
    valet_call_t valet_call_check(int32_t row_id) const;
    bool can_call_valet(int32_t row_id) const;
    // Calls a valet of the row next to the player (or onto `cell` when it is set): registered, in the unit
    // map, with its actor, then (when asked) its cockpit panel and its showing while the command container
    // lives. Empty when it is on the floor already, without a player or row, or without a cell.
    struct valet_request_t {
        int32_t carried = 0;
        bool keep_facing = false;
        std::shared_ptr<driver::container_t> container;
        const stratum::grid_point* origin = nullptr;
        std::shared_ptr<driver::container_t> cockpit; // the panel waits until this container is gone
        stratum::grid_point cell = stratum::unset_point;
        uint8_t flag_byte = 0;
        bool keep_life = false;
    };
    made_unit_t call_valet(int32_t row_id, const valet_request_t& request);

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
    driver::node_ptr condition_marks_command(unit::unit_t& unit, bool always = false);
    // The unit's actor takes the body its bound row and body conditions give (disguise marker 3 or 0).
    driver::node_ptr appearance_command(unit::unit_t& unit, int32_t marker);
    // The actor command placed: into the first container while the battle is set up; afterwards into the
    // second one when `side` is set, else after everything the first one drives now.
    driver::node_ptr show_unit_actor(unit::unit_t& unit);
    driver::node_ptr show_enemy_actor(unit::unit_t& unit, bool side);
    driver::node_ptr show_lower_actor(unit::lower_t& object, bool side);
    driver::node_ptr show_item_actor(unit::litem_t& item, bool side);
    // The mode actors are built in now: 0 while the set-up token is held, else 2.
    int32_t actor_mode() const { return setup_token ? 0 : 2; }

    // ---- the player (btPlayerSetup.cpp) ----
    struct set_player_result_t {
        bool success = false;
        std::map<std::shared_ptr<unit::unit_t>, driver::node_ptr> valets;
        driver::node_ptr player_command;
    };
    // The cached player, else the first unit with player-side bit 0x01 (cached, also when none).
    std::shared_ptr<unit::player_unit_t> find_player();
    int32_t player_id();
    // Places the player (an unset coordinate: the middle of a room picked from rng_locate without moving
    // it) with its valets; fails on an unknown row or, for an unset position, a floor without rooms.
    set_player_result_t set_player(int32_t row_id, stratum::grid_point position, int32_t facing,
                                   int32_t keep_life);
    // Makes the player of a row (modes: 0 and 2 allow the entrance line, 0 and 1 show the entrance; 5 the
    // script's set-up) and retires any earlier player.
    made_unit_t create_player(int32_t row_id, stratum::grid_point position, int32_t facing, int32_t mode);
    void refresh_after_set_player(const set_player_result_t& result);
    void refresh_unit_state(unit::unit_t& unit, const driver::node_ptr& sink, bool extra);
    // The player's own action of a kind ({row id, 0, kind}) when its row offers actions and it may act.
    std::vector<unit::action_entry_t> player_special_actions(int32_t kind);

    // ---- floor objects (btFloorObjects.cpp) ----
    // A floor object of a trap or fixture row on a cell (item rows are refused): its trap number (0: the
    // row's), a reveal switch (> 0 shown, < 0 hidden, 0 as the row says), shown while the container lives.
    std::shared_ptr<unit::lower_t> add_lower(const info::unitinf_t& row, stratum::grid_point cell,
                                             int32_t parameter, int32_t reveal,
                                             const std::shared_ptr<driver::container_t>& container);
    struct made_lower_t {
        std::shared_ptr<unit::litem_t> object;
        driver::node_ptr command;
    };
    // An item lying on a cell; items found on the floor (origins 0, 2 to 4, and 5 when still undecided) are
    // known at once when the dungeon remembers their id as identified.
    made_lower_t add_item(const info::unitinf_t& row, stratum::grid_point cell, int32_t origin,
                          data::item_t item, const std::shared_ptr<driver::container_t>& container);
    // The stops of a count pair drawn from the floor's stop candidates (the special stops as the terrain
    // allows), on corridor or room cells; true when one was placed.
    bool add_initial_stops(int32_t mode_value, uint8_t low, uint8_t high, bool corridors_only,
                           bool rooms_only, bool fixed_list);
    struct trap_request_t {
        std::optional<info::floorinf_t> entry; // none: the current floor entry
        int32_t count = 0;
        bool exclude = false;
        bool fixed_list = false;
        bool limited = false;
        std::shared_ptr<driver::container_t> container;
    };
    // Traps drawn from the floor's candidates onto room cells (a unique trap at most once); the number
    // placed.
    int32_t add_initial_traps(const trap_request_t& request);
    bool add_script_traps(bool take_maximum, bool exclude);
    // The items of a fresh floor: the count pairs of the item floor entry fitted to their total, two special
    // drops, the floor's fixed items and weighted draws per category; true when one was placed.
    bool add_initial_items(bool all_at_maximum);
    // The weight factor of stop 1014 (computed once per battle from the floor's races).
    double stop_1014_weight();
    // The floor row n serials away in the same thousand (nearer ones tried first; the current row for 0 or
    // when none is found), and the cached rows the placements read.
    std::optional<info::floorinf_t> floor_row_near(int32_t n);
    std::optional<info::floorinf_t> trap_floor_row();
    std::optional<info::floorinf_t> item_floor_entry();
    std::optional<info::floorinf_t> current_floor_entry();
    std::optional<info::floorinf_t> reward_floor_entry();

    // ---- exits and defeat drops (btFloorQueries.cpp) ----
    // The floor's exit: the first exit trap with a final code, else the last with 0x80000002, else the last
    // with 0x80000001 (not over 0x80000002), else the start unchanged.
    destination_t find_exit(const destination_t& start);
    destination_t find_exit_default();
    // Whether a defeat yields a kotodama (its text id), youkon (1 ordinary, 2 boss) or youriki (1, or 2 for a
    // boss-like defeat), by the floor's rates, the script's switches and the limits; the youkon level.
    int32_t kotodama_drop(int32_t unit_id, bool boss);
    int32_t youkon_drop(bool boss, bool alternative);
    int32_t drop_level(int32_t kind);
    int32_t youriki_drop(int32_t unit_id, const unit::unit_t& defeated, bool alternative);
    // A variant-A defeat is its family's first (boss-like) when no other member of its family lives; the
    // family then counts as met.
    bool first_family_defeat(std::set<int32_t>& families, const unit::unit_t& defeated);

    // ---- reward items (btFloorRewards.cpp) ----
    // The floor's reward candidates: the drop rows of the difficulty's table the battle mode selects, then
    // the mode table's other rows, each on a chance of its rate at the floor's level (rng_item); an item of
    // an offered row goes into the bucket of its slot while that bucket wants more.
    void reward_candidates(reward_context_t& context);
    // Reward items around a cell (unset coordinates: the middle of the floor's first room) by the reward
    // tier, the floor's special drops when `special` is positive, then the kotodama or youkon the reward
    // carries: its kotodama group (> 0), minus a youkon level (< 0) or 0. rng_item and rng_acquire stay as
    // they were.
    int32_t add_reward_items(stratum::grid_point cell, int32_t direction, int32_t kotodama_source,
                             bool exclude, float special);
    // The object's actor raised and, after the command waited for and a delay, sunk into the floor (nothing
    // without an actor command); the sinking command.
    driver::node_ptr present_sinking(const driver::node_ptr& command, unit::lower_t& object,
                                     const driver::node_ptr& wait_for, double delay);
    // A reward item made on the floor: known from now on, completed from the floor, shown sinking with its
    // description in its footer; true.
    bool present_reward_item(const made_lower_t& made);

    // ---- enemies (btEnemySpawn.cpp) ----
    struct enemy_request_t {
        int32_t level_rule = 1;
        int32_t level = INT32_MIN; // the stage level
        bool variant_a = false;
        bool variant_b = false;
        bool no_actor = false;
        std::shared_ptr<driver::container_t> container;
        bool show = false;
        int32_t binding_id = 0;
    };
    // An enemy of a row at a cell (a variant-B row's replacement chain followed while it reaches new rows).
    made_unit_t add_enemy(const info::unitinf_t& row, stratum::grid_point cell, int32_t direction,
                          const enemy_request_t& request);
    void note_watch_motion(unit::unit_t& unit);
    // The race distributer, made on first use and filled from the floor row when empty.
    race_distributer_t& races();
    // One enemy of a drawn race near a requested position (unset: anywhere on the candidate cells).
    made_unit_t spawn_area_enemy(stratum::grid_point position, int32_t& countdown, bool& mutant_pending,
                                 std::unique_ptr<std::vector<stratum::grid_no>>& holder,
                                 double balance_chance, int32_t binding_id);
    // The floor's enemy limit: the floor row's most starting enemies, else its room count (the floor keeps
    // none of its own).
    int32_t enemy_limit();
    // The race draw of a group under the enemy cap: the living capped enemies are counted once per group
    // (a refused group draws no race); and the strong-spawn chance on the dungeon's chance stream.
    struct enemy_cap_t {
        int32_t* state = nullptr; // 0 undecided, 1 allowed, -1 refused
        bool* force = nullptr;
        system_t* battle = nullptr;
        int32_t operator()(race_distributer_t& distributer);
    };
    struct strong_chance_t {
        system_t* battle = nullptr;
        float chance = 0.0f;
        bool operator()() const;
    };
    // One enemy of a race drawn under the cap (without an actor: the caller shows it).
    made_unit_t spawn_random_enemy(stratum::grid_point position, int32_t start, enemy_cap_t& cap,
                                   const strong_chance_t& strong,
                                   std::unique_ptr<std::vector<stratum::grid_no>>& holder,
                                   double balance_chance);
    // A group of random enemies near a position (unset: in rooms anywhere); the units made, in order.
    std::vector<std::shared_ptr<unit::unit_t>> spawn_enemies(stratum::grid_point position, int32_t start,
                                                             int32_t count, bool force, float chance);
    // The enemies of the floor's start: kind 1 makes its first one strong, kind 2 all of them with
    // btConfig 86's chance, on cells near the player's room; count INT32_MIN reads the floor row.
    bool add_initial_enemies(int32_t kind, int32_t count);
    // A starting enemy with a kind-84 passive may doze off at once (its disguise entry's chance: the
    // largest float at byte 32 of those rows) and then shows as the unit it appears as.
    void disguise_initial_enemy(const made_unit_t& made);

    // ---- scaled amounts and the deviltry set (btAmounts.cpp) ----
    // base × btConfig 52 (when watched) × the reached warning level's factor (btConfig 56 + 3 L) × the
    // difficulty's amount factor, rounded half up; a missing factor counts 1.0.
    int32_t scaled_amount(int32_t base, bool watched);
    // btConfig `id` (1 when missing) scaled, watched while a watched unit lives (never for 49 and 50).
    int32_t config_amount(int32_t id);
    int32_t base_amount();
    // The deviltry set for the number of unsettled valets ("dvalet" entries whose flag byte is clear); made
    // again only when the valet change counter moved and that number changed.
    const info::deviltry_set_t& unsettled_count_cache();

    // ---- units and stops the scripts place (btScriptPlacement.cpp) ----
    // A unit or floor object of any btUnit row near a cell (the search radius shrinking to 0): an enemy
    // (flags bit 0 variant A, bit 1 variant B, at level `value`) or a floor object (trap parameter `value`,
    // reveal switch `flags`); its id, or 0 (players and valets are not made here).
    int32_t add_any_unit(int32_t row_id, stratum::grid_point cell, int32_t facing, int32_t value,
                         int32_t flags);
    // Stops of the weighted rows (a row enters the pick list once per whole unit of weight) on `percent` of
    // the free room cells, taken in the list's repeating order with at most twice as many attempts; the
    // number placed.
    int32_t scatter_stops(double percent, const std::map<int32_t, double>& weights);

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

    // ---- the floor's start (btFloorStart.cpp) ----
    // The player's passives of kind 110 turn bag items into others: each matching item changes by its chance
    // (drawn on rng_item; an identified one logged, the first with a sound), then the chance of those that
    // stayed grows for the next floor. Nothing without a player or with flag bit 10; true when one changed.
    bool floor_start_passives();
    // The difficulty's reveal flags at the floor's start (from the dungeon record): bit 8 the whole radar,
    // bits 9, 10 and 11 mark the enemies, the traps and the items on the grid.
    void floor_start_reveal();
    // The objects those flags mark: traps of kind 3, items of kinds 6 to 11, and the enemies on the grid
    // (or flagged 0x100) that are neither hidden nor carry passive 85.
    std::set<int32_t> floor_start_marks(uint32_t flags);

    // Pushes a command that lets the presentation's animations and the effects catch up at once (30 steps of
    // 1/30 s).
    void push_settle_command();
    // Hands a unit's removal to the scripts: "seize" for outcome 1 or more, else "kill"; its callback sets
    // "BtlParam" (the row id) and "BtlResult".
    void hand_over_removal(int32_t row_id, int32_t outcome, bool result_flag);

    // ---- fields, in the order of the design ----
    info::difficultyinf_t difficulty;
    Xorshift::xorshift_t<128> seeds;
    condition_record_t condition_record;
    std::unique_ptr<field_view_t> field_view;
    std::unique_ptr<int32_t> shared_counter;              // the id counter of new objects
    std::unique_ptr<Interface::interface_t> presentation; // the handle; it owns the implementation
    std::unique_ptr<floor_holder_t> stratum;
    std::unique_ptr<std::set<int32_t>> marked_ids;
    std::weak_ptr<unit::player_unit_t> cached_player;
    bool distributer_pending = false;
    unit::object_registry_t object_registry;
    std::map<int32_t, unit_key_t> object_keys;
    std::map<int32_t, std::weak_ptr<unit::object_t>> by_row_id;
    std::map<int32_t, std::weak_ptr<unit::object_t>> by_unit_id;
    // {game variable 6, 7, 18, the stage kind, 0, the floor's x and z size}; the floor row laid out beside
    // it.
    std::unique_ptr<std::array<int32_t, 7>> stage_record;
    const uint8_t* stage_floor_row = nullptr;
    std::unique_ptr<int32_t> saved_value; // the battle flag word
    std::weak_ptr<controller_link_t> player_controller;
    Xorshift::xorshift_t<64> rng_locate;
    Xorshift::xorshift_t<64> rng_trap;
    Xorshift::xorshift_t<64> rng_reloc;
    std::unique_ptr<race_distributer_t> race_distributer;
    std::shared_ptr<int32_t> setup_token;
    std::shared_ptr<int32_t> keep_alive_b;
    // Shared objects the battle keeps for its whole life: the puppets' model loader among them.
    std::vector<std::shared_ptr<void>> keep_alive;
    bool first_placement;
    bool second;
    // The cells of the units that block like objects, and of the special floor objects.
    std::array<std::unique_ptr<std::vector<stratum::grid_no>>, 2> blocking_cells;
    warning_state_t warning_state;
    std::set<int32_t> lyki;
    std::set<int32_t> lyriki;
    floor_entry_slot_t item_entry, current_entry, reward_entry, trap_entry;
    std::map<int32_t, std::shared_ptr<unit::unit_t>> units;
    int32_t units_change = 0;
    lowers_t lowers; // the floor-object index
    std::shared_ptr<presentation_link_t> presentation_link;
    Xorshift::xorshift_t<64> rng_item;
    std::array<Xorshift::xorshift_t<64>, 4> rng_acquire;
    Xorshift::xorshift_t<64> rng_bomb;
    turn_values_t turn;
    general_values_t general;
    bool first_step = true; // cleared by the input controller's first step
    // The arrival queue: units stepped onto units that act at once (made by the move follow-up, dropped by
    // the non-player phase once drained).
    std::unique_ptr<std::deque<int32_t>> hi;
    // The reactions the engine queues for the non-player phase.
    std::deque<std::unique_ptr<logic::pending_reaction_t>> reactions;
    // A floor object waiting to be let go: the next use that reaches someone (or is forced) hands it to its
    // action, which lets it go once its presentation has used it.
    std::shared_ptr<void> pending_discard;
    int32_t engine_value_a = 0;
    int32_t engine_value_b = 0;
    std::deque<int32_t> engine_queue;
    std::deque<int32_t> effect_queue;
    std::vector<std::shared_ptr<void>> owned_queue;
    bool controller_flag = false;
    uint32_t change_mark;
    const info::deviltry_set_t* cached_deviltry = nullptr;
    // Drop switches (kotodama, youkon, youriki; ordinary enemies then bosses), the finish switch and the
    // save-disabled switch.
    bool kotodama_zako = true;
    bool kotodama_boss = true;
    bool youkon_zako = true;
    bool youkon_boss = true;
    bool youriki_zako = true;
    bool youriki_boss = true;
    bool finish_asap = false;
    bool save_disabled = false;
    // Escape, the secondary button or pad button 2 end the battle as an escape (the debug console's tail);
    // no set-up of ours turns it on.
    bool cancel_escape = false;
    // The radar settings the debug console switches: layer bits 0-5 of the flag word, and the level-step
    // switch that lets the repeat words change the level without the Application key.
    struct radar_settings_t {
        uint32_t flags = 0;
        bool level_step = false;
    } radar_settings;
    std::set<int32_t> hidden_enemies;
    std::weak_ptr<void> exclamation_token;
    std::set<int32_t> noticed;
    std::shared_ptr<void> controller_hold;
    std::shared_ptr<void> opening_ticket; // the opening's hand-over, cancelled when dropped
    int32_t warning_base = 0;
    turn_timer_t turn_timer;
    bool first_turn = true;
    std::unordered_map<int32_t, std::shared_ptr<void>> controller_map;
    std::vector<std::weak_ptr<unit::unit_t>> watch_list;
    std::shared_ptr<int32_t> look_light;
    bool look_moved = false;
    double stop_1014_factor = std::numeric_limits<double>::quiet_NaN();
    double watch_motion_length = std::numeric_limits<double>::quiet_NaN();
    // Raised by every stir of a unit's seeds (the clock alone would repeat within one frame).
    uint32_t stir_counter = 0;
    // The least speed of the player (set by the battle's rules; the player never goes below 2).
    int32_t base_speed = 0;
    // The item ids a new enemy may carry, with their weights (drawn on rng_item).
    logic::weighted_table_t drop_candidates;
    double drop_total = 0.0;
    // Non-player units whose presence the controller looks at again, by address.
    std::unordered_map<const unit::unit_t*, std::weak_ptr<unit::unit_t>> awake_units;
    // What the input controller reads and the queues it serves.
    control_state_t control;
    // The units a moving unit of row byte 74 bit 0 passed over (row byte 69 bit 6), by id; made on first use.
    std::unique_ptr<std::set<int32_t>> covered_units;
    // Whether reinforcements may join at the end of a non-player phase; set when the battle is built.
    bool reinforcements_on = true;

  private:
    // An enemy of a row on the enterable cell nearest a requested position (spiral from `start`), else on a
    // free cell of the candidates (filled when empty), whose cell then leaves them.
    made_unit_t place_enemy(const info::unitinf_t& row, stratum::grid_point position, int32_t start,
                            const enemy_request_t& request,
                            std::unique_ptr<std::vector<stratum::grid_no>>& holder, double balance_chance);
    std::unique_ptr<Interface::interface_t> make_presentation();
    void show_turn_warning(int32_t level, bool continuing, uint32_t elapsed, int32_t levels);
    // Releases the held floor and builds the next one from a recipe into the view; false when it fails.
    bool build_floor(const stratum::floor_recipe_t& recipe);
    void backup_resources();
};

// The seed words of a unit spawned on a cell: the battle's seed words turned by the cell, so one cell always
// gives the same words (the unit's own seeds then differ by its id).
std::array<uint32_t, 4> spawn_seed_words(const Xorshift::xorshift_t<128>& seeds, stratum::grid_point cell);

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

// Visits every live unit of the battle's registry in key order (see unit::for_each_registered_unit).
template <class Visit> bool for_each_registered_unit(system_t& battle, Visit&& visit) {
    return unit::for_each_registered_unit(battle.object_registry, std::forward<Visit>(visit));
}

} // namespace quillon::battle
