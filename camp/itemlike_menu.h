// The camp's one generic list screen: an item-like list customised by a behaviour plug-in and filled with
// row objects. The list adds the fixed rows (info line, organise, close, the empty row), routes decide,
// cancel, cursor and page input to the plug-in and the rows, and offers organising.
#pragma once

#include "camp/node_t.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quillon::data {
class item_list_t;
}

namespace quillon::camp {

class itemlike_menu_t;

// A list that can be organised.
class organizable_t {
  public:
    virtual ~organizable_t() = default;
    // Writes 1 when organising is not offered.
    virtual void is_locked(uint8_t& locked) = 0;
    // The item list to organise, or null.
    virtual data::item_list_t* organize_target() = 0;
    virtual void organize() = 0;
};

// One row of an item-like list.
class itemlike_data_t {
  public:
    explicit itemlike_data_t(system_t* system) : system(system) {}
    // What the row stands for (items: {id, the enhancement of a unique item, else 0}).
    virtual void key(std::pair<int32_t, int32_t>& out) const = 0;
    virtual void label(std::u16string& out) const = 0;
    virtual void right_text(std::u16string& out) const = 0;
    virtual bool is_enabled() const = 0;
    // A plain text line: shown, never chosen.
    virtual bool is_text_line() const { return false; }
    // The row may be put on a shortcut.
    virtual bool is_known_equipment() const { return false; }
    virtual uint32_t text_colour(bool enabled) const { return enabled ? 0xffffffff : 0xff808080; }
    virtual void describe(parts_t& parts, int32_t mode) const = 0;
    virtual void on_cursor(parts_t& parts) const = 0;
    virtual void adjust_mode(int32_t& mode) const { (void)mode; }
    // The row's action: a node command, or -1.
    virtual int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                           bool alternate) const = 0;
    virtual ~itemlike_data_t() = default;
    virtual std::unique_ptr<itemlike_data_t> clone() const = 0;

    system_t* system;
};

// The row values of an item-like list: a command row of a plug-in, and a data row.
struct command_row_t {
    int32_t id = 0;
    bool enabled = false;
};
struct data_row_t {
    std::shared_ptr<const itemlike_data_t> row;
    bool enabled = false;
};

// The behaviour of one list screen.
class itemlike_plugin_t {
  public:
    explicit itemlike_plugin_t(system_t* system) : system(system) {}
    virtual ~itemlike_plugin_t() = default;
    virtual float child_x(float x, float width, float gap) { return x + width + gap; }
    virtual int32_t visible_rows() { return 15; }
    virtual float width() { return 337.0f; }
    virtual void set_position(float& x, float& y) { (void)x, (void)y; }
    virtual void on_setup(itemlike_menu_t& list, widget::menu::menu_t& widget,
                          position_restorer_t::store_t& store);
    virtual void on_menu_made(itemlike_menu_t& list, widget::menu::menu_t& widget);
    virtual void caption(std::u16string& out) = 0;
    virtual void caption_right(std::u16string& out) { (void)out; }
    virtual void info_line(std::u16string& out) { (void)out; }
    virtual void info_line_right(std::u16string& out) { (void)out; }
    // Put before the texts of the organise, close and empty rows.
    virtual void row_prefix(std::u16string& out) { (void)out; }
    virtual int32_t empty_text_id() { return 131; }
    virtual void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) = 0;
    // -1: the organise row when it is shown, else the widget's own choice.
    virtual int32_t initial_cursor() { return -1; }
    virtual bool has_close_row() { return false; }
    virtual bool has_alt_decide() { return false; }
    virtual bool is_shortcut_list() { return false; }
    virtual bool is_node_available() { return true; }
    virtual bool rebuild_on_switch(itemlike_menu_t& list) {
        (void)list;
        return false;
    }
    virtual bool is_skill_list() { return false; }
    virtual bool has_balloon() { return true; }
    virtual bool is_battle();
    virtual bool is_paged() { return false; }
    virtual int32_t current_page() { return 0; }
    virtual int32_t page_count() { return 1; }
    virtual bool turn_page(int32_t direction, bool no_wrap) {
        (void)direction, (void)no_wrap;
        return false;
    }
    virtual void set_organize_enabled(bool offer) { (void)offer; }
    virtual int32_t cursor_row(itemlike_menu_t& list, bool after_new_page, int32_t row) {
        (void)list, (void)after_new_page;
        return row;
    }
    virtual int32_t organize_mode() { return 0; }
    // A command row was chosen: enabled answers -2; disabled plays "se003" and answers 0.
    virtual int32_t on_decide(int32_t text_id, bool enabled, const inputter::state_t& state,
                              itemlike_menu_t& list, parts_t& parts);
    // The command of cancel; -2 the standard close.
    virtual int32_t cancel_command(const inputter::state_t& state) {
        (void)state;
        return -2;
    }

    system_t* system;
};

