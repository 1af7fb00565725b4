// The battle's game-state view: the camp screens opened over a running battle read the live battle through
// it, and their actions become the battle controller's actions (answered 6 when handed over, -1 when
// refused). Slots the battle does not answer itself keep the camp's shared answers.
#pragma once

#include "battle/stratum/grid.h"
#include "data/CampIo.h"
#include "data/GameStateViews.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::inputter {
struct state_t;
}

namespace quillon::battle {

namespace logic {
class exec_request_t;
struct weapon_use_t;
} // namespace logic
class system_t;
class main_t;
namespace unit {
class litem_t;
class ltrap_t;
class player_unit_t;
class unit_t;
} // namespace unit

// Whether a unit may throw now: while nothing keeps the unit from acting, unless a test installs another
// answer.
using throw_test_t = std::function<bool(const unit::unit_t&)>;
void set_throw_test_for_testing(throw_test_t test);
bool unit_can_throw(const unit::unit_t& unit);

// Installs the view the controller hands to the camp screens, and what the battle's rules ask of the view:
// the weapon flick's preparation of the worn weapon's use and whether that weapon may be dropped.
void install_io_services();
// The view of a battle for its controller: the controller's view maker.
std::shared_ptr<camp::io_t> make_battle_view(system_t* battle, main_t* controller);

// Whether the player sees a unit: within its reach from the room it stands in.
bool in_player_sight(unit::player_unit_t& player, const unit::unit_t& unit);

class io_t : public camp::camp_io_t, public camp::screen_views_t {
  public:
    // A view of the battle for its controller (neither is owned); the action serial advances by one.
    io_t(system_t* system, main_t* controller);
    ~io_t() override;

    bool is_battle() override { return true; }          // 1
    camp::floor_objects_t objects_at_player() override; // 2
    bool is_ready() override;                           // 3
    bool player_has_passive_37() override;              // 4
    bool is_free_mode() override;                       // 6 save_allowed
    int32_t stage_value() override;                     // 7
    // The battle's own 3D layer: screens opened over the battle draw over the battle, not the camp's scene.
    void* holder_3d() override;   // 8
    void* battle_view() override; // 9
    // While the answer is held a large radar shows small and the battle log keeps clear of it; holders of
    // one view share one answer.
    std::shared_ptr<const void> squeeze_youkai() override;                                      // 10
    float config_scale() override { return 1.0f; }                                              // 11
    camp::life_t player_life() override;                                                        // 12
    camp::gauge_t player_gauge() override;                                                      // 13
    camp::gauge_t player_limit_gauge() override;                                                // 14
    std::vector<int32_t> valets_on_field() override;                                            // 21
    int32_t valet_count_on_field() override;                                                    // 22
    std::vector<camp::roster_entry_t> valet_roster() override;                                  // 23
    bool watch_reached(int32_t id) override;                                                    // 24
    int32_t use_skill(camp::skill_row_t skill, const camp::action_context_t& context) override; // 34
    bool can_act(camp::skill_row_t skill) override;                                             // 36
    // The skills the player unit has at its level (none without a player).
    std::vector<int32_t> player_skills() override; // 27
    // A skill's name; the weapon-attack row takes the name of the special attack the player's weapon gives.
    camp::program_string_t coloured_name(int32_t text_id, camp::skill_row_t skill) override; // 32
    // use_skill_command
    int32_t use_special(camp::skill_row_t skill, int32_t target,
                        const camp::action_context_t& context) override; // 37
    // use_skill_on_item
    int32_t use_listed_item(camp::skill_row_t skill, int32_t index,
                            const camp::action_context_t& context) override; // 38
    // use_menu_skill
    int32_t normal_attack(camp::skill_row_t skill, const camp::action_context_t& context) override; // 39
    bool has_player() override;                                                                     // 49
    // can_drop_item
    bool free_cell_for_item(int32_t index) override; // 57
    // drop_item_to_floor: 2 when the item lies beside the player, else -1
    int32_t drop_item_at(int32_t index, bool* flag) override; // 64
    bool item_free_at(int32_t index) override;                // 71
    bool valet_callable(int32_t race) override;               // 50
    // show_text: the caption of the screen on top (a battle text id), in the cockpit's caption band under
    // the floor's name; screens that closed leave the stack at the next call. 0 (nothing shown) without an
    // owner, after emptying the stack when `reset` is set.
    bool show_text(int32_t caption, std::shared_ptr<void> owner, int32_t reset) override; // 25
    void notice(int32_t text_id, int32_t unused) override;                                // 81
    void join_driver(std::shared_ptr<driver::node_t>& command) override;                  // 82
    int32_t push_order(const camp::action_context_t& context, int32_t ignored) override;  // 83
    bool player_has_passive_107() override;                                               // 87

