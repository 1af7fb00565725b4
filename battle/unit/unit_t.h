// Battle units: the unit base with its seeds, area, facing, type word, controllers, hug links and caches, and
// the unit operations in their fixed order (levels, life, pinch, statistics, speed, row binding, passive and
// condition sources). The unit classes fill the operations their kind answers; the defaults answer "nothing".
#pragma once

#include "battle/unit/object_t.h"
#include "data/ConditionMaps.h"
#include "data/MasterQueries.h"
#include "data/Passives.h"
#include "qlib/Xorshift.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::battle::logic {
class log_t;
class pc_t;
class ai_t;
} // namespace quillon::battle::logic

namespace quillon::battle::unit {

class hug_t;
using stats_t = std::array<double, 4>;

// The record every unit is built from (copied as it stands).
struct unit_init_t {
    battle_state_t* state = nullptr;
    int32_t id = 0;
    const uint8_t* row = nullptr;
    std::shared_ptr<void> view;
    stratum::grid_point position{0, 0};
    int32_t dir = 4;
    uint32_t seeds[2] = {0, 0}; // first word, second word
    uint32_t type = 0;
    std::shared_ptr<logic::log_t> log;
    std::shared_ptr<logic::ai_t> ai;
    std::shared_ptr<logic::pc_t> pc;
    int32_t general = 0;
    std::shared_ptr<hug_t> hug;
};

class unit_t;

// A new unit's record: a fresh id from the counter, seed words from the battle's four seed words rotated by
// the id, and (with `copy_from`) the view, controllers, general value and hug of that unit.
unit_init_t make_unit_init(battle_state_t* state, int32_t& id_counter, const uint8_t* row,
                           stratum::grid_point position, int32_t dir,
                           const std::array<uint32_t, 4>& seed_words, uint32_t type,
                           const unit_t* copy_from = nullptr);

// A unit's random state (first word low, second word high).
class has_seeds_t {
  public:
    virtual ~has_seeds_t() = default;
    // Advances the seeds by a few steps taken from the clock (enemies only; the base does nothing).
    virtual void stir_seeds() {}
    Xorshift::xorshift_t<64> seeds{false};
};

// Advances `engine` by k = (counter + timeGetTime() / 55) mod 13 steps; the counter (the battle's, or a
// program-wide one without a battle) is raised by one.
void stir_engine(Xorshift::xorshift_t<64>& engine, battle_state_t* battle);

// The normal-attack profile: the attack id, its "btSkill" row (null for none) and the skill id.
struct normal_attack_t {
    int32_t attack_id = 0;
    const uint8_t* skill_row = nullptr;
    int32_t skill_id = 0x22000001;
};

// What attack_profile answers.
struct attack_profile_t {
    bool line = false;
    int32_t skill_id = 0;
    data::passive_totals_t modifiers;
    bool all_offsets = false;
    bool no_attack = false;
};

// A profile as the range table takes it.
struct range_request_t {
    int32_t range_id = 0;
    data::passive_totals_t modifiers;
    bool all_offsets = false;
};

// The unit's default attack entry and a decision maker's candidate naming it.
struct default_attack_t {
    int32_t skill_id = 0;
    int16_t lowest_level = 0;
    int16_t highest_level = 0x7FFF;
    float weight = 100.0f;
};
struct attack_candidate_t {
    const default_attack_t* entry = nullptr;
    int32_t first = 0;
    int32_t second = 0;
};

// The passive rows a field condition adds to every unit (source 0x2400002F), keyed by kind; held as the
// extra condition map of the passive queries.
struct append_conditions_t {
    data::condition_map_t rows;
};

struct speed_t {
    int32_t value = 0;
    int32_t flag = 0;
    friend bool operator==(const speed_t&, const speed_t&) = default;
};

// (passive value, scale first, scale second) of a kind-95 row.
struct modifier_t {
    int32_t value = 0;
    float first = 0.0f;
    float second = 0.0f;
    friend bool operator==(const modifier_t&, const modifier_t&) = default;
};

// Condition list changes: whether anything changed and the ids held before.
struct condition_add_t {
    bool changed = false;
    std::vector<int32_t> before;
};
struct condition_copy_t {
    std::vector<int32_t> copied; // sorted, unique
    std::vector<int32_t> before;
    bool changed = false;
};
struct condition_clear_t {
    bool had_any = false;
    std::vector<int32_t> removed;
};
// What the per-turn condition advance reports (filled by the turn processing).
struct advance_conditions_result_t {
    bool changed = false;
    std::vector<int32_t> before;
};

// The unit classes the non-player phase tells apart over every unit of the map, where a cast through the
// class hierarchy would cost far more than the test.
enum class unit_class_t : uint8_t { other, valet, enemy };

class unit_t : public object_t, public has_seeds_t {
  public:
    explicit unit_t(battle_state_t* battle = nullptr);
    explicit unit_t(const unit_init_t& init);
    ~unit_t() override;

