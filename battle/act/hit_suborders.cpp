#include "battle/act/hit_suborders.h"

#include "battle/act/commands.h"
#include "battle/act/state_commands.h"
#include "battle/act/timeline_t.h"
#include "scene/driver.h"

namespace quillon::battle::act {

void show_hp_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const driver::node_ptr node = lanes.side.node_at(immediate ? 0.0 : anchor_time(timing, 7));
    if (kind & 1)
        node->push(cmd::set_pc_hp(iface, hp, max, false));
    else if (kind & 2)
        node->push(cmd::set_valet_hp(iface, unit, hp, max));
    node->push(cmd::footer_hp(iface, unit, hp, max, footer_flag));
}

void show_levelup_t::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const driver::node_ptr node = lanes.side.node_at(anchor_time(timing, 7));
    if (kind & 1) {
        node->push(cmd::set_pc_level(iface, level))->push(cmd::set_pc_hp(iface, hp, max_hp, false));
        if (levels > 0)
            node->push(cmd::pop_levelup(iface, pop_area, unit, pop_flag));
    } else if (kind & 2) {
        node->push(cmd::set_valet_level(iface, unit, level))
            ->push(cmd::set_valet_hp(iface, unit, hp, max_hp));
        if (levels > 0)
            node->push(cmd::pop_levelup(iface, pop_area, unit, pop_flag));
    }
    node->push(cmd::footer_hp(iface, unit, hp, max_hp, footer_flag));
}

} // namespace quillon::battle::act
