// The timeline parts that make sounds, voices, hit marks and effects: the preload request, a sound, a spoken
// line, hit marks on the targets, a one-shot effect on the acting unit, and an effect that travels from
// sources to targets (which can also set the action's timing).
#pragma once

#include "battle/act/motion_t.h"
#include "battle/act/order_t.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::act {

class preload_t : public part_t {
  public:
    // Moves the action's preload entries into one request.
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);
};

class se_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    basic_string_t<char> name;
    float volume = 1.0f;
    bool heavy_sound = false; // a full hit plays the heavy hit sound instead
};

class voice_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    int32_t speech = 0;
    int32_t speaker_type = 0; // 0: the acting unit's type
};

class hitmark_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    int32_t singly_id = 0;
    bool at_user = false; // the marks show on the acting unit
};

class singly_t : public part_t {
  public:
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    int32_t singly_id = 0;
};

class effect_t : public part_t {
  public:
    bool holds_timing() const override { return drives_timing; }
    // Sets t1, t2, t3 and t8 from the effect's times.
    void prepare(context_t& context, action_t& action, double t, timing_t& timing) override;
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    int32_t effect_id = 0;
    int32_t skill_id = 0x220000F1;
    bool drives_timing = true;
    bool from_copy = false;      // from where the action was made
    bool follow_locater = false; // follows the acting unit's first locater
};

} // namespace quillon::battle::act
