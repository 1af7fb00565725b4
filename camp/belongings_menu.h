// The belongings screen: the list of the items the player carries, and the small command menu a chosen item
// opens beside it (use, equip or take off, the throws and putting it down in a battle, back).
#pragma once

#include "camp/item_rows.h"
#include "camp/itemlike_submenu.h"

#include <memory>
#include <unordered_map>

namespace quillon::camp {

// The base of the plug-ins over the belongings list: its rows can be put on shortcut keys.
class belongings_plugin_t : public packed_itemlike_plugin_t {
  public:
    explicit belongings_plugin_t(system_t* system);
    bool is_skill_list() override { return true; }
};

class belongings_menu_t : public itemlike_submenu_ex {
  public:
    class plugin_t : public belongings_plugin_t {
      public:
        plugin_t(system_t* system, int32_t caption_id);
        void caption(std::u16string& out) override { count_caption(out, caption_id); }
        bool has_close_row() override { return true; }
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) override;

        int32_t caption_id;
    };

    class data_t : public belongings_item_data_t {
      public:
        using belongings_item_data_t::belongings_item_data_t;
        bool is_enabled() const override { return true; }
        void on_cursor(parts_t& parts) const override { describe(parts, 3); }
        // Opens the command menu beside the list.
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }
    };

    belongings_menu_t(const std::shared_ptr<belongings_menu_t>& self, system_t* system,
                      const path_t& creator_path, const data_t& chosen, float scroll, int32_t cursor_row);
    ~belongings_menu_t() override;

    void build() override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;
    int32_t make_command(int32_t text_id, const inputter::state_t& state, bool flag) override;
    void on_switch_player(int32_t unit) override;

    // The commands for the chosen item: (text id, enabled) in their order.
    std::vector<std::pair<int32_t, bool>> commands();
    // The command widget's lift for n commands with the list's cursor on `cursor_row`.
    static float lift(int32_t cursor_row, size_t n);

    const data_t& chosen() const { return static_cast<const data_t&>(*row); }
    int32_t position() const { return chosen().where.index; }

    float list_scroll = 0;
    int32_t list_row = 0;
    std::unordered_map<int32_t, uint8_t> equip_decisions;
    std::shared_ptr<void> item_balloon;
    uint8_t refill = 1;
    float place_x = float(unset_value);
    int32_t place_y = unset_value;
};

} // namespace quillon::camp
