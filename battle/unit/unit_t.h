// Battle units as the battle system sees them: the flag word, life and the passive and condition tests. The
// unit classes fill these in; the defaults answer "nothing" (no life, no passive, no condition).
#pragma once

#include "battle/stratum/grid.h"
#include "battle/unit/object_t.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::battle::logic {
class pc_t;
class ai_t;
} // namespace quillon::battle::logic

namespace quillon::battle::unit {

// A unit's area on the grid: the low corner and the exclusive high corner; its low corner is the unit's
// position.
using area_t = stratum::grid_rect;

class unit_t : public object_t {
  public:
    explicit unit_t(system_t* battle = nullptr) : battle(battle) {}

    // Current life; a unit counts as living at 1.0 or more.
    virtual double life() const { return 0.0; }
    virtual bool has_passive(int32_t kind) const {
        (void)kind;
        return false;
    }
    // The values of the unit's passives of a kind, in the unit's passive order.
    virtual std::vector<double> passive_values(int32_t kind) const {
        (void)kind;
        return {};
    }
    // Hidden from the other side (non-player units while their hide orders stand).
    virtual bool is_hidden() const { return false; }
    // The unit's current conditions, sorted ascending.
    virtual const std::vector<int32_t>& conditions() const;
    bool has_condition(int32_t id) const;

    // The maximum life.
    virtual double max_life() const { return 0.0; }
    // The life limited by `maximum`, and a re-fit of the life to a recorded maximum (true when it changed).
    virtual double life_limited(double maximum) const { return life() < maximum ? life() : maximum; }
    virtual bool refit_life() { return false; }
    // The unit's guard state (read into a fighter snapshot).
    virtual bool is_guarding() const { return false; }
    // Visits the unit's passives of a kind (skills, conditions, appended conditions) until `visit` answers
    // true; true when it did.
    virtual bool any_passive_if(int32_t kind, const std::function<bool(const uint8_t* row)>& visit) const {
        (void)kind, (void)visit;
        return false;
    }
    // The sum of the add values of the unit's passives of a kind, leaving out a row whose condition word
    // names a condition the unit lacks (or, negated, one it has).
    double passive_total(int32_t kind) const;
    // Life below 1, or life over the maximum at most btConfig 26 (default 0.2).
    bool is_in_pinch() const;

    // The player's controller, made on first use.
    logic::pc_t& get_pc();

    bool alive() const { return life() >= 1.0; }
    // Bits 0-7: the player side (bit 0 the player, bit 1 a valet); bit 8 plain spawn, bit 9 variant A, bits
    // 10 and 11 variant B; the high byte is the non-player kind byte.
    uint8_t ally_flags() const { return uint8_t(flag_word); }
    uint8_t npc_kind() const { return uint8_t(flag_word >> 24); }
    // The enemy-side flags (byte 1 of the flag word): bits 1 and 2 special enemies.
    uint8_t enemy_flags() const { return uint8_t(flag_word >> 8); }

    system_t* battle;
    uint32_t flag_word = 0;
    area_t area;
    int32_t reference_value = 0; // of a non-player unit
    bool data_flag = false;      // flag 0x04 of byte 73 of the unit's data row
    std::shared_ptr<logic::pc_t> pc_slot;
};

class player_unit_t;
class npc_unit_t;

} // namespace quillon::battle::unit
