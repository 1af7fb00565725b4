// The working state of one action build, shared by its three phases: the set-up with the target and
// result lists and the opening camera, the motion with its timing record and the units' presentations,
// and the results with the holds that close the action.
#pragma once

#include "battle/act/action_t.h"
#include "battle/act/timeline_t.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <memory>

namespace quillon::battle::act {

class context_t;

struct build_t {
    build_t(action_t& action, context_t& context);

    uint8_t skill(size_t byte) const { return action.skill_row[byte]; }
    bool skill_bit(size_t byte, uint8_t bit) const { return (skill(byte) & bit) != 0; }
    // A flag byte of the acting unit's master row (0 without a row).
    uint8_t row_byte(size_t byte) const { return action.user.row ? action.user.row[byte] : 0; }
    bool party() const { return (action.user.group & 1u) != 0; }

    action_t& action;
    context_t& context;
    Interface::interface_t& iface;
    lane_pair_t lanes;
    std::shared_ptr<int32_t> token; // released at anchor 7
    UNIT_ID focus_unit = 0;
    stratum::grid_rect focus_area{};
    bool camera_free = true;
    bool skill_bytes = false; // the skill's camera bytes count for this actor
    const motion_t* motion = nullptr;
    bool alt_id = false;
    const motion_t* alt_motion = nullptr;
    bool run_parts = false;
    basic_string_t<char> motion_name;
    int32_t mode = 3;
    timing_t timing;
};

// The set-up: warp serial, lanes, target and result lists, camera focus, actor state, opening camera,
// hand-over, turn and announcement.
void build_setup(build_t& b);
// The motion and its timing record, the extra areas, the motion command and parts, the return camera, the
// battle cry, voices, throw, scatter and pop-ups, the units' own presentations and the suborders.
void build_motion(build_t& b);
// The results, the pending hand-over, the fast-forward hold and the holds that close the action.
void build_results(build_t& b);

// The centre of a sphere around grid points raised to heights (x, height, y), or false when there is no
// point or one is not finite.
bool sphere_centre(const std::vector<float>& points, float& x, float& height, float& y);

} // namespace quillon::battle::act