    // ---- object operations ----
    void save(data::tagged_writer_t& writer) const override;
    bool relink(const id_map_t& ids) override;
    std::vector<action_entry_t> available_actions(int32_t kind, int32_t extra) override;
    void append_actions(std::vector<action_entry_t>& out, int32_t kind, int32_t extra) override;
    // Kinds 16 and 17 skip the life test; otherwise life below 1 refuses (kind 22 is then accepted); then
    // condition 0x24000005 refuses.
    bool can_act(int32_t kind) const override;
    area_t occupied() const override { return area; }

    // ---- unit operations, in their fixed order ----
    virtual int32_t level() const { return 1; }
    virtual int32_t level_2() const { return level(); }
    virtual int32_t highest_level() const { return level(); }
    virtual int32_t level_cap() const { return 0x7FFF; }
    virtual info::level_result_t set_level(int32_t n) { return (void)n, info::level_result_t{}; }
    virtual info::level_result_t add_exp(int32_t delta) { return (void)delta, info::level_result_t{}; }
    virtual void normalize_exp(bool reset) { (void)reset; }
    virtual int32_t group_id() const;
    virtual int32_t display_group_id() const { return group_id(); }
    // min(x, life) when life >= 1, else 0.
    virtual double life_up_to(double x) const;
    // min(life, max_life) when life >= 1, else 0.
    virtual double life_clamped() const;
    virtual double life() const { return 0.0; }
    // The first value of the statistics block.
    virtual double max_life() const;
    virtual double computed_max_life() const { return max_life(); }
    // Stores a life; true when the value exceeded `maximum`.
    virtual bool set_life_capped(double value, bool limit, double maximum) {
        return (void)value, (void)limit, (void)maximum, false;
    }
    virtual bool set_life(double value, bool limit) { return (void)value, (void)limit, false; }
    // Life below 1, or life over max(1, max_life) at most btConfig 26 (default 0.2).
    virtual bool is_in_pinch() const;
    // The profile and area id of the unit's normal attack.
    virtual void attack_profile(attack_profile_t& profile, int32_t& area_id);
    attack_profile_t own_attack_profile();
    virtual bool has_weapon_attack() { return false; }
    virtual speed_t speed() { return {}; }
    virtual advance_conditions_result_t advance_conditions() { return {}; }
    // Four bonuses from the passives of kind 1: value i += b * base i + a over the rows naming stat i.
    virtual stats_t passive_stat_bonus(const stats_t& base) const;
    stats_t equipment_bonus() { return equipment_bonus_for(base_stats()); }
    virtual stats_t equipment_bonus_for(const stats_t& base) { return (void)base, stats_t{}; }
    virtual void add_equipment_bonus(stats_t& stats, const stats_t& base) { (void)stats, (void)base; }
    virtual std::vector<int32_t> remembered_cells() const { return {}; }
    // Stores a new row and the inactive byte; caches are dropped when the row changed, or always when the
    // inactive byte changed. True when anything changed.
    virtual bool bind_data(const uint8_t* new_row, bool new_inactive, bool extra = false, int32_t extra2 = 0);
    virtual bool row_flag_2() const;
    virtual bool is_stopped() const { return false; }
    virtual bool row_flag_2_b() const { return row_flag_2(); }
    virtual bool row_flag_2_unless_40() const;
    // Hidden from the other side (non-player units while their presence rule hides them).
    virtual bool is_hidden() const { return false; }
    virtual bool has_condition_19() const { return false; }
    // The state word of the unit's record, set to 0 first when it is set and the unit has no passive of
    // kind 28.
    int32_t log_flag_kept();
    // The unit's skill and passive table (empty for the base).
    virtual const data::passive_map_t& skills() const;
    virtual data::condition_map_t& conditions_mutable();
    // Appends the condition ids of the kind-32 passive rows (each of the two values when not 0).
    virtual void passive_32_values(std::vector<int32_t>& out) const;
    virtual const data::condition_map_t& conditions() const;
    // Drops the skill maps, the normal-attack profile and the field-condition set.
    virtual void invalidate_caches();
    virtual int32_t highest_level_2() const { return highest_level(); }
    virtual int32_t valet_rank() const { return 0; }

