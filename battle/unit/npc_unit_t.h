// Non-player battle units (enemies and valets): the decision maker's record, the presence rule that hides a
// unit with passives of kind 91 from the player's view and shows it again, the program-wide presence watch
// list, and the shared resist sets of enemy row families.
#pragma once

#include "battle/unit/presence.h"
#include "battle/unit/unit_t.h"

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace quillon::battle::unit {

// The resist passives of one tens digit k of the row families 110..199 and 310..399: per member (slot id mod
// 10, plus 10 for 110..199) two groups of three passive-row sets, made on first use from the rows of kinds 3
// and 5 whose a, b or c is at least 1.
class complete_resist_passives_t {
  public:
    using row_set_t = std::set<const uint8_t*>;
    struct slot_t {
        std::array<row_set_t, 3> first;  // kind 3
        std::array<row_set_t, 3> second; // kind 5
    };

    explicit complete_resist_passives_t(int32_t k) : k(k) {}
    // The slot of a row id; null when the id is outside both families, its tens digit is not k, or no row
    // qualified.
    const slot_t* get(int32_t row_id);

    int32_t k;

  private:
    struct entry_t {
        bool made = false;
        std::unique_ptr<slot_t> slot;
    };
    std::array<entry_t, 20> slots_;
};

class npc_unit_t : public unit_t {
  public:
    using unit_t::unit_t;

    // ---- the two operations added to the unit table ----
    // 0 nothing to do, 1 hide, 2 show.
    virtual int32_t presence_decision(bool force) { return (void)force, 0; }
    // The hide level of this unit's hide orders.
    virtual double passive_91_value() const { return 0.0; }

    // The decision maker's record, made on first use.
    std::shared_ptr<logic::ai_t> get_ai();
    logic::log_t& get_log() override;
    // The cells its record keeps, in order.
    std::vector<int32_t> remembered_cells() const override;
    // Tracked by the presence rule and hidden by it.
    bool is_hidden() const override;
    bool is_present() const override { return !is_hidden(); }
    // (0, 1) with a passive of kind 29; else btConfig 96 (default 2), kept in speed_cache.
    speed_t speed() override;

    // ---- presence ----
    // Enters the program-wide watch list once (while watch_state is negative).
    void watch_presence();
    // The presence update after a move or a turn step: hide or show orders as the decision says.
    void update_presence(presence_orders_t& orders, bool force, const presence_context_t* context);
    // The same while one act action is built: its sub-orders.
    void update_presence_in_action(presence_builder_t& builder);
    void emit_hide(presence_orders_t& orders, const presence_context_t* context);
    void emit_show(presence_orders_t& orders, bool force, const presence_context_t* context);
    void emit_hide_in_action(presence_builder_t& builder);
    void emit_show_in_action(presence_builder_t& builder, bool force);

    // The shared resist set of the row's family (rows 110..199 and 310..399), or none.
    std::shared_ptr<complete_resist_passives_t> complete_resist_passives();

    // A shared pointer from the weak self reference, as a non-player unit.
    std::shared_ptr<npc_unit_t> shared_npc() { return std::static_pointer_cast<npc_unit_t>(shared_object()); }

    uint32_t npc_words[4] = {0, 0, 0, 0};
    double hide_level = 0.0;
    int32_t watch_state = 0; // -1: enters the watch list at the next update; 1: in it or not watched
    bool tracked = false;    // takes part in the presence rule
    std::shared_ptr<int32_t> presence_cell;
    int32_t speed_cache = 0; // 0: not read yet; invalidate_caches of the kinds clears it

  protected:
    // The common frame of the enemy and valet decisions around the class's contact test.
    int32_t decide_presence(bool force, const std::function<bool()>& contact);
    // The presence fields of a new valet or enemy: tracked with passives of kind 91.
    void start_presence();
    // A hide makes the presence cell when there is none; false when the cell stands at the same level
    // already (no new order then). The level is the unit's hide level.
    bool take_hide_level(double& level);

  private:
    std::shared_ptr<complete_resist_passives_t> resist_;
    int32_t resist_k_ = -1;
};

// The program-wide presence watch list (weak pointers; window thread only).
std::vector<std::weak_ptr<npc_unit_t>>& presence_watch_list();

} // namespace quillon::battle::unit
