// The widget library's text menu: rows of one or two texts over a grid menu it owns and drives, sized and
// placed in the 1280x720 layout units of the widgets, with rows that carry a value, column captions, inline
// icons, deferred input with the owner's callbacks, and up to three picture buttons against its frame.
//
// It is a draw node (laid out in prepare, drawn by its own node unless an opened menu lives, in which case
// the widget registry draws every menu), an input node (queued virtual inputs are replayed in its input pass,
// in the scene's order of input nodes) and a widget with the writable position and alignment properties. The
// work is split: construction, rows, layout and drawing (menu.cpp), the grid-menu hooks, queues and input
// pass (menu_input.cpp), the picture buttons (aux_button.h/.cpp).
#pragma once

#include "qlib/any.h"
#include "qlib/basic_string.h"
#include "ui/menu2/ItemText.h"
#include "ui/menu2/Menu2.h"
#include "ui/widget/base.h"

#include <climits>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quillon::widget::menu {

struct aux_traits_t;
struct aux_extra_hit_area_t;

// The shadow colour new text menus take (0 = no shadow); the camp and the battle display set opaque black
// before they build their menus.
D3DCOLOR& default_shadow_color();
// Text menus alive now.
int32_t live_menu_count();
// Marks the step's input as taken: later input nodes of the same dispatch see no fresh input.
void take_input(const inputter::state_t& state);