    // ---- action bars ----
    // What blocks every action: 0 nothing, 1 an object row, 6 an enemy while the world is stopped, else
    // 2 to 5 for a unit with a kind-54 passive (+1 with condition 0x24000004, +2 with 0x24000002).
    int32_t action_block_reason() const;
    bool can_move() const;
    // Whether a skill bar (kind-25 passives) leaves some kind of skill open.
    bool can_use_skills() const;
    bool can_weapon_attack() const;
    // The OR of the unit's kind-25 bar words (0 without any).
    uint32_t bar_word() const;

    // ---- identity and controllers ----
    const uint8_t* current_row() const { return row; }
    int32_t current_row_id() const { return row_id(); }
    // The unit's record: an NPC's ai_t, the player's pc_t, else a plain record made on first use.
    virtual logic::log_t& get_log();
    // The player's controller, made on first use.
    std::shared_ptr<logic::pc_t> get_pc();

    // ---- life ----
    bool is_alive() const { return life() >= 1.0; }
    bool alive() const { return is_alive(); }
    int32_t in_pinch_flag() const { return is_in_pinch() ? 1 : 0; }
    // The life limited by `maximum`, and a re-fit of the life to a recorded maximum (true when it changed).
    virtual double life_limited(double maximum) const { return life() < maximum ? life() : maximum; }
    virtual bool refit_life() { return false; }
    // The unit's guard state (read into a fighter snapshot).
    virtual bool is_guarding() const { return false; }

    // ---- statistics ----
    // The grown statistics of the origin row at the current level (cached per level and type).
    stats_t base_stats() const;
    // Base plus passive bonus plus equipment bonus, the first value at least 1.
    stats_t stat_block();
    int32_t speed_value() { return speed().value; }
    bool inactive_or_hidden() const { return inactive || is_hidden(); }
    stratum::float_point center() const { return stratum::cell_center(area); }

    // ---- passives and conditions ----
    // Whether any source holds a passive of the kind: the unit's table and condition list (when it has one),
    // else the field-condition set. Two hash lookups, no allocation.
    virtual bool has_passive(int32_t kind) const;
    // Whether the unit has a condition list to ask (the player has none without a game state).
    virtual bool has_condition_list() const { return true; }
    // Each row of the kind with the sum of its counts over the three sources.
    data::passive_totals_t collect_passives(int32_t kind) const;
    // Visits the rows of a kind until `visit` answers true; true when it did.
    virtual bool any_passive_if(int32_t kind, const std::function<bool(const uint8_t* row)>& visit) const;
    // The add values (float a) of the rows of a kind, in visiting order.
    virtual std::vector<double> passive_values(int32_t kind) const;
    // The sum of the add values of the rows of a kind, leaving out a row whose condition word names a
    // condition the unit lacks (or, negated, one it has).
    double passive_total(int32_t kind) const;
    // The shared field-condition set (built on first use).
    const append_conditions_t& append_conditions() const;
    // (1, 1) without kind-119 passives, else the largest a and b over the rows.
    std::pair<float, float> passive_119_scale() const;
    std::vector<modifier_t> passive_95_modifiers() const;
    // passive_32_values sorted ascending without duplicates.
    std::vector<int32_t> passive_condition_ids() const;
    data::passive_totals_t passive_86_set(const uint8_t* skill_row) const;
    // -1, 0 or 1 from the kind-27 and kind-28 rows with values at most 0.
    int32_t passive_27_28() const;
    int32_t passive_28_27() const;
    // The pc record's flag, cleared first when it is set and the unit has no passive of kind 27.
    bool pc_flag_kept();

    // ---- attack ----
    const normal_attack_t& normal_attack();
    range_request_t range_request();
    data::passive_totals_t profile_passive_86_set(const normal_attack_t& profile) const;
    // Replaces the default attack entry by (skill id, 0, 0x7FFF, 100) and appends (entry, 0, 1).
    void add_default_attack(int32_t skill_id, std::vector<attack_candidate_t>& candidates);

