// The camp's screen framework: every camp screen is a node of the camp core with a path of the screens that
// opened it; a menu node adds its list widget, the routing of the widget's events, the remembered cursor,
// the description parts shown for the row under the cursor, the player-switch hook and the node commands
// that decide and cancel answers run.
#pragma once

#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/suicider.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace any {
class CAny;
}
namespace menu2 {
class CMenu2Item;
}
namespace quillon::widget::menu {
class menu_t;
}

namespace quillon::camp {

class system_t;
class facilitator_t;
class io_t;
class itemlike_plugin_t;

// The description parts shown for the row under the cursor (balloon and status viewer contents).
using parts_t = std::vector<std::shared_ptr<void>>;

// The "unset" coordinate and row.
constexpr int32_t unset_value = INT32_MIN;

namespace detail {
class node_t {
  public:
    virtual ~node_t() = default;
};
} // namespace detail

// A screen told when the active player changes.
class on_switch_player_t {
  public:
    virtual ~on_switch_player_t() = default;
    virtual void on_switch_player(int32_t unit) = 0;
    // Whether the screen follows the switch at all (false for screens that capture keys).
    virtual bool follows_switch() { return true; }
};

struct position_restorer_t {
    // A remembered cursor: scroll (NaN: none), row (unset_value: none), page and page count.
    struct store_t {
        float scroll = std::numeric_limits<float>::quiet_NaN();
        int32_t row = unset_value;
        int32_t page = 0;
        int32_t page_count = 1;
    };
};

class node_t : public detail::node_t,
               public suicider::node_t,
               public pre_shared::enable_pre_shared_from_this<node_t> {
  public:
    using path_t = std::vector<std::weak_ptr<node_t>>;

    // The path is the creator's without its expired entries, then this node.
    node_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& creator_path);
    ~node_t() override;

    // With adopt the core takes ownership of the node.
    virtual void activate(bool adopt);
    virtual bool is_available() { return true; }
    virtual void refresh() {}
    virtual void repaint() {}
    virtual float child_x(float x, float width, float gap) { return x + width + gap; }
    virtual void build() = 0;
    // The camp's command menu (where the closing commands 4 and 5 stop).
    virtual bool is_command_menu() const { return false; }
    // Closes this node and everything on its path (a second call while closing does nothing).
    void close_all();

    system_t* system;
    path_t path;
    uint8_t adopted = 0;
    int32_t closing_depth = 0;
    io_t* io_ptr;
    facilitator_t* facility_ptr;

    // Camp nodes alive now.
    static int32_t live_count();
};

class menu_node_t : public node_t, public on_switch_player_t, public suicider::has_on_suicide {
  public:
    using menu_ptr = std::shared_ptr<widget::menu::menu_t>;
    using store_t = position_restorer_t::store_t;
    using fill_t = std::function<void(widget::menu::menu_t&, store_t&)>;

    menu_node_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& creator_path);
    ~menu_node_t() override;

    void activate(bool adopt) override;
    void refresh() override;
    void repaint() override;
    // A widget event that the node handles itself: non-zero answers go back to the widget (-1: consumed).
    virtual int32_t on_input(int32_t input, bool repeat, bool from_pointer);
    virtual void on_notify(int32_t) {}
    virtual void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                           bool alternate) = 0;
    // "se002", the trigger byte cleared, the node closes.
    virtual void on_cancel(const inputter::state_t& state, bool flag);
    virtual void on_cursor(const any::CAny* value, parts_t& parts);
    virtual void on_menu_made(menu_node_t& node, widget::menu::menu_t& menu);
    // The sideways inputs reach on_input unchanged instead of paging the two-column widget.
    virtual bool keeps_sideways_input() { return false; }
    void on_switch_player(int32_t unit) override;
    void on_suicide(bool released_by_owner) override;

    // Makes (or remakes) the widget: style (its font size), position (unset_value: the widget's default),
    // rows (-1: all), width (negative: default), two columns for a non-zero widget flag.
    menu_ptr make_menu(int32_t style, float x, float y, int32_t rows, float width, int32_t widget_flag,
                       bool x_given, bool y_given, const fill_t& fill);
    menu_ptr make_menu_at(int32_t style, float x, float y, int32_t rows, float width, int32_t widget_flag,
                          const fill_t& fill);
    menu_ptr make_default_menu(const fill_t& fill);
    // Where a new screen goes: right of the nearest screen on the path with a widget, at y 133.
    void child_position(float& x, float& y);
    // The value of the widget row under the cursor (null without one).
    const any::CAny* cursor_value();
    store_t cursor_state();
    // Runs a node command; true for 0 to 6.
    bool execute(int32_t command, const inputter::state_t& state);
    // Opens an item list with the plug-in as a child of this node; true when it opened.
    bool open_item_list(std::unique_ptr<itemlike_plugin_t> plugin, const inputter::state_t& state);
    // Opens the shortcut registration screen for the slot and entry {id, extra} as a child of this node,
    // handing it the list's parts; true when it opened (this node's cursor is then remembered).
    bool open_register_shortcut(const inputter::state_t& state, int32_t slot,
                                std::pair<int32_t, int32_t> entry, const parts_t& list_parts);
    // Repaints the most recently built live menu node.
    static void repaint_top();
    // Drops this node's parts from the camp's shown parts and releases them.
    void release_parts();

    uint8_t first_build = 1;
    menu_ptr menu;
    store_t saved_cursor;
    parts_t parts;
    // The repeat flag of the last decide input the widget replayed (the alternate decide).
    bool decide_repeated = false;

  protected:
    // Puts a remembered cursor back on a freshly filled widget.
    virtual void restore_cursor(widget::menu::menu_t& widget, const store_t& copied);
    // The page and page count of the cursor state (0 and 1 for a list without pages).
    virtual void page_state(int32_t& page, int32_t& count);
    // The widget row under the cursor (-1 without widget).
    int32_t cursor_row();

  private:
    void install_callbacks(widget::menu::menu_t& widget);
    void push_open_menu();
};

// The value of the left page button (its presses reach the node as the left input).
constexpr int32_t page_left_value = 1026;

// The camp's close button in the widget's close slot (ids 1021 to 1023).
void add_close_button(widget::menu::menu_t& widget);
// Marks the step's input as used (the trigger byte).
void clear_trigger(const inputter::state_t& state);
// The integer of a row value (kinds 2 and 3), else none.
bool int_of(const any::CAny* value, int32_t& out);
// A camp sound by name ("se001" ...).
void play_sound(const char16_t* name);

} // namespace quillon::camp
