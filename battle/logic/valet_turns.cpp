#include "battle/logic/valet_turns.h"

#include "battle/logic/move_scope.h"
#include "battle/state/battle_state.h"
#include "battle/unit/player_unit_t.h"
#include "qlib/HookRegistry.h"

#include <utility>

namespace quillon::battle::logic {

namespace {

valet_turns_refresher_t& refresher() {
    static valet_turns_refresher_t r;
    return r;
}

} // namespace

void set_valet_turns_refresher_for_testing(valet_turns_refresher_t r) {
    refresher() = std::move(r);
}
QUILLON_HOOK("battle", "set_valet_turns_refresher_for_testing", refresher(), refresher() = nullptr);

act::order_list_t refresh_valet_turns(battle_state_t& battle, int32_t cell, int32_t a, int32_t b, int32_t c) {
    if (refresher())
        return refresher()(battle, cell, a, b, c);
    act::order_list_t orders;
    if (const std::shared_ptr<unit::player_unit_t> player = battle.player())
        refresh_valet_turns(orders, *player, cell, a, b != 0, c != 0);
    return orders;
}

} // namespace quillon::battle::logic
