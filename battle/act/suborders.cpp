#include "battle/act/suborders.h"

#include "battle/act/timeline_t.h"

namespace quillon::battle::act {

void shake_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const double t = anchor_time(timing, late ? 4 : 3) - lead * duration;
    lanes.side.node_at(t)->push(cmd::shake(iface, float(amplitude), duration));
}

void singly_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const double t = anchor_time(timing, final ? 7 : 3) + delay;
    lanes.side.node_at(t)->push(cmd::play_singly(iface, singly_id, source.area, target.unit, target.area));
}

void effect_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    const double t = anchor_time(timing, final ? 7 : 3) + delay;
    const stratum::float_point aim = stratum::cell_center(area);
    const effect_origin_t origin{area, row_id, group};
    lanes.side.node_at(t)->push(cmd::effect_command(iface, effect_id, origin, direction, {aim}, {aim},
                                                    {stratum::to_grid_point(aim)}, nullptr));
}

void sound_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    lanes.side.node_at(anchor_time(timing, late ? 4 : 3))->push(cmd::se_named(iface, name, volume));
}

void footer_so::apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) {
    lanes.side.node_at(anchor_time(timing, 7))->push(cmd::footer(iface, unit, text));
}

} // namespace quillon::battle::act
