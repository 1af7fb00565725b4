// Small services of the act orders: a stopper that later orders wait on, made around one command node.
#pragma once

#include "scene/driver.h"

#include <memory>

namespace quillon::battle::act {

// A stopper whose blockers hold the node (an empty node is kept as an empty entry, which blocks nothing).
std::shared_ptr<driver::stopper_t> make_stopper(const driver::node_ptr& node);

} // namespace quillon::battle::act
