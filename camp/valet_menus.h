// The valet screens' shared rows and lists (the party's valets in master-table order, one row each with a
// level or a count beside the name), the youkon list with the sub-menu that distributes or resets a
// valet's youkon, the question that names the valet before a change, and the balloon lines of a valet.
#pragma once

#include "camp/itemlike_menu.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace quillon::camp {

class status_viewer_t;

class valetslike_menu_t {
  public:
    class data_t : public itemlike_data_t {
      public:
        using itemlike_data_t::itemlike_data_t;
        // Appends the row's description parts for a viewer (null: none).
        virtual void append_lines(parts_t& out, status_viewer_t* viewer) const = 0;
    };
};

class base_valets_menu_t {
  public:
    virtual ~base_valets_menu_t() = default;

    // A row of one valet: its name, a figure at the right, its status lines as description.
    class data_t : public valetslike_menu_t::data_t {
      public:
        data_t(system_t* system, std::weak_ptr<itemlike_menu_t> menu, int32_t valet, int32_t kind);
        void key(std::pair<int32_t, int32_t>& out) const override { out = {valet, 0}; }
        void label(std::u16string& out) const override;
        // The valet's level; empty without a record.
        void right_text(std::u16string& out) const override;
        void describe(parts_t& parts, int32_t mode) const override;
        void on_cursor(parts_t& parts) const override;
        void append_lines(parts_t& out, status_viewer_t* viewer) const override;

        mutable parts_t kept;
        std::weak_ptr<itemlike_menu_t> menu;
        int32_t valet;
        // What the status lines show: 1 build-up, 2 youkon, 3 youriki.
        int32_t kind;
    };

    class plugin_t : public itemlike_plugin_t {
      public:
        using itemlike_plugin_t::itemlike_plugin_t;
        void set_position(float& x, float& y) override;
        int32_t empty_text_id() override { return 132; }
        void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;
        bool has_close_row() override { return true; }
        virtual std::unique_ptr<itemlike_data_t> make_valet_row(itemlike_menu_t& list, int32_t valet) = 0;
    };
};

// The listed valets in list order: by their master row's place in the unit table, those without a row last;
// valets marked to stay off the list are left out.
std::vector<int32_t> listed_valets();

class youkon_menu_t {
  public:
    class data_t : public base_valets_menu_t::data_t {
      public:
        data_t(system_t* system, std::weak_ptr<itemlike_menu_t> menu, int32_t valet)
            : base_valets_menu_t::data_t(system, std::move(menu), valet, 2) {}
        bool is_enabled() const override { return true; }
        // The sum of the valet's three youkon points.
        void right_text(std::u16string& out) const override;
        void append_lines(parts_t& out, status_viewer_t* viewer) const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }
    };

    class plugin_t : public base_valets_menu_t::plugin_t {
      public:
        // Hides the money of the camp's youkon viewer while the list lives.
        explicit plugin_t(system_t* system);
        void caption(std::u16string& out) override { out = camp_text(56); }
        void caption_right(std::u16string& out) override { out = camp_text(149); }
        std::unique_ptr<itemlike_data_t> make_valet_row(itemlike_menu_t& list, int32_t valet) override;

        std::shared_ptr<void> money_override;
    };
};

// The commands for one valet of the youkon list: distribute, reset, close.
class youkon_sub_menu_t : public menu_node_t {
  public:
    youkon_sub_menu_t(const std::shared_ptr<youkon_sub_menu_t>& self, system_t* system,
                      const path_t& creator_path, int32_t valet);

    void build() override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;

    int32_t valet;
    float place_x = float(unset_value), place_y = float(unset_value);
};

// Gives the valet's youkon points back to the pool (capped by the pool's limit; the excess is lost).
void refund_youkon(int32_t valet);

// Asks the battle-text question `text_id` with the valet's name; on yes runs `action` and reports what grew,
// then with `close_afterwards` closes the node, else refreshes it when the report ends; on no refreshes the
// node (without `close_afterwards`). `keep` stays alive until the box is gone. False when no box was made.
bool ask_valet_confirmation(menu_node_t& node, int32_t valet, int32_t text_id, std::function<void()> action,
                            bool close_afterwards, parts_t keep = {});

// Balloon lines of a valet: its three youkon points (`values` previewed, with the step on `kind`), and its
// youriki with the rank reached and the ranks a change would add.
std::shared_ptr<void> youkon_view_part(system_t* system, int32_t valet, int32_t kind,
                                       const std::array<int32_t, 4>* values, int32_t step);
std::shared_ptr<void> valet_view_part(system_t* system, int32_t valet, int32_t ranks);

// The valet's name (group 1 of the battle texts).
std::u16string valet_name(int32_t valet);
// A figure as the lists write it ("%I32i%s" with an empty suffix).
std::u16string figure_text(int32_t value);
// The youkon pool (game variable 4) and the money (game variable 3).
int32_t youkon_pool();
int32_t money_in_hand();

} // namespace quillon::camp
