#include "battle/logic/defeat_services.h"

#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/btFloorRewards.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "data/MasterTables.h"
#include "scene/driver.h"

#include <climits>
#include <optional>

namespace quillon::battle::logic {

void present_sinking(battle_state_t& state, const std::shared_ptr<driver::has_push_t>& command,
                     unit::litem_t& item, double seconds) {
    present_sinking(state, std::dynamic_pointer_cast<driver::node_t>(command), item, nullptr, seconds);
}

condition_resolution_t defeat_condition_resolution(const std::shared_ptr<unit::unit_t>& unit,
                                                   const uint8_t* passive) {
    condition_resolution_t out;
    if (!unit || !passive)
        return out;
    const int32_t id = info::passiveinf_t(passive).i32(20);
    const std::optional<info::conditioninf_t> row = info::condition_row(id);
    if (!row)
        return out;
    const fighter_t target(unit);
    if (!can_receive_condition(target, row->data(), nullptr))
        return out;
    out.ids = add_condition_to_unit(*unit, row->data(), 0, INT32_MIN, 0, nullptr).before;
    out.given = unit->has_condition(id);
    return out;
}

} // namespace quillon::battle::logic
