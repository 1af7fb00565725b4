// The camp implementation of the game-state interface: answers from the save sections, the shared item slots,
// neutral answers for battle-only actions, and the camp's lazily made 3D holder. Also the script stubs for
// battle functions outside battle and the readers of a battle's parameter object.
#pragma once

#include "data/GameStateInterface.h"

#include <memory>
#include <string_view>

struct lua_State;

namespace quillon::camp {

class camp_io_t : public data::io_t, public io_t {
  public:
    // The camp's 3D holder made for its scene object; the camp installs the factory.
    class holder3d_t {
      public:
        virtual ~holder3d_t() = default;
        virtual void* part_3d() = 0;
    };
    using holder3d_factory_t = std::shared_ptr<holder3d_t> (*)(void* scene);
    static void set_holder3d_factory(holder3d_factory_t factory);

    // The camp's current text handler; slot 25 hands its requests to it.
    class text_handler_t {
      public:
        virtual ~text_handler_t() = default;
        virtual void show(int32_t a, std::shared_ptr<void> object, int32_t b) = 0;
    };
    static void set_text_handler(std::weak_ptr<text_handler_t> handler);

    camp_io_t() = default;
    ~camp_io_t() override;
    // The camp scene object slot 8 makes its holder for (set by the camp system).
    void set_scene(void* scene) { scene_ = scene; }

    bool is_battle() override { return false; }
    floor_objects_t objects_at_player() override { return {}; }
    bool is_ready() override { return true; }
    void* holder_3d() override;
    float config_scale() override;
    life_t player_life() override;
    gauge_t player_gauge() override;
    gauge_t player_limit_gauge() override;
    level_info_t player_level_info() override { return level_info_of_player(); }
    data::stats_t player_base_stats() override { return base_stats_of(data::player_unit_or_zero()); }
    data::equipment_stats_t equipment_stats_of(int32_t unit, const item_t* candidate, bool replace,
                                               uint32_t colour) override;
    data::equipment_stats_t player_equipment_stats(const item_t* candidate, bool replace,
                                                   uint32_t colour) override {
        return equipment_stats_of(data::player_unit_or_zero(), candidate, replace, colour);
    }
    std::vector<int32_t> valets_on_field() override { return {}; }
    int32_t valet_count_on_field() override { return 0; }
    std::vector<roster_entry_t> valet_roster() override { return {}; }
    bool watch_reached(int32_t) override { return false; }
    bool show_text(int32_t a, std::shared_ptr<void> object, int32_t b) override;
    std::vector<int32_t> player_skills() override;
    std::vector<int32_t> player_pending() override { return {}; }
    word_pair_t player_surroundings() override { return {0, 0}; }
    std::vector<int32_t> targets_in_reach(int32_t) override { return {}; }
    std::vector<int32_t> targets_in_reach2(int32_t, int32_t) override { return {}; }
    program_string_t coloured_name(int32_t text_id, skill_row_t skill) override;
    bool skill_selectable(skill_row_t) override { return false; }
    int32_t use_skill(skill_row_t, const action_context_t&) override { return not_started; }
    program_string_t text_of(const int32_t*) override { return program_string_t(); }
    bool can_act(skill_row_t) override { return false; }
    int32_t use_special(skill_row_t, int32_t, const action_context_t&) override { return not_started; }
    int32_t use_listed_item(skill_row_t, int32_t, const action_context_t&) override { return not_started; }
    int32_t normal_attack(skill_row_t, const action_context_t&) override { return not_started; }
    void identify_item(item_t&) override {}
    bool has_player() override { return false; }
    bool valet_callable(int32_t) override { return false; }
    word_pair_t make_listener() override { return {0, 0}; }
    bool can_throw_item(int32_t, int32_t) override { return false; }
    bool can_use_item_on(int32_t, int32_t) override { return false; }
    bool is_consumable_at(int32_t index) override;
    bool item_usable_at(int32_t, bool) override { return false; }
    bool free_cell_for_item(int32_t) override { return false; }
    int32_t consume_item_at(int32_t index, int32_t input, const item_t* item_a,
                            const item_t* item_b) override;
    int32_t use_item_on(int32_t, const action_context_t&, int32_t) override { return not_started; }
    int32_t use_item_skill(int32_t, int32_t, const action_context_t&) override { return not_started; }
    int32_t drop_item_at(int32_t, bool*) override { return not_started; }
    int32_t equip_item(const int32_t& index, int32_t b) override;
    int32_t unequip_item(const int32_t& index) override;
    bool skill_usable(const item_t&) override { return false; }
    bool item_effect_check(const item_t&) override { return false; }
    bool can_equip_in_battle(const item_t&) override { return false; }
    bool can_add_in_battle(const item_t&) override { return false; }
    bool item_free_at(int32_t) override { return false; }
    bool is_valid_item(const item_t&) override { return false; }
    bool trap_under_player(int32_t) override { return false; }
    int32_t use_skill_at(const item_t&, int32_t, const item_t*, const item_t*) override {
        return not_started;
    }
    int32_t use_floor_item(int32_t, int32_t, const action_context_t&, int32_t) override {
        return not_started;
    }
    int32_t use_skill_on(const item_t&, int32_t, const action_context_t&) override { return not_started; }
    int32_t pick_up_and_equip(const item_t&, int32_t, int32_t) override { return not_started; }
    int32_t pick_up(const item_t&, bool*) override { return not_started; }
    int32_t swap_with_floor_item(const item_t&, int32_t, int32_t) override { return not_started; }
    int32_t spring_trap(int32_t) override { return not_started; }
    void notice(int32_t, int32_t) override {}
    void join_driver(std::shared_ptr<driver::node_t>&) override {}
    int32_t push_order(const action_context_t&, int32_t) override { return not_started; }

    // Slots of the implementations.
    virtual data::stats_t base_stats_of(int32_t unit);                               // 84
    virtual data::stats_t passive_bonus_of(int32_t unit, const data::stats_t& base); // 85
    virtual data::stats_t player_passive_bonus(const data::stats_t& base) {          // 86
        return passive_bonus_of(data::player_unit_or_zero(), base);
    }
    virtual bool player_has_passive_107() { return true; } // 87
    // Equipping in the camp never leaves an item locked.
    virtual bool resists_equip_lock(const int32_t&) { return true; } // 88

  private:
    void* scene_ = nullptr;
    std::shared_ptr<holder3d_t> holder_;
};

// Script functions that have no meaning outside battle: two zeros ("BTL_GetZakoLevel",
// "_BTL_GetDungeonReminiscences") and an empty table ("_BTL_GetReminiscenceNumbers").
int script_two_zeros(lua_State* L);
int script_empty_table(lua_State* L);

// Readers of a battle's parameter object: the 16 bytes of its binary member "seeds", and one keyed member.
bool read_binary16(uint8_t* destination, const tagged_value_t& object);
bool read_member(int32_t& destination, const tagged_value_t& object, std::string_view key);
bool read_member(uint32_t& destination, const tagged_value_t& object, std::string_view key);
bool read_member(double& destination, const tagged_value_t& object, std::string_view key);
bool read_member(bool& destination, const tagged_value_t& object, std::string_view key);

} // namespace quillon::camp
