#include "battle/act/action_t.h"
#include "battle/act/context_t.h"

namespace quillon::battle::act {

driver::node_ptr build_action_orders(action_t& action, context_t& context) {
    // Until the action's motion and staging are presented, an action keeps its unit busy from its start.
    return context.action_start(action.user.id, action.subjects, action.user.target, false);
}

} // namespace quillon::battle::act
