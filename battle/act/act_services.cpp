#include "battle/act/act_services.h"

namespace quillon::battle::act {

std::shared_ptr<driver::stopper_t> make_stopper(const driver::node_ptr& node) {
    std::shared_ptr<driver::stopper_t> stopper = driver::make_stopper();
    stopper->blockers.reserve(1);
    stopper->blockers.push_back(node);
    return stopper;
}

} // namespace quillon::battle::act
