// A valet's battle unit: a party member the program moves. Its level record lives in its "dvalet" entry and
// its battle life and conditions in the per-valet state of the status record; the unit adds the valet's
// presence rule, its place in the unit chain, cached speed and skills, and the saved key "valet".
#pragma once

#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_chain.h"
#include "battle/unit/unit_restore.h"
#include "data/MasterQueries.h"

#include <memory>

namespace quillon::battle::unit {

class valet_unit_t : public npc_unit_t, public has_unit_chain_t {
  public:
    // The valet of the record's row; `saved` carries its order key, panel flag and valet key.
    valet_unit_t(const unit_init_t& init, const valet_saved_t& saved);
    // Settles the valet, then moves the valet change counter.
    ~valet_unit_t() override;

    // ---- unit operations ----
    // unit_t's keys, then "valet": [order key, panel flag, valet key].
    void save(data::tagged_writer_t& writer) const override;
    // The life bookkeeping, then the view.
    void refresh_view() override;
    int32_t level() const override;
    int32_t level_2() const override { return level(); }
    int32_t highest_level() const override;
    int32_t highest_level_2() const override { return highest_level(); }
    // The game's valet level cap.
    int32_t level_cap() const override;
    info::level_result_t set_level(int32_t n) override;
    info::level_result_t add_exp(int32_t delta) override;
    void normalize_exp(bool reset) override;
    // 0 while down since the first refresh; else the stored life (negative reads 0, the full mark reads the
    // maximum life), 0 without a state.
    double life() const override;
    bool set_life_capped(double value, bool limit, double maximum) override;
    bool set_life(double value, bool limit) override;
    stats_t equipment_bonus_for(const stats_t& base) override { return (void)base, stats_t{}; }
    void add_equipment_bonus(stats_t& stats, const stats_t& base) override { (void)stats, (void)base; }
    // Type bit 0x08 follows `inactive`; then the base binding.
    bool bind_data(const uint8_t* new_row, bool new_inactive, bool extra = false,
                   int32_t extra2 = 0) override;
    const data::passive_map_t& skills() const override;
    data::condition_map_t& conditions_mutable() override;
    const data::condition_map_t& conditions() const override;
    void invalidate_caches() override;
    // The youriki rank stored for the origin row's id.
    int32_t valet_rank() const override;
    // Contact with a living non-player unit near the valet hides it.
    int32_t presence_decision(bool force) override;
    // The summed values of the kind-91 passives; 0 untracked or while the player has a passive of kind 29.
    double passive_91_value() const override;

    // ---- the chain ----
    void register_in_chain() override;
    std::shared_ptr<unit_t> chain_owner(int32_t key) override { return chain_owner_of(key); }
    // The living valet that follows this one in the line; none while this valet is down or is the last.
    std::shared_ptr<unit_t> chain_owner_of(int32_t key);
    chain_run_t run() override { return chain_run(*this); }

    // Brings the valet's record in the game data up to date as the valet goes: a valet that is down leaves
    // "avalet".
    void settle();
    // The level record of the "dvalet" entry, or a shared (1, 1, 0).
    const data::level_t& stored_record() const;
    // Stores a life into the per-valet state (0 as the smallest normal double, at least 1 while the battle
    // keeps life); a change between down and up raises the valet change counter.
    void set_life(double value);

    int32_t valet_id = 0;
    int32_t valet_key = 0;
    uint32_t order_key = 0xFFFFFFFEu;
    bool panel_flag = false;
    bool row_flag_73 = false; // the kept-progress flag: bit 0x04 of byte 73 of the row
    bool first_refresh = true;
    bool was_down = false;
    std::weak_ptr<unit_t> contact_unit;

  private:
    mutable data::passive_map_ptr skill_table_;
    mutable data::passive_map_ptr skill_cache_;
};

} // namespace quillon::battle::unit
