// The refine screen: the carried weapons in a list, and beside a chosen one the steps the money in hand can
// buy, each with its total price; a bought step raises the weapon, takes the money and flashes the screen.
// Also the small base the refine and trade quantity menus share (placement beside the chosen row, paging
// keys passed on, the notice line, the back row).
#pragma once

#include "camp/belongings_menu.h"
#include "camp/item_rows.h"
#include "camp/itemlike_submenu.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace quillon::camp {

// A small menu beside the chosen row of a list: a step, quantity or notice list.
class quantity_submenu_t : public itemlike_submenu_t {
  public:
    quantity_submenu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& creator_path,
                       const itemlike_data_t& chosen);

    bool is_available() override { return false; }
    // The sideways keys stay with the list (paging answers).
    int32_t on_input(int32_t input, bool repeat, bool from_pointer) override;

    // Where the menu opens: beside the list row under the cursor.
    float place_x = float(unset_value);
    float place_y = float(unset_value);

  protected:
    // Makes the widget: the notice line alone (no placement, no cursor) when `notice` is not 0.
    void open(int32_t style, int32_t notice, int32_t rows,
              const std::function<void(widget::menu::menu_t&)>& fill);
    // The back row's decide: true when the value was the back row (it closes with a true flag).
    bool decide_back(const any::CAny& value, const inputter::state_t& state);
};

// Opens a quantity menu for a row of `list` (made by `make`): 0 when it opened ("se001" when `filled` says a
// choosable list was filled, else "se003"), -1 when not.
int32_t open_beside(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                    const std::function<std::shared_ptr<node_t>()>& make, const uint8_t& filled);

// The map of refine steps (k steps → minus their total price) for an item and the money `money`; the first
// step may be exempt from the money. False when the item cannot be raised at all.
bool refine_steps(const data::item_t& item, int32_t money, bool exempt_first,
                  std::map<int32_t, int32_t>& out);
// The refine prices: one per enhancement level from 0 to the limit.
std::vector<int32_t> refine_prices();

// Set while the last refine menu built offered steps.
uint8_t& refine_list_flag();
// Set while the last quantity menu built offered quantities.
uint8_t& trade_list_flag();

class refine_menu_t : public quantity_submenu_t {
  public:
    class plugin_t : public belongings_plugin_t {
      public:
        explicit plugin_t(system_t* system) : belongings_plugin_t(system) {}
        void set_position(float& x, float& y) override;
        void caption(std::u16string& out) override { count_caption(out, 44); }
        bool has_close_row() override { return true; }
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& item, int32_t index) override;
    };

    class data_t : public belongings_item_data_t {
      public:
        using belongings_item_data_t::belongings_item_data_t;
        bool is_enabled() const override { return true; }
        uint32_t text_colour(bool enabled) const override;
        void describe(parts_t& parts, int32_t mode) const override;
        void on_cursor(parts_t& parts) const override { describe(parts, 1); }
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }
        // The weapon can still be raised.
        bool raisable() const;
    };

    refine_menu_t(const std::shared_ptr<refine_menu_t>& self, system_t* system, const path_t& creator_path,
                  const data_t& chosen);
    ~refine_menu_t() override;

    void build() override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;

    const data_t& chosen() const { return static_cast<const data_t&>(*row); }

    std::map<int32_t, int32_t> steps;
    std::shared_ptr<void> item_balloon;
};

// The x of a facility list of `width`: centred, 50 to the left.
float facility_list_x(float width);

} // namespace quillon::camp
