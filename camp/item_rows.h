// The rows of the camp's lists of held items and the plug-in base that shows one item list ten items a page:
// an item row's texts, identity and shortcut test, what the viewers show when the cursor rests on it (its
// description, the enhancement it would bring, the player's equipment comparison), the paging with its
// buttons and the organising of the shown list.
#pragma once

#include "camp/itemlike_menu.h"
#include "data/GameState.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quillon::camp {

class item_data_t : public itemlike_data_t {
  public:
    // Where a row's item is held: the list and the index in it.
    struct holding_t {
        data::item_list_id_t list = data::item_list_id_t::items;
        int32_t index = -1;
    };

    item_data_t(system_t* system, const data::item_t& item) : itemlike_data_t(system), item(item) {}

    void key(std::pair<int32_t, int32_t>& out) const override;
    void label(std::u16string& out) const override;
    void right_text(std::u16string& out) const override;
    bool is_known_equipment() const override;
    void describe(parts_t& parts, int32_t mode) const override;
    // The full description for a unit (0: the current player).
    void describe_for(parts_t& parts, int32_t mode, int32_t unit) const;
    // Where the item is held (none for rows of other lists).
    virtual const holding_t* holding() const { return nullptr; }
    // The equipment comparison for the mode; with `unit` 0 the player's.
    void compare_equipment(parts_t& parts, int32_t mode, int32_t unit) const;

    data::item_t item;
};

// An item row of the player's belongings (the "items" list) at an index.
class belongings_item_data_t : public item_data_t {
  public:
    belongings_item_data_t(system_t* system, const data::item_t& item, int32_t index)
        : item_data_t(system, item) {
        where.index = index;
    }
    const holding_t* holding() const override { return &where; }

    holding_t where;
};

// The paging part of the item-list plug-ins: ten rows a page with page buttons beside the title.
class paged_item_plugin_t : public itemlike_plugin_t {
  public:
    using make_row_t = std::function<std::unique_ptr<itemlike_data_t>(const data::item_t&, int32_t)>;

    explicit paged_item_plugin_t(system_t* system) : itemlike_plugin_t(system) {}

    int32_t visible_rows() override;
    void caption_right(std::u16string& out) override;
    bool is_paged() override { return paged != 0; }
    int32_t current_page() override { return page; }
    int32_t page_count() override { return pages; }
    bool turn_page(int32_t direction, bool no_wrap) override;
    void set_organize_enabled(bool offer) override { organize_offered = offer ? 1 : 0; }
    int32_t cursor_row(itemlike_menu_t& list, bool after_new_page, int32_t row) override;
    // Adds the rows of the page (all rows when not paged), then the page buttons.
    void fill(widget::menu::menu_t& widget, itemlike_menu_t& list, const std::vector<data::item_t>& items,
              const make_row_t& make_row);

    int32_t page = 0;
    int32_t pages = 1;
    uint8_t paged = 1;
    uint8_t organize_offered = 1;
    std::weak_ptr<void> left_button, right_button;
    std::weak_ptr<camp::node_t> filled;
};

// The x extent of the page buttons for page `page` of `count`: left, then right (in half font sizes from
// the right end of the title).
struct page_button_span_t {
    float left_from, left_to, right_from, right_to;
};
page_button_span_t page_button_span(int32_t page, int32_t count);

// The plug-in base of a list of one item section.
class packed_itemlike_plugin_t : public paged_item_plugin_t, public organizable_t {
  public:
    packed_itemlike_plugin_t(system_t* system, data::item_list_id_t source);

    void is_locked(uint8_t& locked) override { locked = 0; }
    data::item_list_t* organize_target() override;
    void organize() override;

    void row_prefix(std::u16string& out) override { out = u"{00}{00}"; }
    void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;
    bool rebuild_on_switch(itemlike_menu_t& list) override;
    // One row for an item of the list; never null.
    virtual std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) = 0;
    // "%s %u/%u": the text of the id, the number of items and the list's limit.
    void count_caption(std::u16string& out, int32_t text_id);
    data::item_list_t& items();

    data::item_list_id_t source;
};

} // namespace quillon::camp
