// The battle's game-state view: the camp screens opened over a running battle read the live battle through
// it, and their actions become the battle controller's actions (answered 6 when handed over, -1 when
// refused). Slots the battle does not answer itself keep the camp's shared answers.
#pragma once

#include "battle/stratum/grid.h"
#include "data/CampIo.h"

#include <memory>
#include <optional>
#include <vector>

namespace quillon::battle {

class system_t;
class main_t;

class io_t : public camp::camp_io_t {
  public:
    // A view of the battle for its controller (neither is owned); the action serial advances by one.
    io_t(system_t* system, main_t* controller);
    ~io_t() override;

    bool is_battle() override { return true; }                       // 1
    camp::floor_objects_t objects_at_player() override;               // 2
    bool is_ready() override;                                         // 3
    bool player_has_passive_37() override;                            // 4
    bool is_free_mode() override;                                     // 6 save_allowed
    int32_t stage_value() override;                                   // 7
    void* battle_view() override;                                     // 9
    float config_scale() override { return 1.0f; }                    // 11
    camp::life_t player_life() override;                              // 12
    camp::gauge_t player_gauge() override;                            // 13
    camp::gauge_t player_limit_gauge() override;                      // 14
    std::vector<int32_t> valets_on_field() override;                  // 21
    int32_t valet_count_on_field() override;                          // 22
    std::vector<camp::roster_entry_t> valet_roster() override;        // 23
    bool watch_reached(int32_t id) override;                          // 24
    int32_t use_skill(camp::skill_row_t skill, const camp::action_context_t& context) override;       // 34
    bool can_act(camp::skill_row_t skill) override;                                                    // 36
    // use_skill_command
    int32_t use_special(camp::skill_row_t skill, int32_t target, const camp::action_context_t& context) override; // 37
    // use_skill_on_item
    int32_t use_listed_item(camp::skill_row_t skill, int32_t index,
                            const camp::action_context_t& context) override; // 38
    // use_menu_skill
    int32_t normal_attack(camp::skill_row_t skill, const camp::action_context_t& context) override; // 39
    bool has_player() override;                                       // 49
    // can_drop_item
    bool free_cell_for_item(int32_t index) override; // 57
    // drop_item_to_floor: 2 when the item lies beside the player, else -1
    int32_t drop_item_at(int32_t index, bool* flag) override; // 64
    // A bag entry used up through its btSkill row: 1 when the player can use it now, -1 when it cannot pay
    // the costs, 0 when it is no usable item; the use itself runs now through the battle controller.
    bool is_consumable_at(int32_t index) override;                                    // 54
    int32_t is_consumable(int32_t index) override;                                    // 55
    int32_t consume_item_at(int32_t index, int32_t a, int32_t b, int32_t c) override; // 61
    bool item_free_at(int32_t index) override;                 // 71
    bool valet_callable(int32_t race) override;                       // 50
    void notice(int32_t text_id, int32_t unused) override;            // 81
    void join_driver(std::shared_ptr<driver::node_t>& command) override; // 82
    int32_t push_order(const camp::action_context_t& context, int32_t ignored) override; // 83
    bool player_has_passive_107() override;                           // 87

    // The cell beside the player where the bag entry may lie (none when there is no such cell, no player or
    // the entry is missing, worn and locked, or without a row).
    std::optional<stratum::grid_point> drop_cell(int32_t index);

    system_t* system = nullptr;
    main_t* controller = nullptr;
};

} // namespace quillon::battle