    // ---- bag items (btIoBag.cpp) ----
    bool is_consumable_at(int32_t index) override; // 54
    // 1 usable now, -1 not payable now, 0 not usable
    int32_t is_consumable(int32_t index) override; // 55
    // consume_item_at: the entry's own skill run now, with what it did to the item it worked on (as it was
    // and as it is now) shown after it
    int32_t consume_item_at(int32_t index, int32_t input, const camp::item_t* item_a,
                            const camp::item_t* item_b) override; // 61
    // use_item_command: queued as the player's command
    int32_t use_item_skill(int32_t index, int32_t target,
                           const camp::action_context_t& context) override; // 63
    // item_usable
    bool skill_usable(const camp::item_t& item) override; // 67

    // ---- floor objects under the player (btIoFloor.cpp) ----
    // can_pick_up_and_equip
    bool can_equip_in_battle(const camp::item_t& floor_item) override; // 69
    // can_pick_up
    bool can_add_in_battle(const camp::item_t& floor_item) override; // 70
    // can_swap_floor_item
    bool is_valid_item(const camp::item_t& item) override; // 72
    // can_use_lower_object: a trap or fixture of that row id lies under the player
    bool trap_under_player(int32_t row_id) override; // 73
    // use_floor_item: the floor item's own skill run now, as slot 61 runs a bag entry's
    int32_t use_skill_at(const camp::item_t& floor_item, int32_t input, const camp::item_t* item_a,
                         const camp::item_t* item_b) override; // 74
    // use_floor_item_command: queued as the player's command
    int32_t use_skill_on(const camp::item_t& floor_item, int32_t target,
                         const camp::action_context_t& context) override;                           // 76
    int32_t pick_up_and_equip(const camp::item_t& floor_item, int32_t ignored, int32_t b) override; // 77
    // pick_up_item: 2 when taken, else -1
    int32_t pick_up(const camp::item_t& floor_item, bool* flag) override; // 78
    // 5 when the bag entry lies where the floor item was, else -1 (the bag as it was)
    int32_t swap_with_floor_item(const camp::item_t& floor_item, int32_t ignored,
                                 int32_t index) override; // 79
    // use_lower_object: 6 when the object's handler presented something, else -1
    int32_t spring_trap(int32_t row_id) override; // 80

    // The floor item under the player equal to `item`, else the first that stacks with it.
    std::shared_ptr<unit::litem_t> find_floor_item(const data::item_t& item);
    // The first trap or fixture under the player with that row id.
    std::shared_ptr<unit::ltrap_t> find_floor_object(int32_t row_id);
    // The skill row an item is used through (its own id's), when the item may be used and a player exists.
    const uint8_t* item_skill_row(const data::item_t& item);
    // Runs the use of `used` now, after giving the request what the use did to other items (by the used
    // row's effect kind): 1 the items it made known named in the log (with btConfig 76's chance the whole
    // bag becomes known and the use takes the identifying form), 3 the item before and after, 6 the item
    // it moved kept with the request.
    void run_item_request(const data::item_t& used, logic::exec_request_t& request,
                          const inputter::state_t& input, const data::item_t* item_a,
                          const data::item_t* item_b);

    // What picking up a floor item did: 2 taken, -1 not; the floor item's cell, the bag index it went to
    // and, when asked, the equip result (1, or 2 locked).
    struct picked_t {
        int32_t result = not_started;
        stratum::grid_point cell{};
        int32_t index = -1;
        int32_t code = 0;
    };
    // Moves the floor item into the bag with its log lines (none when quiet) and, with `equip`, wears it.
    picked_t pick_up_floor_item(const data::item_t& item, bool quiet, bool equip);
    // ---- the player's statistics and what it knows (btIoKnown.cpp) ----
    data::stats_t player_base_stats() override; // 16
    // auto_identify_items: with the player's passive 143 every item of the bag becomes known
    void refresh_player() override;                                                   // 26
    void identify_item(camp::item_t& item) override;                                  // 40
    data::stats_t base_stats_of(int32_t race) override;                               // 84
    data::stats_t passive_bonus_of(int32_t race, const data::stats_t& base) override; // 85
    data::stats_t player_passive_bonus(const data::stats_t& base) override;           // 86
    // deviltry_list: the skill ids of the battle's deviltry set (none without a player)
    std::vector<int32_t> player_pending() override; // 28
    // deviltry_usable: the player may use the row now and its entry of the deviltry set is available
    bool skill_selectable(camp::skill_row_t skill) override; // 33
    // The cost label of a deviltry id: its battle value in the label's format, then two spaces (empty
    // without a value)
    camp::program_string_t text_of(const int32_t* deviltry_id) override; // 35

