#include "battle/act/action_t.h"

#include "battle/act/context_t.h"
#include "battle/interface/actor/warp.h"

namespace quillon::battle::act {

action_t::action_t()
    : origin_area{{stratum::unset_coord, stratum::unset_coord},
                  {stratum::unset_coord, stratum::unset_coord}} {}

action_t::~action_t() = default;

void action_t::apply(context_t& context) {
    build_action_orders(*this, context);
}

} // namespace quillon::battle::act
