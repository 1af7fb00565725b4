#include "battle/logic/actions/action_factory.h"

#include "battle/logic/actions/attack_t.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/actions/drop_actions.h"
#include "battle/logic/actions/forget_actions.h"
#include "battle/logic/actions/floor_detection.h"
#include "battle/logic/actions/floor_state_actions.h"
#include "battle/logic/actions/message_action.h"
#include "battle/logic/actions/gauge_actions.h"
#include "battle/logic/actions/item_change.h"
#include "battle/logic/actions/valet_summons.h"
#include "battle/logic/actions/summon_calls.h"
#include "battle/logic/actions/bomb_placement.h"
#include "battle/logic/actions/combine_t.h"
#include "battle/logic/actions/life_actions.h"
#include "battle/logic/actions/mark_actions.h"
#include "battle/logic/actions/possession_actions.h"
#include "battle/logic/actions/standing_actions.h"
#include "battle/logic/actions/item_actions.h"
#include "battle/logic/actions/knockback_t.h"
#include "battle/logic/actions/zone_actions.h"
#include "battle/logic/actions/repos_valet_t.h"
#include "battle/logic/actions/swap_t.h"
#include "battle/logic/actions/trap_actions.h"
#include "battle/logic/actions/warp_t.h"
#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/actions/walk_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/actions/plain_actions.h"
#include "battle/logic/actions/reserve_t.h"
#include "data/MasterRows.h"

#include <array>

namespace quillon::battle::logic {

namespace {

using maker_t = std::unique_ptr<action_t> (*)(act::action_t*, fighter_t*, std::set<int32_t>*, exec_request_t*,
                                              const uint8_t*, const uint8_t*);

template <class T>
std::unique_ptr<action_t> make(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                               exec_request_t* request, const uint8_t* effect, const uint8_t* header) {
    return std::make_unique<T>(act, actor, scratch, request, effect, header);
}

constexpr int32_t first_kind = 2;
constexpr int32_t last_kind = 91;

// The makers by kind. Kinds 10, 33, 39, 40, 43, 44, 46, 48, 50, 53, 54, 57, 60, 64, 74 and 85 have no class;
// the kinds whose classes are not built yet give no action either, until their classes join the table.
const std::array<maker_t, last_kind + 1>& action_factory_makers() {
    static const std::array<maker_t, last_kind + 1> table = [] {
        std::array<maker_t, last_kind + 1> t{};
        t[2] = &make<attack_t>;
        t[3] = &make<repair_t>;
        t[4] = &make<condition_t>;
        t[5] = &make<refresh_t>;
        t[6] = &make<balloon_t>;
        t[8] = &make<level_t>;
        t[9] = &make<curse_t>;
        t[23] = &make<oust_t>;
        t[79] = &make<decurse_t>;
        t[83] = &make<reset_hunger_t>;
        t[49] = &make<swap_t>;
        t[51] = &make<walk_t>;
        t[20] = &make<dash_t>;
        t[21] = &make<knockback_t>;
        t[55] = &make<repos_valet_t>;
        t[14] = &make<refine_t>;
        t[15] = &make<append_t>;
        t[35] = &make<add_zone_t>;
        t[61] = &make<copy_conditions_t>;
        t[26] = &make<down_mtg_t>;
        t[58] = &make<add_tp_t>;
        t[80] = &make<append_vital_t>;
        t[84] = &make<handover_t>;
        t[86] = &make<ensuite_t>;
        t[28] = &make<inflict_t>;
        t[47] = &make<greed_t>;
        t[24] = &make<mutant_t>;
        t[65] = &make<usage_rate_t>;
        t[87] = &make<reserve_t<1>>;
        t[88] = &make<reserve_t<2>>;
        t[89] = &make<reserve_t<3>>;
        t[72] = &make<dark_kfh_t>;
        t[76] = &make<the_world_t>;
        t[56] = &make<loss_t>;
        t[31] = &make<alert_t>;
        t[52] = &make<dealert_t>;
        t[81] = &make<anacoustic_t>;
        t[82] = &make<deanacoustic_t>;
        t[69] = &make<message_t>;
        t[78] = &make<sweets_t>;
        t[16] = &make<detector_t>;
        t[67] = &make<jamming_t>;
        t[19] = &make<remove_t>;
        t[17] = &make<retreat_t>;
        t[42] = &make<absorb_t>;
        t[34] = &make<sacrifice_t>;
        t[30] = &make<hit_t>;
        t[38] = &make<req_step_t>;
        t[7] = &make<warp_t>;
        t[11] = &make<capture_t>;
        t[36] = &make<appraise_t>;
        t[37] = &make<steal_t>;
        t[62] = &make<take_t>;
        t[12] = &make<summon_t>;
        t[75] = &make<s_summon_t>;
        t[71] = &make<r_summon_t>;
        t[13] = &make<call_t>;
        t[41] = &make<e_summon_t>;
        t[73] = &make<y_summon_t>;
        t[77] = &make<z_summon_t>;
        t[45] = &make<take_bomb_t>;
        t[22] = &make<combine_t>;
        t[18] = &make<cremation_t>;
        t[32] = &make<drop_items_t>;
        t[68] = &make<drop_equip_t>;
        t[70] = &make<unequip_t>;
        t[59] = &make<add_trap_t>;
        t[63] = &make<add_trap_fr_t>;
        t[66] = &make<add_trap_ex_t>;
        t[90] = &make<add_trap_eff_t>;
        t[25] = &make<rev_log_t>;
        t[27] = &make<forget_map_t>;
        t[29] = &make<forget_item_t>;
        t[91] = &make_nothing;
        return t;
    }();
    return table;
}

} // namespace

bool nothing_t::apply(act::subject_t& subject, fighter_t& target) {
    (void)subject, (void)target;
    return true;
}

std::unique_ptr<action_t> make_nothing(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                       exec_request_t* request, const uint8_t* effect,
                                       const uint8_t* header) {
    return make<nothing_t>(act, actor, scratch, request, effect, header);
}

std::unique_ptr<action_t> make_action(act::action_t* act, fighter_t* actor, std::set<int32_t>* scratch,
                                      exec_request_t* request, const uint8_t* effect, const uint8_t* header) {
    if (!effect)
        return nullptr;
    const int32_t kind = info::skillinf_t(effect).i32(28);
    if (kind < first_kind || kind > last_kind)
        return nullptr;
    const maker_t maker = action_factory_makers()[size_t(kind)];
    return maker ? maker(act, actor, scratch, request, effect, header) : nullptr;
}

} // namespace quillon::battle::logic
