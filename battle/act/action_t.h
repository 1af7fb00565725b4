// The act action record: the busy order that carries one battle action (a unit using a skill, an item or
// its normal attack on its targets) from the battle logic to the presentation, with the records its
// timeline parts, suborders and unit presentations read.
#pragma once

#include "battle/act/act_records.h"
#include "battle/act/order_t.h"
#include "battle/act/unit_records.h"
#include "qlib/basic_string.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::Interface {
class warp_t;
struct warp_place_t;
} // namespace quillon::Interface

namespace quillon::battle {
class battle_state_t;
}

namespace quillon::battle::act {

// A unit thrown by the action: its flight and landing.
struct throw_info_t {
    UNIT_ID thrown = 0;
    float distance = 0.0f;
    int32_t start_x = 0, start_y = 0;
    int32_t end_x = 0, end_y = 0;
    int32_t landing_x = 0, landing_y = 0;
    std::shared_ptr<void> held;
    float arc_height = 0.0f;
    float flight_factor = 0.0f;
    double flight_ratio = 0.0;
    int32_t landing_mode = 0; // 0 land, 3 land with effect, anything else: the unit leaves
    bool blur = false;
    basic_string_t<char16_t> log_text;
};

// The scatter and pop-up lists of an action, presented with the actor entries.
struct scatter_list_t;
struct popup_list_t;

// One unit whose fate the action presents (written by the action builder).
struct result_entry_t {
    const unit_t* unit = nullptr; // null when made from a linked record
    UNIT_ID id = 0;
    int32_t row_id = 0;
    const uint8_t* row = nullptr;
    stratum::grid_rect area{};
    uint32_t group = 0;
    int32_t fate = 0;
    int32_t fate_cause = 0;
    int32_t capture = 0;
    bool chained = false;
    std::shared_ptr<linked_t> culprit;
};

// The battle's player unit and its area when an action is made: object id 0 and unset coordinates without
// one.
struct player_placement_t {
    UNIT_ID id = 0;
    stratum::grid_rect area{{stratum::unset_coord, stratum::unset_coord},
                            {stratum::unset_coord, stratum::unset_coord}};
};
player_placement_t placement_of(const battle_state_t* state);

class action_t : public busiable_t {
  public:
    action_t();
    // The action of one use: the acting unit's snapshot (its battle through `state`), the request's flag,
    // the place the acting unit warps to (a take-along record is made only when one is given), the use's run
    // flags, its effect row (copied) and the request's word. The motion id is the caller's to set.
    action_t(const user_t& snapshot, battle_state_t* state, bool request_flag,
             const std::shared_ptr<const Interface::warp_place_t>& take_along, const uint8_t& run_flags,
             const uint8_t* effect_row, int32_t request_word);
    ~action_t() override;

    // Presents the action through the action builder.
    void apply(context_t& context) override;
    // The action took effect (its count is 2 or more).
    bool took_effect() const { return count >= 2; }

    UNIT_ID origin_unit = 0;
    stratum::grid_rect origin_area;
    uint64_t action_serial = 0;
    std::array<uint8_t, 88> skill_row{};
    uint8_t options = 0;
    user_t user;
    std::vector<subject_t> subjects;
    std::vector<subject_t*> struck_subjects;
    std::vector<subject_t*> second_subjects;
    std::vector<result_entry_t> results;
    std::map<UNIT_ID, unit_t> others;
    std::shared_ptr<Interface::warp_t> warp;
    int32_t motion_id = 0;
    stratum::grid_rect creation_area{};
    std::shared_ptr<throw_info_t> throw_info;
    std::shared_ptr<scatter_list_t> scatter_list;
    std::shared_ptr<popup_list_t> popup_list;
    int32_t count = 0; // 0 nothing, 1 tried, 2 took effect, 3 full
    std::vector<std::unique_ptr<suborder_t>> suborders;
    double extra_wait = 0.0;
    std::map<int32_t, stratum::grid_rect> extra_areas;
    bool camera_work = true;
    int32_t presentation_serial = 0;
    std::vector<UNIT_ID> valet_ids;
    std::unique_ptr<std::vector<int32_t>> preload_list; // races to preload
    bool mark_at_user = false;
    std::vector<stratum::grid_point> effect_extras;
    bool always_miss_voice = false;
    // Where a unit the action brings back is placed (none: its reference cell), and whether the acting unit
    // turned when it came back.
    std::optional<stratum::grid_rect> goal_area;
    bool user_turned = false;
    // The battle the action was made in, and what the request handed over.
    battle_state_t* state = nullptr;
    bool request_flag = false;
    int32_t request_word = 0;
    // The units whose defeat the battle logic presented in this action (each once).
    std::vector<UNIT_ID> defeats_presented;
    // The ids of the items the use used up, one entry per piece.
    std::vector<int32_t> consumed_items;
    // The motion record the battle logic handed over last (a new one frees the one before).
    std::unique_ptr<motion_record_t> motion_record;
    // The cells of the aim the use chose (the engine's focus), for effects laid once per cell.
    std::vector<stratum::grid_point> focus_cells;
};

// Builds the commands of one action on the play context and answers the main lane's start node.
driver::node_ptr build_action_orders(action_t& action, context_t& context);

} // namespace quillon::battle::act
