// The timeline parts around the stage and the units of an action: the camera shake, the screen darkness,
// the camera turning to a followed subject, the music cue, the flash on every valet, fades and scalings of
// the actor and selected subjects, and the two parts that present nothing.
#pragma once

#include "battle/act/motion_t.h"
#include "battle/act/order_t.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::act {

class shake_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    float amplitude = 0.5f;
    double duration = 0.5;
};

class dark_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    double brightness = 0.5;
    double hold = 0.0;
};

// The camera goes to the first subject it follows.
class end_regard_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);
};

class resume_music_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    int32_t mode = 0; // 1 fade the music out, 2 stop it
};

class valets_flash_t : public part_t {
  public:
    bool is_valets_flash() const override { return true; }
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);
};

// Fades (alpha_t) or scales (scale_t) the acting unit and the subjects its option bits select.
class selector_part_t : public part_t {
  public:
    // All four when the bits select none.
    void select(uint32_t code);
    // The units selected for an action, in order: the actor first, then the subjects.
    std::vector<UNIT_ID> selected(const action_t& action) const;

    bool for_actor = false;
    bool for_subjects = false;
    bool for_some = false;
    bool for_multi = false;
};

class alpha_t : public selector_part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    double values[4] = {0.0, 0.0, 0.0, 0.0};
};

class scale_t : public selector_part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    float target_scale = 0.0f;
    double total = 0.0;
    double lead_in = 0.0;  // negative: a fraction of the total
    double lead_out = 0.0; // likewise
};

class support_t : public part_t {
  public:
    void run(const node_pair_t&, context_t&, action_t&, double, timing_t&, const motion_t&, bool) override {}
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);
};

class pause_bogey_t : public part_t {
  public:
    void run(const node_pair_t&, context_t&, action_t&, double, timing_t&, const motion_t&, bool) override {}
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    double length = 2.2250738585072014e-308;
};

} // namespace quillon::battle::act
