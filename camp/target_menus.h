// The item-target screens: lists of the belongings in which the player picks the item that a used item or
// skill works on (appraise identifies it, extra raises or adds to it, transfer sends it to the storage in a
// battle, food to sweets hands it to the skill). The used item is spent after the target has changed.
#pragma once

#include "camp/belongings_menu.h"
#include "data/GameStateInterface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillon::camp {

// Where the used item is now: -1 for an attached floor item, the index found from the hint, or none.
std::optional<int32_t> find_source_item(int32_t used_id, int32_t hint, const data::item_t* floor_item);
// Dims every colour tag "[hex]" of a text: each digit d becomes ceil(d / 2).
std::u16string dim_colour_tags(const std::u16string& text);

// The plug-in base of the screens that use a carried or floor item.
class item_target_plugin_t : public belongings_plugin_t {
  public:
    item_target_plugin_t(system_t* system, int32_t used_id, int32_t used_index);
    ~item_target_plugin_t() override;
    float child_x(float x, float width, float gap) override;
    void on_setup(itemlike_menu_t& list, widget::menu::menu_t& widget,
                  position_restorer_t::store_t& store) override;
    void caption(std::u16string& out) override;
    bool has_close_row() override { return true; }
    bool rebuild_on_switch(itemlike_menu_t&) override { return true; }
    int32_t organize_mode() override { return 2; }
    void is_locked(uint8_t& locked) override { locked = 1; }
    bool is_skill_list() override { return false; }
    // Attaches a floor item as the used thing.
    void attach_floor_item(const data::item_t& item);

    int32_t used_id;
    int32_t used_index;
    std::shared_ptr<data::item_t> floor_item;
    uint8_t floor_flag = 0;
};

// The row base of those screens: the target entry and the used thing.
class item_target_data_t : public belongings_item_data_t {
  public:
    item_target_data_t(system_t* system, const data::item_t& item, int32_t index,
                       const item_target_plugin_t& plugin);
    bool is_known_equipment() const override { return false; }
    void on_cursor(parts_t& parts) const override { describe(parts, 1); }
    // The target index lies inside the belongings.
    bool index_inside() const;
    // Spends the used thing after the target changed: the view hears the target as it was (`item_a`) and
    // as it is now (`item_b`), each null when the use names none.
    int32_t spend(int32_t at, const data::item_t* item_a, const data::item_t* item_b) const;

    int32_t used_id;
    int32_t used_index;
    std::shared_ptr<data::item_t> floor_item;
};

struct appraise_menu_t {
    class data_t : public item_target_data_t {
      public:
        using item_target_data_t::item_target_data_t;
        bool is_enabled() const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }
    };
    class plugin_t : public item_target_plugin_t {
      public:
        using item_target_plugin_t::item_target_plugin_t;
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) override {
            return std::make_unique<data_t>(system, item, index, *this);
        }
    };
};

struct extra_menu_t {
    class data_t : public item_target_data_t {
      public:
        data_t(system_t* system, const data::item_t& item, int32_t index, const item_target_plugin_t& plugin);
        bool is_enabled() const override;
        void adjust_mode(int32_t& mode) const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }

        skill_row_t skill = nullptr;
    };
    class plugin_t : public item_target_plugin_t {
      public:
        using item_target_plugin_t::item_target_plugin_t;
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) override {
            return std::make_unique<data_t>(system, item, index, *this);
        }
    };
};

struct transfer_menu_t {
    class data_t : public item_target_data_t {
      public:
        using item_target_data_t::item_target_data_t;
        void label(std::u16string& out) const override;
        bool is_enabled() const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }

        // 0 not asked yet, 1 yes, -1 no.
        mutable int8_t enabled_cache = 0;
    };
    class plugin_t : public item_target_plugin_t {
      public:
        using item_target_plugin_t::item_target_plugin_t;
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) override {
            return std::make_unique<data_t>(system, item, index, *this);
        }
    };
};

struct food2sweets_menu_t {
    class data_t : public belongings_item_data_t {
      public:
        data_t(system_t* system, const data::item_t& item, int32_t index, int32_t skill_id, skill_row_t skill)
            : belongings_item_data_t(system, item, index), skill_id(skill_id), skill(skill) {}
        bool is_known_equipment() const override { return false; }
        bool is_enabled() const override;
        void on_cursor(parts_t& parts) const override { describe(parts, 1); }
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }

        int32_t skill_id;
        skill_row_t skill;
    };
    class plugin_t : public belongings_plugin_t {
      public:
        plugin_t(system_t* system, int32_t skill_id, skill_row_t skill);
        float child_x(float x, float, float) override { return x + 68.0f; }
        void caption(std::u16string& out) override;
        bool has_close_row() override { return true; }
        bool rebuild_on_switch(itemlike_menu_t&) override { return true; }
        int32_t organize_mode() override { return 2; }
        void is_locked(uint8_t& locked) override { locked = 1; }
        bool is_skill_list() override { return false; }
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) override {
            return std::make_unique<data_t>(system, item, index, skill_id, skill);
        }

        int32_t skill_id;
        skill_row_t skill;
    };
};

} // namespace quillon::camp
