// Effect actions that lay traps: `add_trap_t` (effect kind 59) scatters traps in rings around a non-player
// actor; the room-cell family `add_trap_b_t` seeds a share of the floor's room cells with one trap kind
// (`add_trap_fr_t`, kind 63) or with kinds drawn from a plan in the parameter sets (`add_trap_ex_t`, kind
// 66), or puts one trap on each cell the use aimed at (`add_trap_eff_t`, kind 90). With the non-player rule
// of kind 59.
#pragma once

#include "battle/logic/effect_action.h"
#include "qlib/Xorshift.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::battle::logic {

class add_trap_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;
    bool before_compute(fighters_t& fighters) override;
};

class add_trap_b_t : public action_t, public has_global_before_compute_t {
  public:
    using action_t::action_t;

    struct room_cells_t {
        std::vector<int32_t> cells; // cell indexes, shuffled
        int32_t walkable = 0;       // every walkable room cell, excluded or not
    };
    // The walkable cells of every room; with `exclude` the player's cell and cells holding a floor object are
    // left out (but still counted).
    room_cells_t room_cells(Xorshift::xorshift_t<64>& g, bool exclude) const;
};

class add_trap_fr_t : public add_trap_b_t {
  public:
    using add_trap_b_t::add_trap_b_t;
    bool before_compute(fighters_t& fighters) override;
    // Lays the two shares of the cells (the default share as the row says, the revealed share shown).
    void place_shares(const std::shared_ptr<int32_t>& token, const uint8_t* row, room_cells_t& cells,
                      float hidden_share, float revealed_share);
};

class add_trap_ex_t : public add_trap_b_t {
  public:
    using add_trap_b_t::add_trap_b_t;
    bool before_compute(fighters_t& fighters) override;
};

class add_trap_eff_t : public add_trap_b_t {
  public:
    using add_trap_b_t::add_trap_b_t;
    bool before_compute(fighters_t& fighters) override;
};

// Kind 59: while every flagged trap of the floor is hidden, a row with a non-zero word at byte 32 is not
// worth using and one with 0 is; otherwise the other way round.
int32_t test_add_trap_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                          int32_t flag);

} // namespace quillon::battle::logic
