// The build-up screen: the party's valets with their levels, and beside a chosen one the extra levels the
// money in hand buys (one option per number of levels, each with its total price); a bought option raises
// the valet, celebrates, reports what grew and closes the options.
#pragma once

#include "camp/buildup_effect.h"
#include "camp/itemlike_submenu.h"
#include "camp/valet_menus.h"

#include <memory>
#include <vector>

namespace quillon::camp {

class buildup_menu_t : public itemlike_submenu_t, public base_valets_menu_t, public buildup_effect_t {
  public:
    class data_t : public base_valets_menu_t::data_t {
      public:
        data_t(system_t* system, std::weak_ptr<itemlike_menu_t> menu, int32_t valet)
            : base_valets_menu_t::data_t(system, std::move(menu), valet, 1) {}
        // The valet's level (its best reached); empty without a record.
        void right_text(std::u16string& out) const override;
        bool is_enabled() const override { return true; }
        // Grey at the level cap.
        uint32_t text_colour(bool enabled) const override;
        // The status lines and the price of the next level.
        void append_lines(parts_t& out, status_viewer_t* viewer) const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }
    };

    class plugin_t : public base_valets_menu_t::plugin_t {
      public:
        // Registers the flag that marks the build-up list as open while the plug-in lives.
        explicit plugin_t(system_t* system);
        void caption(std::u16string& out) override { out = camp_text(54); }
        void caption_right(std::u16string& out) override { out = camp_text(148); }
        std::unique_ptr<itemlike_data_t> make_valet_row(itemlike_menu_t& list, int32_t valet) override;

        std::shared_ptr<bool> open_flag;
    };

    buildup_menu_t(const std::shared_ptr<buildup_menu_t>& self, system_t* system, const path_t& creator_path,
                   const data_t& chosen);
    ~buildup_menu_t() override;

    bool is_available() override { return false; }
    void build() override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;
    // The options: n levels for n from the most affordable down to 1, then the close row; without options
    // the reason alone (the level cap, or too little money).
    void fill_options(widget::menu::menu_t& widget, bool has_options);

    const data_t& chosen() const { return static_cast<const data_t&>(*row); }

    parts_t preview_lines;
    // Entry n: the money for n more levels (entry 0 is 0).
    std::vector<int32_t> costs;
    float place_x = float(unset_value), place_y = float(unset_value);
    std::shared_ptr<void> valet_balloon;
};

} // namespace quillon::camp