class itemlike_menu_t : public menu_node_t, public inputter::node_t, public organizable_t {
  public:
    using decide_t = std::function<int32_t(itemlike_menu_t&, menu2::CMenu2Item&, const itemlike_data_t&,
                                           const inputter::state_t&, bool alternate)>;

    itemlike_menu_t(const std::shared_ptr<itemlike_menu_t>& self, system_t* system,
                    const path_t& creator_path, std::unique_ptr<itemlike_plugin_t> plugin, decide_t decide);
    ~itemlike_menu_t() override;

    // Adds one data row (plug-ins call it from add_rows).
    static void add_row(widget::menu::menu_t& widget, std::unique_ptr<itemlike_data_t> row);
    // The standard decide callback: the row's own decide.
    static int32_t standard_decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const itemlike_data_t& row,
                                   const inputter::state_t& state, bool alternate);

    void activate(bool adopt) override;
    bool is_available() override;
    float child_x(float x, float width, float gap) override;
    void build() override;
    int32_t on_input(int32_t input, bool repeat, bool from_pointer) override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;
    void on_cancel(const inputter::state_t& state, bool flag) override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;
    void on_menu_made(menu_node_t& node, widget::menu::menu_t& menu) override;
    bool keeps_sideways_input() override;
    void on_switch_player(int32_t unit) override;
    void input(const inputter::state_t& state) override;

    void is_locked(uint8_t& locked) override { locked = organize_locked; }
    data::item_list_t* organize_target() override;
    void organize() override;

    std::unique_ptr<itemlike_plugin_t> plugin;
    std::shared_ptr<void> balloon_token;
    decide_t decide;
    float position_x = float(unset_value), position_y = float(unset_value);
    uint8_t organize_locked = 1;
    uint8_t page_turned = 0;
    // Whether the last build offered the organise row.
    bool organize_offered = false;

  protected:
    void restore_cursor(widget::menu::menu_t& widget, const store_t& copied) override;
    void page_state(int32_t& page, int32_t& count) override;

  private:
    void fill(widget::menu::menu_t& widget, store_t& store, bool offer, bool has_info,
              const std::u16string& info, const std::u16string& info_right);
    organizable_t* organizable_plugin();
};

// A list for the plug-in on the path, with the standard decide callback; empty when it could not be made.
std::shared_ptr<itemlike_menu_t> make_item_list(system_t* system, const node_t::path_t& path,
                                                std::unique_ptr<itemlike_plugin_t> plugin);
// The same as a child of a list.
std::shared_ptr<itemlike_menu_t> make_child_item_list(itemlike_menu_t& list,
                                                      std::unique_ptr<itemlike_plugin_t> plugin);

// The organise setting's decision for a build: whether the organise row is offered. Mode 3 with an
// organisable target organises here and offers nothing.
bool organize_offer(int32_t sort_mode, bool shift_held, bool in_battle, bool organise_now);

// The btText text of an id in group 0 (empty when missing) and element n of its list.
std::u16string camp_text(int32_t id);
std::u16string camp_text_at(int32_t id, uint32_t n);

} // namespace quillon::camp
