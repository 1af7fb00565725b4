// The storage screens that move items between the belongings, the storage and the delivery box: entrust
// (belongings to storage), withdraw (storage to belongings), delivery (box to belongings, with a row that
// sends the whole box to the storage) and, in a battle, the swap of a carried item with a floor item.
#pragma once

#include "camp/belongings_menu.h"
#include "camp/item_rows.h"

#include <memory>
#include <string>

namespace quillon::camp {

// A row of an item held in one of the three lists.
class held_item_data_t : public belongings_item_data_t {
  public:
    held_item_data_t(system_t* system, const data::item_t& item, data::item_list_id_t list, int32_t index)
        : belongings_item_data_t(system, item, index) {
        where.list = list;
    }
    // Equipment comparisons look at the belongings only.
    const holding_t* holding() const override {
        return where.list == data::item_list_id_t::items ? &where : nullptr;
    }
    bool is_enabled() const override { return true; }
    // Moves one unit (a whole stack while Control is held) into `destination`: 1 or -1.
    int32_t move_into(data::item_list_id_t destination) const;
};

struct entrust_menu_t {
    class plugin_t : public belongings_plugin_t {
      public:
        explicit plugin_t(system_t* system) : belongings_plugin_t(system) {}
        void caption(std::u16string& out) override { out = camp_text(47); }
        void info_line(std::u16string& out) override;
        void set_position(float& x, float& y) override;
        bool has_close_row() override { return true; }
        bool has_alt_decide() override { return true; }
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) override;
    };
    class data_t : public held_item_data_t {
      public:
        data_t(system_t* system, const data::item_t& item, int32_t index)
            : held_item_data_t(system, item, data::item_list_id_t::items, index) {}
        void on_cursor(parts_t& parts) const override { describe(parts, 3); }
        int32_t decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&, bool) const override {
            return move_into(data::item_list_id_t::strage);
        }
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }
    };
};

struct withdraw_menu_t {
    class plugin_t : public packed_itemlike_plugin_t {
      public:
        explicit plugin_t(system_t* system)
            : packed_itemlike_plugin_t(system, data::item_list_id_t::strage) {}
        void caption(std::u16string& out) override { out = camp_text(48); }
        void info_line(std::u16string& out) override;
        void set_position(float& x, float& y) override;
        bool has_close_row() override { return true; }
        bool has_alt_decide() override { return true; }
        bool rebuild_on_switch(itemlike_menu_t&) override { return false; }
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) override;
    };
    class data_t : public held_item_data_t {
      public:
        data_t(system_t* system, const data::item_t& item, int32_t index)
            : held_item_data_t(system, item, data::item_list_id_t::strage, index) {}
        void on_cursor(parts_t& parts) const override { describe(parts, 1); }
        int32_t decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&, bool) const override {
            return move_into(data::item_list_id_t::items);
        }
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }
    };
};

struct delivery_menu_t {
    class plugin_t : public packed_itemlike_plugin_t {
      public:
        explicit plugin_t(system_t* system)
            : packed_itemlike_plugin_t(system, data::item_list_id_t::delivery) {}
        void caption(std::u16string& out) override { out = camp_text(49); }
        void info_line(std::u16string& out) override;
        float width() override { return 374.0f; }
        void set_position(float& x, float& y) override;
        int32_t visible_rows() override { return packed_itemlike_plugin_t::visible_rows() + 1; }
        void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;
        int32_t on_decide(int32_t text_id, bool enabled, const inputter::state_t& state,
                          itemlike_menu_t& list, parts_t& parts) override;
        bool has_close_row() override { return true; }
        bool has_alt_decide() override { return true; }
        bool rebuild_on_switch(itemlike_menu_t&) override { return false; }
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) override;

        // Whether the delivery box is empty, and whether the storage can take nothing of it.
        static bool box_empty();
        static bool storage_blocked();
    };
    class data_t : public held_item_data_t {
      public:
        data_t(system_t* system, const data::item_t& item, int32_t index)
            : held_item_data_t(system, item, data::item_list_id_t::delivery, index) {}
        void on_cursor(parts_t& parts) const override { describe(parts, 1); }
        int32_t decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&, bool) const override {
            return move_into(data::item_list_id_t::items);
        }
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }
    };
};

struct swap_menu_t {
    class plugin_t : public belongings_plugin_t {
      public:
        plugin_t(system_t* system, std::u16string caption_text,
                 std::shared_ptr<const data::item_t> floor_item)
            : belongings_plugin_t(system), caption_text(std::move(caption_text)),
              floor_item(std::move(floor_item)) {}
        void caption(std::u16string& out) override { out = caption_text; }
        bool has_close_row() override { return true; }
        bool rebuild_on_switch(itemlike_menu_t&) override { return true; }
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) override;

        std::u16string caption_text;
        std::shared_ptr<const data::item_t> floor_item;
    };
    class data_t : public held_item_data_t {
      public:
        data_t(system_t* system, const data::item_t& item, int32_t index,
               std::shared_ptr<const data::item_t> floor_item)
            : held_item_data_t(system, item, data::item_list_id_t::items, index),
              floor_item(std::move(floor_item)) {}
        bool is_enabled() const override;
        void on_cursor(parts_t& parts) const override { describe(parts, 3); }
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }

        std::shared_ptr<const data::item_t> floor_item;
    };
};

} // namespace quillon::camp
