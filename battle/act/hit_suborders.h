// The suborders that show a unit's gauges without a hit: its HP at the end of an action (or at once), and a
// level gained with the level-up sign.
#pragma once

#include "battle/act/order_t.h"
#include "battle/act/unit_records.h"

#include <cstdint>

namespace quillon::battle::act {

// A unit's HP on its gauges and footer, at anchor 7 or, when immediate, at the start.
class show_hp_t : public suborder_t, public unit_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    uint8_t kind = 0; // bit 0 the player character, bit 1 a valet
    UNIT_ID unit = 0;
    double hp = 0.0;
    double max = 0.0;
    int32_t footer_flag = 0;
    bool immediate = false;
};

// A level gained at anchor 7: the level and HP on the player's or the valet's panel, the footer, and the
// level-up sign over the unit when levels were gained.
class show_levelup_t : public suborder_t {
  public:
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;

    uint8_t kind = 0; // bit 0 the player character, bit 1 a valet
    UNIT_ID unit = 0;
    stratum::grid_rect pop_area{}; // where the level-up sign pops
    int32_t level = 0;
    double hp = 0.0;
    double max_hp = 0.0;
    int32_t footer_flag = 0;
    int32_t levels = 0;
    bool pop_flag = false;
};

} // namespace quillon::battle::act
