// The game-state interface through which camp and battle screens read and change the game state: the slot
// table of camp::io_t with the base defaults, and the item slots both implementations share.
#pragma once

#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "data/UnitStats.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quillon {
namespace inputter {
struct state_t;
}
namespace driver {
class node_t;
}
} // namespace quillon

namespace quillon::data {
// Marks a type as a game-state interface (no members, not polymorphic).
struct io_t {};
} // namespace quillon::data

namespace quillon::camp {

using data::item_list_id_t;
using data::item_t;
using program_string_t = basic_string_t<char16_t>;
using data::tagged_value_t;

// A skill row of "btSkill" (null: the slot fails).
using skill_row_t = const uint8_t*;

// What an action slot hands to the battle: the callable run when the action has ended (may be empty) and the
// battle controller's input state of the caller (null outside the battle controller).
struct action_context_t {
    std::function<void()> on_done;
    inputter::state_t* input = nullptr;
};

// Records filled by the slots.
struct floor_objects_t {
    std::vector<item_t> items;
    std::vector<const uint8_t*> rows;
};
struct life_t {
    double current = 0;
    double max = 0;
};
struct gauge_t {
    int32_t current = 0;
    int32_t max = 0;
};
struct level_info_t {
    int32_t unit = 0;
    int32_t level = 0;
    int32_t best = 0;
    int32_t experience = 0;
    int32_t needed = 0;
    int32_t zero = 0;
    bool valid = true;
};
struct roster_entry_t {
    int32_t id = 0;
    bool watched = false;
};
struct item_code_t {
    int32_t code = 0;
    int32_t count = 0;
    bool operator==(const item_code_t&) const = default;
};
using word_pair_t = std::pair<int32_t, int32_t>;

class io_t {
  public:
    // The menu callbacks of the camp screens answer with these values.
    enum result_id : int32_t {
        ok = 0,
        invalid = 1,
        done = 2,
        not_in_list = 4,
        no_room = 5,
        same_list = 6,
        not_equipment = 7,
        nothing = 8,
        locked = 9,
        queued = 6,
        not_started = -1,
    };

