// An enemy's battle unit and its state record (level, life, conditions, carried items, the amount that can be
// taken from it, the row it was turned into), saved with the unit as one binary value ("npc") holding a small
// tagged document, decoded on first use after a restore and encoded again only when it changed.
#pragma once

#include "battle/unit/npc_unit_t.h"
#include "data/Items.h"

#include <cfloat>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace quillon::battle::unit {

struct enemy_state_t {
    enemy_state_t();

    int32_t level = 1;
    int32_t highest_level = 1;
    int32_t exp = 0; // never saved: a restored record starts at the level's lowest experience
    int32_t base_level = 1;
    double life = DBL_MAX;
    data::condition_map_t conditions;
    std::deque<data::item_t> carried; // front first
    int32_t takeable = 0;
    bool takeable_set = false;
    int32_t data_id = 0; // the current row's id when it differs from the origin row's, else 0
};

// The stored form: a tagged array [level, highest level, life, 0, data id, carried (null, the one item or an
// array of items), base level, takeable amount or null].
std::vector<uint8_t> encode_enemy_state(const enemy_state_t& state);
// Reads the stored form into a record that holds its defaults; missing or mistyped values keep them, a
// document that does not read leaves the record as it is. False when the life was not a finite number.
bool decode_enemy_state(const std::vector<uint8_t>& bytes, enemy_state_t& state);

// How an enemy is made: a new one at a level, or a restored one from its stored bytes.
struct enemy_init_t {
    bool restored = false;
    int32_t level = 1;
    std::vector<uint8_t> state;
};

class enemy_unit_t : public npc_unit_t {
  public:
    enemy_unit_t(const unit_init_t& init, const enemy_init_t& enemy);
    ~enemy_unit_t() override;

    // ---- object and unit operations ----
    // unit_t's keys, then "npc" with the stored form (encoded again only after a change).
    void save(data::tagged_writer_t& writer) const override;
    // Absent while off the floor (x0 < 0, unless player-side bit 0x01) or hidden.
    bool is_present() const override;
    int32_t level() const override;
    int32_t level_2() const override { return level(); }
    int32_t highest_level() const override;
    int32_t level_cap() const override { return 0x7FFF; }
    info::level_result_t set_level(int32_t n) override;
    double life() const override;
    double max_life() const override;
    double computed_max_life() const override;
    bool set_life_capped(double value, bool limit, double maximum) override;
    bool set_life(double value, bool limit) override;
    // The level-dependent threshold (btConfig 28 and 29), unless player-side bit 0x02.
    bool is_in_pinch() const override;
    stats_t equipment_bonus_for(const stats_t& base) override { return (void)base, stats_t{}; }
    void add_equipment_bonus(stats_t& stats, const stats_t& base) override { (void)stats, (void)base; }
    // The base binding; type bit 0x04 follows `inactive`; `data_id` names the row when it is not the origin.
    bool bind_data(const uint8_t* new_row, bool new_inactive, bool extra = false,
                   int32_t extra2 = 0) override;
    bool row_flag_2() const override;
    bool is_stopped() const override { return has_condition(0x24000019); }
    bool row_flag_2_b() const override { return row_flag_2(); }
    bool row_flag_2_unless_40() const override;
    bool has_condition_19() const override { return has_condition(0x24000019); }
    const data::passive_map_t& skills() const override;
    data::condition_map_t& conditions_mutable() override;
    const data::condition_map_t& conditions() const override;
    void invalidate_caches() override;
    // Contact with the living player near the enemy hides it.
    int32_t presence_decision(bool force) override;
    // With enemy-side bit 0x02: the unit's seeds and the four streams of its record (and its own generator).
    void stir_seeds() override;

    // ---- the state record ----
    // Decoded first when needed.
    enemy_state_t& enemy_state() const;
    // Puts an item at the front (equipment loses its owner); id 0 does nothing.
    void push_carried_item(const data::item_t& item);
    bool any_carried_item(const std::function<bool(const data::item_t&)>& predicate) const;
    bool any_carried_item_mut(const std::function<bool(data::item_t&)>& predicate);
    // Removes and returns the first carried item the predicate accepts (id 0 when none).
    data::item_t take_carried_item_if(const std::function<bool(const data::item_t&)>& predicate);
    std::deque<data::item_t> take_carried_items();
    // The set amount (negative reads 0); unset: the amount a kind-62 effect row names for the level; else 0.
    int32_t takeable_amount(const uint8_t* effect_row) const;
    // Raises the set amount by n (negative counts 0), saturating; the increase.
    int32_t add_takeable_amount(int32_t n);
    // Takes up to min(n, the row's amount) from a kind-62 row; the amount taken.
    int32_t take_amount(const uint8_t* effect_row, int32_t n);
    // Takes the whole set amount; the amount taken.
    int32_t take_whole_amount();

  private:
    void changed() const { raw_valid_ = false; }

    mutable enemy_state_t state_;
    mutable bool state_valid_ = false;
    mutable std::vector<uint8_t> raw_state_;
    mutable bool raw_valid_ = false;
    mutable data::passive_map_ptr skill_table_;
};

// The amount an effect row of kind 62 names for a level; 0 for other rows.
int32_t effect_row_amount(const uint8_t* effect_row, int32_t level);

} // namespace quillon::battle::unit
