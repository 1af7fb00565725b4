#include "battle/act/act_services.h"

#include "battle/act/unit_orders.h"
#include "battle/unit/unit_t.h"

namespace quillon::battle::act {

std::shared_ptr<driver::stopper_t> make_stopper(const driver::node_ptr& node) {
    std::shared_ptr<driver::stopper_t> stopper = driver::make_stopper();
    stopper->blockers.reserve(1);
    stopper->blockers.push_back(node);
    return stopper;
}

void run_placed_unit(unit::unit_t& unit, stratum::grid_point cell, int32_t facing,
                     const std::function<void()>& step) {
    struct restore_t {
        unit::unit_t& unit;
        stratum::grid_rect area;
        int32_t dir;
        ~restore_t() {
            unit.area = area;
            unit.dir = dir;
        }
    } restore{unit, unit.area, unit.dir};
    const int32_t w = unit.area.high.x - unit.area.low.x;
    const int32_t h = unit.area.high.y - unit.area.low.y;
    unit.area = {cell, {cell.x + w, cell.y + h}};
    unit.dir = facing;
    step();
}

std::shared_ptr<del_unit_actor_t> make_del_unit_actor(int32_t object_id) {
    auto order = std::make_shared<del_unit_actor_t>();
    order->target = object_id;
    return order;
}

} // namespace quillon::battle::act
