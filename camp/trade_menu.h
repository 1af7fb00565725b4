// The shop's two screens on one trade base: the sell screen (the shop's goods, which the player pays for)
// and the buy screen (the shop buys what the player carries). Both are paged lists whose rows carry a unit
// price; a chosen row opens a quantity menu beside it, and the money viewer shows and takes the money.
#pragma once

#include "camp/refine_menu.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace quillon::camp {

class trade_menu_t : public quantity_submenu_t {
  public:
    class data_t : public item_data_t {
      public:
        data_t(system_t* system, const data::item_t& item, int32_t price)
            : item_data_t(system, item), price(price) {}
        void describe(parts_t& parts, int32_t mode) const override { describe_count(parts, mode, 1); }
        // The description for `count` units (the money change for count × price).
        void describe_count(parts_t& parts, int32_t mode, int32_t count) const;
        virtual void on_cursor_count(parts_t& parts, int32_t count) const = 0;

        // One-shot enhancement preview for the next description (0: none).
        mutable int32_t balloon_preview = 0;
        // Sell rows: minus what the player pays; buy rows: what the player gets.
        int32_t price;
    };

    class plugin_t : public paged_item_plugin_t {
      public:
        explicit plugin_t(system_t* system) : paged_item_plugin_t(system) {}
        void row_prefix(std::u16string& out) override { out = u"{00}{00}"; }
        bool has_close_row() override { return true; }
        bool rebuild_on_switch(itemlike_menu_t&) override { return false; }
    };

    trade_menu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& creator_path,
                 const data_t& chosen);

    void on_cursor(const any::CAny* value, parts_t& parts) override;
    // The quantities Q down to 1 (one confirm row when Q is 1 and `confirm_id` is set), then the back row.
    void fill_quantities(widget::menu::menu_t& widget, int32_t count, int32_t format_id, int32_t confirm_id);

    const data_t& chosen() const { return static_cast<const data_t&>(*row); }
};

class sell_menu_t : public trade_menu_t {
  public:
    class data_t : public trade_menu_t::data_t {
      public:
        using trade_menu_t::data_t::data_t;
        bool is_enabled() const override { return price < 0; }
        void right_text(std::u16string& out) const override { out.clear(); }
        void on_cursor(parts_t& parts) const override { describe(parts, 1); }
        void on_cursor_count(parts_t& parts, int32_t count) const override {
            describe_count(parts, 1, count);
        }
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override;
        // The collection bit of the row (for use kind 5), 0 for others.
        uint32_t mask = 0;
    };
    // A row of one list build: it also shows how many the player holds.
    class data_ex : public data_t {
      public:
        using owned_t = std::unordered_map<int32_t, int32_t>;
        data_ex(system_t* system, const data::item_t& item, int32_t price,
                std::shared_ptr<const owned_t> owned)
            : data_t(system, item, price), owned(std::move(owned)) {}
        void right_text(std::u16string& out) const override;
        std::unique_ptr<itemlike_data_t> clone() const override;
        // How many the player holds (collection items: 1 or 0 by their bits).
        int32_t owned_count() const;

        std::shared_ptr<const owned_t> owned;
    };

    class plugin_t : public trade_menu_t::plugin_t {
      public:
        plugin_t(system_t* system, int32_t mode);
        float width() override { return 462.0f; }
        void set_position(float& x, float& y) override;
        void caption(std::u16string& out) override;
        void info_line_right(std::u16string& out) override;
        void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;

        int32_t mode;
    };

    sell_menu_t(const std::shared_ptr<sell_menu_t>& self, system_t* system, const path_t& creator_path,
                const data_t& chosen);

    void build() override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;

    const data_t& chosen() const { return static_cast<const data_t&>(*row); }
    // How many units of the item the belongings can still take.
    static int32_t room_for(const data::item_t& item, uint32_t mask);
};

class buy_menu_t : public trade_menu_t {
  public:
    class data_t : public trade_menu_t::data_t {
      public:
        data_t(system_t* system, const data::item_t& item, int32_t price, int32_t index)
            : trade_menu_t::data_t(system, item, price), index(index) {}
        bool is_enabled() const override { return price > 0; }
        void right_text(std::u16string& out) const override;
        void on_cursor(parts_t& parts) const override { describe(parts, 3); }
        void on_cursor_count(parts_t& parts, int32_t count) const override {
            describe_count(parts, 3, count);
        }
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }

        data::item_list_id_t list = data::item_list_id_t::items;
        int32_t index;
    };

    class plugin_t : public trade_menu_t::plugin_t, public organizable_t {
      public:
        explicit plugin_t(system_t* system) : trade_menu_t::plugin_t(system) {}
        float width() override { return 399.0f; }
        void set_position(float& x, float& y) override;
        void caption(std::u16string& out) override;
        void info_line_right(std::u16string& out) override { out = camp_text(135); }
        void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;

        void is_locked(uint8_t& locked) override { locked = 0; }
        data::item_list_t* organize_target() override;
        void organize() override;
    };

    buy_menu_t(const std::shared_ptr<buy_menu_t>& self, system_t* system, const path_t& creator_path,
               const data_t& chosen);

    void build() override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;

    const data_t& chosen() const { return static_cast<const data_t&>(*row); }
};

// The most money the player can hold.
int32_t money_limit();
// The items list's caption "%s %u/%u": the text of the id, its count and its limit.
std::u16string items_caption(int32_t text_id);
// Whether either Control key is held.
bool control_held();

} // namespace quillon::camp
