// The player's battle unit: its life, MP, TP, DP, conditions and level live in the game state (the status and
// pc records, game variable 14 for the MP maximum), so a change in battle is at once a change of the saved
// game. The unit adds the player's rules for levels, speed and attack, the cached equipment bonus and the
// player's side of the unit chain.
#pragma once

#include "battle/unit/unit_chain.h"
#include "battle/unit/unit_t.h"

#include <map>
#include <memory>
#include <set>

namespace quillon::data {
struct status_t;
}

namespace quillon::battle::unit {

// The maxima the battle shows beside the player's gauges.
struct player_max_values_t {
    double life = 0.0;
    int32_t mp = 0;
    int32_t tp = 0;
    float dp = 0.0f;
};

class player_unit_t : public unit_t, public has_unit_chain_t {
  public:
    // Binds the row from the stored conditions (0x24000012 inactive, 0x24000035 the special form) and makes
    // the player's controller.
    explicit player_unit_t(const unit_init_t& init);
    ~player_unit_t() override;

    // ---- unit operations ----
    // The marker of the player's controller, then the view, go to the player's stage actor.
    void refresh_view() override;
    int32_t level() const override;
    int32_t level_2() const override { return level(); }
    int32_t highest_level() const override;
    // btConfig 6 (default 100).
    int32_t level_cap() const override;
    info::level_result_t set_level(int32_t n) override { return (void)n, info::level_result_t{}; }
    // Experience (never below 0) and the level it reaches, capped by level_cap.
    info::level_result_t add_exp(int32_t delta) override;
    void normalize_exp(bool reset) override;
    // The group of the weapon the player wears, else the row's group.
    int32_t display_group_id() const override;
    double life() const override;
    // Both store the value as it is (kept at 1 while the battle keeps life); false.
    bool set_life_capped(double value, bool limit, double maximum) override;
    bool set_life(double value, bool limit) override;
    void attack_profile(attack_profile_t& profile, int32_t& area_id) override;
    bool has_weapon_attack() override;
    // (0, 1) with a passive of kind 29; else the cached speed, computed on first use.
    speed_t speed() override;
    stats_t passive_stat_bonus(const stats_t& base) const override { return collect_stat_bonus(base); }
    // The equipment bonus, reused while the game-state revision and the four inputs stay the same.
    stats_t equipment_bonus_for(const stats_t& base) override;
    void add_equipment_bonus(stats_t& stats, const stats_t& base) override;
    // Type bit 0x04 follows `inactive`; then the base binding.
    bool bind_data(const uint8_t* new_row, bool new_inactive, bool extra = false,
                   int32_t extra2 = 0) override;
    // The party's shared passive table.
    const data::passive_map_t& skills() const override;
    data::condition_map_t& conditions_mutable() override;
    // The kind-32 condition ids, then 0x2400001E while the battle gives it.
    void passive_32_values(std::vector<int32_t>& out) const override;
    const data::condition_map_t& conditions() const override;
    // Frees the equipment bonus, touches the game state, then the base's caches.
    void invalidate_caches() override;
    // The player's record is its pc_t.
    logic::log_t& get_log() override;
    // Without a game state the player has no condition list to ask.
    bool has_condition_list() const override;

    // ---- the chain ----
    void register_in_chain() override;
    // The first living valet of the line, also while the player itself is down.
    std::shared_ptr<unit_t> chain_owner(int32_t key) override;
    chain_run_t run() override { return chain_run(*this); }

    // ---- gauges ----
    void set_mp(int32_t value);
    void set_tp(int32_t value);
    void set_dp(float value);
    int32_t stored_mp() const;
    int32_t stored_tp() const;
    float stored_dp() const;
    // x when below the stored value; else the stored value, 0 when that is negative.
    int32_t limit_by_mp(int32_t x) const;
    int32_t limit_by_tp(int32_t x) const;
    float limit_by_dp(float x) const;
    // MP limited to [0, mp_max].
    int32_t mp() const;
    // Game variable 14 (0 while there is none).
    int32_t mp_max() const;
    // min(btConfig 4, btConfig 3 + the dungeon record's TP bonus), 0 when the latter is negative.
    int32_t tp_limit() const;
    int32_t tp() const;
    // The maximum of the deviltry set for 99 (built once for the program).
    float dp_max() const;
    player_max_values_t max_values();

    // The debug console's level and life.
    void set_level_to(int32_t level);
    void set_life_floored(double value);
    // The OR of word 4 of every kind-16 passive row, cached in the status record.
    int32_t passive_16_mask();

    // The weapon attack (cached in the status record) or the normal attack as a profile, and its range id.
    void attack_profile_of(int32_t& skill_id, attack_profile_t& profile);
    // The passive bonus over the four base values plus the dungeon record's life bonus on the first.
    stats_t collect_stat_bonus(const stats_t& base) const;

    bool chain_flag = false;
    // The unit ids the player's uses noted (kept for the battle), and the place (cell index, direction) of
    // each unit kind at the start of the current command.
    std::set<int32_t> noted_units;
    std::map<int32_t, std::pair<int32_t, int32_t>> command_places;

  private:
    struct equipment_cache_t {
        uint32_t revision = 0;
        stats_t inputs{};
        stats_t bonus{};
    };
    speed_t compute_speed();
    void drop_bonus_and_touch();
    data::status_t& status_for_change();

    std::unique_ptr<equipment_cache_t> equipment_cache_;
    mutable std::shared_ptr<const data::passive_map_t> party_;
};

} // namespace quillon::battle::unit
