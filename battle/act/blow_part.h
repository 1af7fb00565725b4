// The knock-back part: each subject slides from its area to its area after the action, crashing into its
// partner, and pushes the chain of pile-ups behind it; the crashes delay the action's later anchors.
#pragma once

#include "battle/act/motion_t.h"
#include "battle/act/order_t.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::act {

class blow_t : public part_t {
  public:
    // Fills the pile-ups' crash times and moves t3 and t8 past every knock-back.
    void prepare(context_t& context, action_t& action, double t, timing_t& timing) override;
    void run(const node_pair_t& nodes, context_t& context, action_t& action, double t, timing_t& timing,
             const motion_t& motion, bool second_motion) override;
    static std::shared_ptr<part_t> make(part_args_t& args, uint32_t code);

    // Seconds of a leg between two cells (0 between unset cells).
    double leg_time(stratum::grid_point a, stratum::grid_point b) const;

    double time_per_cell = 0.0;
    bool turn_first = false;
    bool cube_root = false;
    float bump_factor = 0.9f;
    double settle = 0.15;

  private:
    driver::node_ptr emit_link(const interface_t& iface, const driver::node_ptr& node,
                               const pre_unit_t& owner, const pre_subject_t& link, int32_t& direction,
                               double delay, const std::shared_ptr<int>& token) const;
    driver::node_ptr emit_leg(const interface_t& iface, const driver::node_ptr& node, UNIT_ID unit,
                              int32_t facing, const stratum::grid_rect& from, const stratum::grid_rect& to,
                              int32_t& direction, bool has_partner, bool immovable,
                              const std::shared_ptr<int>& token) const;
};

} // namespace quillon::battle::act