    // ---- throws (btIoThrow.cpp) ----
    // can_throw_item: the throw spares every party unit it may reach (manner 0 looks at the nearest target
    // only)
    bool can_throw_item(int32_t index, int32_t manner) override; // 52
    // throw_has_target: the throw reaches a unit it is meant for, in sight
    bool can_use_item_on(int32_t index, int32_t manner) override; // 53
    // can_throw_at: the entry is a unit item that may be thrown now (strict: only one of the throw flag)
    bool item_usable_at(int32_t index, bool strict) override; // 56
    // throw_item: one piece laid on the player's cell and thrown now; 6, or -1
    int32_t use_item_on(int32_t index, const camp::action_context_t& context, int32_t manner) override; // 62
    // The preparation step of use_item_on (a manner of -1: the weapon flick's use): the item leaves the items
    // list as a hidden floor item at the player's cell (worn, it is taken off first); the use's unit (the
    // player), rows and floor item, or none when the item cannot be used so.
    std::optional<logic::weapon_use_t> prepare_item_use(int32_t index, int32_t manner);
    // can_throw_unit_item
    bool item_effect_check(const camp::item_t& item) override; // 68
    // throw_floor_item: a floor item of that id under the player (one piece of a stack) thrown now; 6, or -1
    int32_t use_floor_item(int32_t item_id, int32_t ignored, const camp::action_context_t& context,
                           int32_t manner) override; // 75
    // The skill row of a throw manner (-1, 0, 1, 2), or none.
    static const uint8_t* throw_row(int32_t manner);
    // The skill row an item is thrown through (its kind's, the player's passive 128 taking the strong form).
    const uint8_t* unit_item_throw_row(int32_t item_id);

    // ---- range displays (btIoRange.cpp) ----
    // 29: a yellow box on the player's cell (nothing without a player)
    view_part_t show_player_cell() override;
    // 30: the skill's reach, what it would hit in yellow
    view_part_t show_action_range(camp::skill_row_t skill) override;
    // 31: the reach in orange with the nearest body it would hit in yellow, and the arc of a throw
    view_part_t show_action_range_aimed(camp::skill_row_t skill, camp::skill_row_t item_skill) override;
    // What one display shows: reach (orange), aim (yellow) and the bodies hit, whether a cell lies more than
    // a row toward the viewer, and the handle that keeps the overlays on the floor (none without a floor).
    struct range_display_t {
        std::shared_ptr<void> handle;
        bool toward_viewer = false;
        std::vector<stratum::grid_point> reach, aim, bodies;
    };
    // `use`: the used item's own skill row (an item of the aimed class shows the bodies of its own area).
    range_display_t range_display(const uint8_t* skill, bool aiming, const uint8_t* use = nullptr);
    // The arc of a skill thrown along the player's facing (range kind 1): world ends, apex and the length
    // in cells; none for other skills or without a player.
    struct arc_t {
        bool made = false;
        std::array<float, 3> from{}, to{}; // world x, height, z
        float apex = 0.0f;
        float length = 0.0f;
        bool toward_viewer = false;
    };
    arc_t throw_arc(const uint8_t* skill) const;
    // 51: the cells of every unit on the floor, treated as the cells hidden or inactive units may be targeted
    // on while the handle is held
    std::shared_ptr<void> mark_units_meddling() override;

    // ---- equipment (btIoEquip.cpp) ----
    // 6 once worn (the turn ends), 4 outside the bag
    int32_t equip_item(const int32_t& index, int32_t input) override; // 65
    // 2 once taken off, 4 outside the bag
    int32_t unequip_item(const int32_t& index) override; // 66
    // race10_has_passive_107: the protagonist keeps a cursed item off
    bool resists_equip_lock(const int32_t& index) override; // 88
    // The text of the equipment message the player's passives name now (0: none).
    int32_t equipment_message();
    // The line of an item worn and, when the equipment message changed from `message_before`, the new one.
    void log_equipped(const data::item_t& item, int32_t message_before);
    // The player's HP gauge shown again after an equipment change.
    void refresh_life_gauge();
    // After an item was equipped or used up in place: the gauge, identification, a locked item's curse
    // shown and the player's turn ended where it stands; 6.
    int32_t item_epilogue(int32_t code, const inputter::state_t* input, int32_t item_id);

    // The cell beside the player where the bag entry may lie (none when there is no such cell, no player or
    // the entry is missing, worn and locked, or without a row).
    std::optional<stratum::grid_point> drop_cell(int32_t index);

    system_t* system = nullptr;
    main_t* controller = nullptr;
    std::weak_ptr<const void> radar_holder;
    // The screens' captions, the top one last.
    struct caption_t {
        int32_t caption = 0;
        std::weak_ptr<void> owner;
    };
    std::vector<caption_t> captions;
};

} // namespace quillon::battle
