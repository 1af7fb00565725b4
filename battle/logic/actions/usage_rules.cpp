#include "battle/logic/actions/usage_rules.h"

#include "battle/logic/actions/attack_t.h"
#include "battle/logic/actions/bomb_placement.h"
#include "battle/logic/actions/combine_t.h"
#include "battle/logic/actions/summon_calls.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/actions/drop_actions.h"
#include "battle/logic/actions/forget_actions.h"
#include "battle/logic/actions/floor_detection.h"
#include "battle/logic/actions/floor_state_actions.h"
#include "battle/logic/actions/gauge_actions.h"
#include "battle/logic/actions/mark_actions.h"
#include "battle/logic/actions/possession_actions.h"
#include "battle/logic/actions/standing_actions.h"
#include "battle/logic/actions/knockback_t.h"
#include "battle/logic/actions/swap_t.h"
#include "battle/logic/actions/trap_actions.h"
#include "battle/logic/actions/warp_t.h"
#include "data/MasterRows.h"

namespace quillon::battle::logic {

usage_rule_t usage_rule_of(int32_t kind) {
    switch (kind) {
    case 2:
        return &attack_usage_rule;
    case 3:
        return &repair_usage_rule;
    case 4:
        return &condition_usage_rule;
    case 5:
        return &refresh_usage_rule;
    case 9:
        return &curse_usage_rule;
    case 23:
        return &oust_usage_rule;
    case 21:
        return &test_knockback_use;
    case 49:
        return &swap_usage_rule;
    case 61:
        return &copy_conditions_usage_rule;
    case 16:
        return &test_detector_use;
    case 31:
        return &test_alert_use;
    case 52:
        return &test_dealert_use;
    case 56:
        return &test_loss_use;
    case 81:
        return &test_anacoustic_use;
    case 82:
        return &test_deanacoustic_use;
    case 7:
        return &warp_usage_rule;
    case 37:
        return &steal_usage_rule;
    case 62:
        return &take_usage_rule;
    case 41:
        return &e_summon_usage_rule;
    case 73:
        return &y_summon_usage_rule;
    case 77:
        return &z_summon_usage_rule;
    case 45:
        return &take_bomb_usage_rule;
    case 22:
        return &test_combine_use;
    case 32:
        return &test_drop_items_use;
    case 59:
        return &test_add_trap_use;
    case 29:
        return &test_forget_item_use;
    default:
        return nullptr;
    }
}

usage_rule_t usage_rule_for_row(const uint8_t* effect) {
    if (!effect || !(effect[85] & 0x10) || (effect[86] & 0x20))
        return nullptr;
    return usage_rule_of(fld_detail::le_i32(effect + 28));
}

} // namespace quillon::battle::logic
