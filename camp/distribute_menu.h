// The distribute screen: a valet's three youkon point values raised in steps of 5 from the youkon pool, paid
// in money, collected as pending steps with a live preview and applied after a question naming the valet.
// Its grid has an increase and a decrease group of three cells per point row, and two command rows.
#pragma once

#include "camp/buildup_effect.h"
#include "camp/node_t.h"
#include "ui/menu2/Appearance.h"
#include "ui/menu2/Menu2Item.h"

#include <array>
#include <deque>
#include <memory>

namespace quillon::camp {

class distribute_menu_t : public menu_node_t, public inputter::node_t, public buildup_effect_t {
  public:
    // What a cell does: kind 1 decrease, 2 increase, 3 confirm, 4 close; row 0-2 for the point rows, -1 for
    // the command rows; state -1 usable, else the refusal reason 1-5.
    struct datum_t {
        int32_t kind = 0;
        int32_t row = -1;
        int32_t state = -1;
    };
    struct event_t {
        datum_t datum;
        uint8_t flag = 0;
    };
    // The cursor of this screen: three cells at once on a point row's group.
    class CCursorAppearance : public menu2::CStandardCursorAppearance {
      public:
        using menu2::CStandardCursorAppearance::CStandardCursorAppearance;
        void Draw(menu2::SDrawTransform* transform) override;
    };

    static constexpr int32_t columns = 9, rows = 5;

    distribute_menu_t(const std::shared_ptr<distribute_menu_t>& self, system_t* system,
                      const path_t& creator_path, int32_t valet);
    ~distribute_menu_t() override;

    void build() override;
    void input(const inputter::state_t& state) override;
    int32_t on_input(int32_t input, bool repeat, bool from_pointer) override;
    void on_decide(menu2::CMenu2Item*, const any::CAny&, const inputter::state_t&, bool) override {}

    // The widget's hooks (public for tests): decide or cancel, the key table, the cursor preview.
    int32_t on_select(bool decided, const menu2::Grid* cell, bool flag);
    int32_t on_key(int32_t input, bool first_flag, bool second_flag);
    void preview();

    // Recomputes the cells' states, colours and the totals; the preview too when asked.
    void refresh_values(bool with_preview);
    // The price of pending values.
    int32_t price_of(const std::array<int32_t, 4>& values) const;
    // The cell's datum (null where none).
    datum_t* datum_at(int32_t column, int32_t row);
    // Applies the pending steps (after yes).
    void apply(int32_t money_at_confirm);

    int32_t valet;
    std::array<int32_t, 4> pending{0, 0, 0, 0};
    std::deque<event_t> queue;
    parts_t status_parts;
    parts_t preview_handles;
    bool place_cursor = true;
    std::array<std::array<datum_t, columns>, rows> datums{};

  private:
    void fill(widget::menu::menu_t& widget);
    void place(int32_t x, int32_t y);
    int32_t act(int32_t fallback, bool flag);
    void step_pending(int32_t row, int32_t delta);
    void confirm();
};

} // namespace quillon::camp