    virtual ~io_t();                                                         // 0
    virtual bool is_battle() = 0;                                            // 1
    virtual floor_objects_t objects_at_player() = 0;                         // 2
    virtual bool is_ready() = 0;                                             // 3
    virtual bool player_has_passive_37() { return false; }                   // 4
    virtual bool mode_flag() { return false; }                               // 5
    virtual bool is_free_mode() { return true; }                             // 6
    virtual int32_t stage_value() { return 0; }                              // 7
    virtual void* holder_3d() { return nullptr; }                            // 8
    virtual void* battle_view() { return nullptr; }                          // 9
    virtual std::shared_ptr<const void> squeeze_youkai() { return nullptr; } // 10
    virtual float config_scale() { return 1.0f; }                            // 11
    virtual life_t player_life() = 0;                                        // 12
    virtual gauge_t player_gauge() = 0;                                      // 13
    virtual gauge_t player_limit_gauge() = 0;                                // 14
    virtual level_info_t player_level_info() = 0;                            // 15
    virtual data::stats_t player_base_stats() = 0;                           // 16
    virtual data::equipment_stats_t equipment_stats_of(int32_t unit, const item_t* candidate, bool replace,
                                                       uint32_t colour) = 0; // 17
    virtual data::equipment_stats_t player_equipment_stats(const item_t* candidate, bool replace,
                                                           uint32_t colour) = 0; // 18
    virtual data::equipment_stats_t equipment_stats_into(const item_t* candidate, bool replace,
                                                         uint32_t colour) { // 19
        return player_equipment_stats(candidate, replace, colour);
    }
    virtual data::equipment_stats_t equipment_stats_default() { // 20
        return player_equipment_stats(nullptr, true, 0);
    }
    virtual std::vector<int32_t> valets_on_field() = 0;                                                  // 21
    virtual int32_t valet_count_on_field() = 0;                                                          // 22
    virtual std::vector<roster_entry_t> valet_roster() = 0;                                              // 23
    virtual bool watch_reached(int32_t id) = 0;                                                          // 24
    virtual bool show_text(int32_t a, std::shared_ptr<void> object, int32_t b) = 0;                      // 25
    virtual void refresh_player() {}                                                                     // 26
    virtual std::vector<int32_t> player_skills() = 0;                                                    // 27
    virtual std::vector<int32_t> player_pending() = 0;                                                   // 28
    virtual word_pair_t player_surroundings() = 0;                                                       // 29
    virtual std::vector<int32_t> targets_in_reach(int32_t a) = 0;                                        // 30
    virtual std::vector<int32_t> targets_in_reach2(int32_t a, int32_t b) = 0;                            // 31
    virtual program_string_t coloured_name(int32_t text_id, skill_row_t skill) = 0;                      // 32
    virtual bool skill_selectable(skill_row_t skill) = 0;                                                // 33
    virtual int32_t use_skill(skill_row_t skill, const action_context_t& context) = 0;                   // 34
    virtual program_string_t text_of(const int32_t* record) = 0;                                         // 35
    virtual bool can_act(skill_row_t skill) = 0;                                                         // 36
    virtual int32_t use_special(skill_row_t skill, int32_t option, const action_context_t& context) = 0; // 37
    virtual int32_t use_listed_item(skill_row_t skill, int32_t index,
                                    const action_context_t& context) = 0;                         // 38
    virtual int32_t normal_attack(skill_row_t skill, const action_context_t& context) = 0;        // 39
    virtual void identify_item(item_t& item) = 0;                                                 // 40
    virtual bool can_add_item(const item_t& item);                                                // 41
    virtual int32_t add_item(const item_t& item);                                                 // 42
    virtual bool is_item_free(item_list_id_t section, int32_t index);                             // 43
    virtual item_code_t take_items(item_list_id_t section, int32_t index, uint32_t count);        // 44
    virtual bool can_adjust_level(item_list_id_t section, int32_t index, int32_t delta);          // 45
    virtual item_code_t adjust_level(item_list_id_t section, int32_t index, int32_t delta);       // 46
    virtual bool can_move_item(item_list_id_t destination, item_list_id_t source, int32_t index); // 47
    virtual int32_t move_items(item_list_id_t destination, item_list_id_t source, int32_t index,
                               bool all);                                                    // 48
    virtual bool has_player() = 0;                                                           // 49
    virtual bool valet_callable(int32_t unit) = 0;                                           // 50
    virtual word_pair_t make_listener() = 0;                                                 // 51
    virtual bool can_throw_item(int32_t index, int32_t action_kind) = 0;                     // 52
    virtual bool can_use_item_on(int32_t index, int32_t action_kind) = 0;                    // 53
    virtual bool is_consumable_at(int32_t index) = 0;                                        // 54
    virtual int32_t is_consumable(int32_t index) { return is_consumable_at(index) ? 1 : 0; } // 55
    virtual bool item_usable_at(int32_t index, bool flag) = 0;                               // 56
    virtual bool free_cell_for_item(int32_t index) = 0;                                      // 57
    virtual bool can_equip_default(int32_t index, bool allow_locked);                        // 58
    virtual bool can_equip(const int32_t& index, bool allow_locked);                         // 59
    virtual bool can_unequip(const int32_t& index, bool allow_locked);                       // 60
    // The item a use worked on as it was (`item_a`) and as it is now (`item_b`), each null when none.
    virtual int32_t consume_item_at(int32_t index, int32_t input, const item_t* item_a,
                                    const item_t* item_b) = 0; // 61
    virtual int32_t use_item_on(int32_t index, const action_context_t& context,
                                int32_t action_kind) = 0;                                               // 62
    virtual int32_t use_item_skill(int32_t index, int32_t option, const action_context_t& context) = 0; // 63
    virtual int32_t drop_item_at(int32_t index, bool* flag) = 0;                                        // 64
    virtual int32_t equip_item(const int32_t& index, int32_t b) = 0;                                    // 65
    virtual int32_t unequip_item(const int32_t& index) = 0;                                             // 66
    virtual bool skill_usable(const item_t& item) = 0;                                                  // 67
    virtual bool item_effect_check(const item_t& item) = 0;                                             // 68
    virtual bool can_equip_in_battle(const item_t& floor_item) = 0;                                     // 69
    virtual bool can_add_in_battle(const item_t& floor_item) = 0;                                       // 70
    virtual bool item_free_at(int32_t index) = 0;                                                       // 71
    virtual bool is_valid_item(const item_t& item) = 0;                                                 // 72
    virtual bool trap_under_player(int32_t trap) = 0;                                                   // 73
    virtual int32_t use_skill_at(const item_t& floor_item, int32_t input, const item_t* item_a,
                                 const item_t* item_b) = 0; // 74
    virtual int32_t use_floor_item(int32_t id, int32_t ignored, const action_context_t& context,
                                   int32_t action_kind) = 0; // 75
    virtual int32_t use_skill_on(const item_t& floor_item, int32_t option,
                                 const action_context_t& context) = 0;                                  // 76
    virtual int32_t pick_up_and_equip(const item_t& floor_item, int32_t ignored, int32_t b) = 0;        // 77
    virtual int32_t pick_up(const item_t& floor_item, bool* flag) = 0;                                  // 78
    virtual int32_t swap_with_floor_item(const item_t& floor_item, int32_t ignored, int32_t index) = 0; // 79
    virtual int32_t spring_trap(int32_t trap) = 0;                                                      // 80
    virtual void notice(int32_t a, int32_t b) = 0;                                                      // 81
    virtual void join_driver(std::shared_ptr<driver::node_t>& command) = 0;                             // 82
    virtual int32_t push_order(const action_context_t& context, int32_t ignored) = 0;                   // 83

  protected:
    // The player unit's row id, the owner every equip slot uses.
    static constexpr int32_t player_owner = 10;
    static data::item_list_t& items() { return data::item_section(item_list_id_t::items).get(); }
    // The entry at an index of a section's list, or null outside it.
    static item_t* entry_at(item_list_id_t section, int32_t index);
    // Interface slot 15's body, shared by both implementations.
    static level_info_t level_info_of_player();
};

} // namespace quillon::camp