class menu_t : public draw::node_t,
               public inputter::node_t,
               public writable_position_t<menu_t, D3DXVECTOR2>,
               public writable_align_t<menu_t>,
               public std::enable_shared_from_this<menu_t> {
  public:
    class aux_button_t; // ui/widget/menu/aux_button.h
    using string_t = basic_string_t<char16_t>;
    using input_filter_t = std::function<bool(const inputter::state_t&, menu2::CMenu2&, menu2::Input_ID&,
                                              bool& repeat, bool& fromPointer)>;
    using layout_done_t = std::function<void(menu2::CMenu2&)>;
    using cursor_placement_t = std::function<void(menu2::CMenu2&, int column, int row)>;
    using select_action_t =
        std::function<bool(const inputter::state_t&, menu2::CMenu2Item*, const any::CAny*, bool fromPointer)>;
    using button_action_t = std::function<bool(const inputter::state_t&, menu2::CMenu2Item*, const any::CAny*,
                                               bool repeated, bool fromPointer)>;
    using row_visitor_t = std::function<bool(const any::CAny&, menu2::CMenu2Item&, menu2::CMenu2Item*)>;

    static constexpr int32_t no_row = INT_MIN;
    enum button_slot_t : int { left_button = 0, right_button = 1, close_button = 2 };

    // The second column's font and where its texts are drawn relative to their cells.
    struct two_column_t {
        std::shared_ptr<D3DFont> font;
        D3DXVECTOR2 offset{0, 0};
    };
    struct input_record_t {
        int command;
        bool repeat, fromPointer;
    };
    struct event_record_t {
        bool decided;
        int column, row;
        bool fromPointer;
    };
    struct command_record_t {
        int command;
        int flags; // byte 0 repeat, byte 1 from pointer
        int32_t row;
    };

    menu_t(int32_t priority, int32_t fontSize, bool twoColumn, const D3DXVECTOR2& position, float width,
           int32_t visibleRows, int32_t alignX, int32_t alignY);
    ~menu_t() override;
    menu_t(const menu_t&) = delete;
    menu_t& operator=(const menu_t&) = delete;

    // ---- rows
    void add_text(const string_t& text, const any::CAny& value, D3DCOLOR colour, uint32_t id);
    void add_item(int kind, const string_t& text, const any::CAny& value, D3DCOLOR colour, uint32_t id);
    void add_pair(const string_t& second, const string_t& first, const any::CAny& value, D3DCOLOR colour,
                  uint32_t firstId, uint32_t secondId);
    void add_counted_text(const string_t& text, const any::CAny& value);
    // A line that cannot be selected: the prefixed text, id 0, no value of its own.
    void add_line(const string_t& text, D3DCOLOR colour);
    void set_title(const string_t& text, D3DCOLOR colour);
    void set_column_titles(menu2::CMenu2Item first, menu2::CMenu2Item second);
    // Removes every row of both columns and the stored row values (the captions stay).
    void clear_rows();
    // The common step of the adders: the value, the row number in both items, both appended.
    void append_row(menu2::CMenu2Item first, menu2::CMenu2Item second, const any::CAny& value);

    // ---- queries
    int row_count() const;
    const any::CAny* row_value_at(int index) const;
    const any::CAny* row_value_of(const menu2::CMenu2Item* item) const;
    void for_each_row(const row_visitor_t& fn);
    int visible_cursor_row();
    float scroll_offset();
    void renotify_cursor();
    void set_icon_image(const string_t& name);
    // Every item and caption shadow of any grid menu becomes opaque black.
    static void blacken_shadows(menu2::CMenu2& menu);
    // Hands the grid menu to the widget registry in a group of its own, in front.
    void open();
    bool is_open() const { return static_cast<bool>(openToken_); }
    // True while an opened text menu lives anywhere.
    static bool open_token_alive();

    // ---- injected commands
    void queue_decide_on_first_row();
    void queue_cancel();

    // ---- picture buttons
    // Builds a button from three image ids into the slot (replacing the one there) and answers its traits'
    // repeat storage (empty for single traits), which owners keep weakly to continue a press in the next
    // menu they build. The menu must be owned by a shared pointer.
    std::shared_ptr<void> set_aux_button(button_slot_t slot, int32_t idleImage, int32_t hoverImage,
                                         int32_t pressedImage, std::unique_ptr<aux_extra_hit_area_t> extra,
                                         const any::CAny& value, inputter::container_t* capture,
                                         std::unique_ptr<aux_traits_t> traits);
    aux_button_t* button(button_slot_t slot) const { return buttons_[slot].get(); }
    // Removes the button of the slot.
    void clear_aux_button(button_slot_t slot);

    // ---- nodes
    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;
    void input(const inputter::state_t& state) override;

    // The grid menu (owned).
    const std::shared_ptr<menu2::CMenu2>& grid() const { return menu_; }
    menu2::CMenu2* raw() const { return raw_; }
    bool two_column() const { return static_cast<bool>(twoColumn_); }
    two_column_t* second_column() const { return twoColumn_.get(); }
    const std::deque<input_record_t>& input_queue() const { return inputQueue_; }
    const std::deque<event_record_t>& event_queue() const { return eventQueue_; }
    const std::deque<command_record_t>& command_queue() const { return commandQueue_; }
    const std::vector<any::CAny>& row_values() const { return values_; }
    float current_width() const { return currentWidth; }
    int32_t built_font_pixel_size() const { return builtFontPixels_; }
    int32_t icon_cells() const { return iconCells_; }
    // A text of the rows in view or of a caption, where the next draw puts it (screen pixels): its cell (row
    // -1 for captions) and the rectangle its words take (the blanks around them left out).
    struct placed_text_t {
        std::u16string text;
        menu2::Grid cell;
        float left, top, right, bottom;
    };
    std::vector<placed_text_t> placed_texts();

    // ---- owner settings (applied at the next preparation)
    D3DXVECTOR2 requestedPosition;
    float requestedWidth;
    float currentWidth = 0;
    int32_t visibleRows;
    int32_t fontSize;
    int32_t linePitchPercent = 120;
    int32_t linePitch;
    int32_t pendingRow = no_row;
    float pendingScroll = std::numeric_limits<float>::quiet_NaN();
    int32_t revealMode = 0; // 0 none, 1 cursor into view, 2 cursor into view with margins
    bool activationPending = true;
    bool segmentationRule = false;
    string_t margin;
    D3DCOLOR shadowColor;

    // ---- callbacks
    input_filter_t onInputFilter;
    layout_done_t onLayoutDone;
    cursor_placement_t onCursorPlacement;
    select_action_t onDecide;
    select_action_t onCancel;
    button_action_t onRightAction;
    button_action_t onCloseAction;

  private:
    void install_hooks();
    void layout(const D3DXVECTOR3& scale, const D3DXVECTOR3& translation);
    void per_frame();
    void apply_fonts(int32_t pixels);
    void give_icons(D3DFont& font);
    void place_cursor(int column, int row);
    // One text an item draws: an item draws its text, or one piece for each part between backquotes.
    struct text_piece_t {
        std::u16string text;
        D3DFont* font = nullptr;
        const D3DXVECTOR2* offset = nullptr;
        menu2::SItemTextTarget target;
        uint32_t align = 0;
        bool cached = true;
    };
    std::vector<text_piece_t> text_pieces(const menu2::CMenu2Item::SDrawParam& param,
                                          bool secondColumnFont) const;
    void draw_item(const menu2::CMenu2Item::SDrawParam& param, bool secondColumnFont);
    bool dispatch_events(const inputter::state_t& state);
    void reset_buttons();
    bool forward_cancel(const inputter::state_t& state, menu2::CMenu2Item* item, const any::CAny* value,
                        bool repeated, bool fromPointer);
    void draw_buttons();

    std::unique_ptr<two_column_t> twoColumn_;
    int32_t builtCount_;
    int32_t builtFontPixels_ = 0;
    D3DXVECTOR3 scale_{1, 1, 1}, translation_{0, 0, 0};
    float height_ = 0;
    std::deque<input_record_t> inputQueue_;
    std::deque<event_record_t> eventQueue_;
    std::deque<command_record_t> commandQueue_;
    std::shared_ptr<int> openToken_;
    string_t iconName_;
    int32_t iconCells_ = 0;
    std::shared_ptr<D3DFont_UserIcon> iconSheet_;
    std::vector<any::CAny> values_;
    std::shared_ptr<menu2::CMenu2> menu_;
    menu2::CMenu2* raw_;
    std::unique_ptr<aux_button_t> buttons_[3];
};

} // namespace quillon::widget::menu
