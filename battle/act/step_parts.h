// The timeline parts that move units: the short step of the acting unit and its targets, and the targets'
// hit reactions (turning, hit motions, the burn reaction and the tokens that decide how long they last).
#pragma once

#include "battle/act/motion_t.h"
#include "battle/act/order_t.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace quillon::battle::act {

class step_t : public part_t {
  public:
    bool holds_timing() const override { return true; }
    // Marks the timing record as stepped.
    void prepare(context_t& context, action_t& action, double t, timing_t& timing) override;
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    // Made from a motion entry: seven arguments and the option bits of its code.
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    float distance = 0.0f;
    float height = std::numeric_limits<float>::quiet_NaN();
    double time_a = 0.1;
    double time_b = std::numeric_limits<double>::quiet_NaN();
    double tail = 0.25;
    int32_t end_mode = 1;
    float lean = 0.45f;
    bool for_actor = false;
    bool for_subjects = false;
    bool for_some = false;
    bool for_multi = false;
    bool toward_centre = false;
    bool keep_lean = false;
};

class damage_t : public part_t {
  public:
    bool is_damage() const override { return true; }
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    int32_t flags = 3;  // 0x1 hit motions and burns, 0x2 turn to the facing, 0x8 no defeat motion
    int32_t motion = 0; // the hit motion number
};

// The unit size a master row gives (1 without a row).
int32_t row_unit_size(const uint8_t* row);

} // namespace quillon::battle::act
