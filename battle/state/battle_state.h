// The battle state: the data the units and the battle rules read and write. The unit map and the registry,
// the floor-object index, the random streams, the turn, condition and warning records, the floor view, the
// queues and the handle to the presentation. The battle system is made on it; a unit holds it (never
// owning) and reaches the battle through it.
#pragma once

#include "battle/interface/interface_t.h"
#include "battle/state/btControlState.h"
#include "battle/state/distributer.h"
#include "battle/state/lowers_t.h"
#include "battle/state/object_registry.h"
#include "battle/state/pending_reaction.h"
#include "battle/state/unit_key_t.h"
#include "battle/state/unit_makers.h"
#include "data/MasterRows.h"
#include "qlib/Xorshift.h"

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::stratum {
class floor_t;
}
namespace quillon::info {
struct deviltry_set_t;
}

namespace quillon::battle {

class presentation_link_t;
namespace unit {
class object_t;
class unit_t;
class player_unit_t;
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

class battle_state_t {
  public:
    // A fresh battle's state from the game variables: the difficulty row, the seeds and every generator
    // derived from them, the stage record; `first` a battle's first set-up, `second` its second placement
    // switch. The presentation handle is left empty for the battle system to make.
    battle_state_t(bool first, bool second);
    ~battle_state_t();
    battle_state_t(const battle_state_t&) = delete;
    battle_state_t& operator=(const battle_state_t&) = delete;

    // ---- random state ----
    // The master state from game variables 6 to 11.
    static Xorshift::xorshift_t<128> seed_state();
    // A 64-bit generator from the master state: parameter p picks and rotates a word, then n steps.
    static Xorshift::xorshift_t<64> derive(const Xorshift::xorshift_t<128>& seeds, uint32_t p, uint64_t n);
    // Every generator of the battle derived again from `seeds`.
    void derive_generators();

    // ---- turn and conditions ----
    // The battle turn ("turn" element 1; 1 for the first turn).
    uint32_t turn_number() const { return turn.element[1]; }
    // Whether the input controller takes the player's input now (false while there is none).
    bool player_ready() const;
    // The battle rules units read: life never below 1 (bit 0x04) and condition 0x2400001E for the player
    // (bit 0x400), both bits of the combined condition mask.
    bool keeps_life() const { return (condition_record.combined & 0x04) != 0; }
    bool gives_player_condition_1e() const { return (condition_record.combined & 0x400) != 0; }

    // ---- the floor ----
    // The floor row laid out last (none before a floor is laid out).
    std::optional<info::floorinf_t> floor_row() const {
        if (!stage_floor_row)
            return std::nullopt;
        return info::floorinf_t(stage_floor_row);
    }

    // ---- the units and the registry (unit/state_units.cpp: they need the unit types) ----
    void register_object(const std::shared_ptr<unit::object_t>& object);
    void register_and_renumber(const std::shared_ptr<unit::object_t>& object);
    void register_all(std::vector<std::shared_ptr<unit::object_t>> objects);
    void renumber_registry();
    // Inserts into `units` (advancing the change counter, never to 0).
    void insert_unit(const std::shared_ptr<unit::unit_t>& unit);
    // The first unit of the unit map whose player-side byte has bit 0x01, or none.
    std::shared_ptr<unit::player_unit_t> player() const;
    // Keeps (awake) or forgets a non-player unit whose presence the controller must look at again.
    void set_awake(unit::unit_t& unit, bool awake);

    // ---- the makers of units and floor objects ----
    // The makers the battle system set on itself when it was made; a logic error names them when none are
    // set.
    unit_makers_t& makers() const;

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
    // The races of random enemies and summons, made on first use (logic::races).
    std::unique_ptr<race_distributer_t> race_distributer;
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
    std::vector<Xorshift::weighted_entry_t<int32_t>> drop_candidates;
    double drop_total = 0.0;
    // Non-player units whose presence the controller looks at again, by address.
    std::unordered_map<const unit::unit_t*, std::weak_ptr<unit::unit_t>> awake_units;
    // What the input controller reads and the queues it serves.
    control_state_t control;
    // The units a moving unit of row byte 74 bit 0 passed over (row byte 69 bit 6), by id; made on first use.
    std::unique_ptr<std::set<int32_t>> covered_units;
    // Whether reinforcements may join at the end of a non-player phase; set when the battle is built.
    bool reinforcements_on = true;
    // The reactions the execution engine queues for the non-player phase.
    std::deque<std::unique_ptr<pending_reaction_t>> reactions;
    // Set by the battle system on itself (never owning).
    unit_makers_t* unit_makers = nullptr;
};

} // namespace quillon::battle