    // ---- condition list ----
    virtual bool has_condition(int32_t condition_id) const;
    // The ids of the list as the sorted id rule gives them.
    void copy_conditions(std::vector<int32_t>& out) const;
    // Adds the passive rows of a condition row with a strength; (false, empty) when it grants none.
    condition_add_t add_condition_passives(const uint8_t* condition_row, int32_t strength);
    condition_clear_t clear_conditions();
    // A unit rebuilt from another takes the other's conditions, unless both read one list.
    void copy_conditions_from(const unit_t& other);

    // ---- fields ----
    int32_t size = 1;
    area_t area{{0, 0}, {1, 1}};
    int32_t dir = 4;
    uint32_t type = 0; // byte 0 the player side (1 the player), byte 1 the enemy side
    std::shared_ptr<logic::log_t> log;
    std::shared_ptr<logic::ai_t> ai;
    std::shared_ptr<logic::pc_t> pc;
    std::shared_ptr<hug_t> hug;                              // the hug in which this unit is held
    std::weak_ptr<hug_t> hugging;                            // the hug in which this unit holds another
    std::vector<std::weak_ptr<stratum::grid_point>> anchors; // position holders, newest last
    int32_t general = 0;
    bool inactive = false;

    int32_t reference_value = 0; // of a non-player unit
    bool data_flag = false;      // flag 0x04 of byte 73 of the unit's data row

    // Bits 0-7: the player side (bit 0 the player, bit 1 a valet); byte 1 the enemy side; the high byte is
    // the non-player kind byte.
    uint8_t ally_flags() const { return uint8_t(type); }
    uint8_t enemy_flags() const { return uint8_t(type >> 8); }
    uint8_t npc_kind() const { return uint8_t(type >> 24); }
    // The unit's class (a class derived from the valet or the enemy class answers as its base).
    unit_class_t unit_class() const { return class_; }

  protected:
    // A new player or valet binds its origin row from its stored conditions: 0x24000012 sets `inactive_bit`
    // of the type word and binds inactive, 0x24000035 the special form; otherwise the bit is cleared.
    void bind_from_stored_conditions(uint32_t inactive_bit);
    // The special form of the skill tables: enemy-side bit 0x04, or player-side bit 0x04 or 0x08.
    bool special_form() const { return ((type >> 8) & 0x04) || (type & 0x0C); }

    // Caches (never saved), dropped by invalidate_caches.
    std::shared_ptr<void> skill_map_a, skill_map_b;
    std::unique_ptr<normal_attack_t> attack_cache;
    bool attack_cache_94 = false;
    mutable std::shared_ptr<const append_conditions_t> append_cache;
    std::unique_ptr<default_attack_t> default_attack;
    unit_class_t class_ = unit_class_t::other; // set by the valet and enemy constructors

  private:
    struct stats_cache_t {
        bool valid = false;
        uint32_t type = 0;
        int32_t level = 0;
        stats_t values{};
    };
    mutable stats_cache_t stats_cache_;
};

// The condition list operations shared by every unit kind.
// Inserts an entry under the passive row's kind, then keeps only the strongest entry (the first among equal
// strengths) of that (kind, condition row) pair. Throws std::length_error at 0x6666666 entries.
void add_condition_entry(data::condition_map_t& list, const uint8_t* condition_row,
                         const uint8_t* passive_row, double strength);
// Copies the source's entries whose condition row carries flag 0x20 (take20) or 0x40 (take40) of byte 51.
condition_copy_t copy_flagged_conditions(unit_t& target, const unit_t& source, bool take20, bool take40);
// Drops the program-wide field-condition set; the next unit that asks builds it again.
void reset_append_conditions();
// The field-condition switch the battle's field record holds.
bool field_conditions_on(const battle_state_t* battle);

// The capture chance of one attempt: the capture row's attempt count, first and last chances and its
// full-life and pinch factors; `known` when the captured kind is already in the "dvalet" section.
struct capture_params_t {
    int32_t attempts = 1;
    float first = 0.0f;
    float last = 0.0f;
    float full_factor = 1.0f;
    float pinch_factor = 1.0f;
};
double capture_chance(const capture_params_t& row, int32_t key, int32_t attempt, double life,
                      double max_life);

class player_unit_t;
class npc_unit_t;

} // namespace quillon::battle::unit
