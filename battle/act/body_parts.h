// The timeline parts that move the acting unit's body (take-off, the drop onto its old place and the step to
// its new one, the hop, the lunge, the move to its new area that delays the action, a held motion) and the
// warp of the struck subjects.
#pragma once

#include "battle/act/motion_t.h"
#include "battle/act/order_t.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::act {

class rise_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    double duration = 1.0;
};

class fall_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    double drop_time = 1.0;
    double pause = 0.0;
    double step_time = 0.5;
    float step_amount = 1.0f;
};

class toss_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    float height = 1.0f;
    double duration = 1.0;
    double span = 1.0;
    float value4 = 0.0f;
    float value5 = 0.0f;
};

class recipro_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    int32_t target_mode = 0; // 1: the centre of the initial area, else the cell of the area after
    double time_a = 0.0, time_b = 0.0, time_c = 0.0;
    float offset_x = 0.0f, offset_y = 0.0f; // NaN: none
};

// The acting unit moves to its new area; every later anchor waits for the move.
class user_move_t : public part_t {
  public:
    bool holds_timing() const override { return true; }
    void prepare(context_t& context, action_t& action, double t, timing_t& timing) override;
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);
    // Half a second per cell between the acting unit's areas.
    static double move_time(const action_t& action);

    int32_t anchor_kind = 1;
    double offset = 0.0;
    float move_value = 0.0f;
    bool move_flag = false;
};

class passive_anime_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    int32_t motion = 0;
    double hold = 0.0;
};

// The departure (1) or arrival (2) of the struck subjects that warp.
class warp_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    int32_t mode = 0;
};

} // namespace quillon::battle::act
