// The youriki screens: the party's valets with their youriki, and for a chosen valet every youriki rank with
// the skill it brings and whether it can be bought now; buying a rank buys every rank up to it, and the
// valet's ranks can be reset to 0.
#pragma once

#include "camp/buildup_effect.h"
#include "camp/valet_menus.h"

#include <memory>
#include <vector>

namespace quillon::camp {

class youriki_menu_t : public menu_node_t, public base_valets_menu_t, public buildup_effect_t {
  public:
    class data_t : public base_valets_menu_t::data_t {
      public:
        data_t(system_t* system, std::weak_ptr<itemlike_menu_t> menu, int32_t valet)
            : base_valets_menu_t::data_t(system, std::move(menu), valet, 3) {}
        bool is_enabled() const override { return true; }
        // Yellow at the highest reachable rank; grey at rank 0 without the youriki for rank 1.
        uint32_t text_colour(bool enabled) const override;
        // The valet's youriki.
        void right_text(std::u16string& out) const override;
        void append_lines(parts_t& out, status_viewer_t* viewer) const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }
        // The preview of a rank change from r0 to r1: status lines, the price and the ranks gained.
        void youriki_rank_preview(parts_t& out, status_viewer_t* viewer, int32_t r0, int32_t r1) const;
    };

    class plugin_t : public base_valets_menu_t::plugin_t {
      public:
        using base_valets_menu_t::plugin_t::plugin_t;
        void caption(std::u16string& out) override { out = camp_text(61); }
        void caption_right(std::u16string& out) override { out = camp_text(163); }
        std::unique_ptr<itemlike_data_t> make_valet_row(itemlike_menu_t& list, int32_t valet) override;
    };

    // One rank of the chosen valet.
    struct skill_t {
        int32_t skill = 0;
        int32_t has_row = 0;
        // 0 can be bought now, 1 the unit is barred, 2 reached, 3 too little youriki, 4 too little money.
        int32_t status = 0;
        int32_t target = 0;
        int32_t steps = 0;
        int32_t required = 0;
        int32_t cost = 0;
    };

    youriki_menu_t(const std::shared_ptr<youriki_menu_t>& self, system_t* system, const path_t& creator_path,
                   const data_t& chosen);
    ~youriki_menu_t() override;

    bool is_available() override { return false; }
    void build() override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;
    void fill_ranks(widget::menu::menu_t& widget);
    // Puts the parts kept while a box was up back on show and describes the row under the cursor anew.
    void restore_parts();

    const data_t& chosen() const { return *row; }

    std::unique_ptr<data_t> row;
    std::vector<skill_t> ranks;
    int32_t current_rank = 0;
    std::shared_ptr<void> valet_balloon;
    parts_t kept_parts;
};

} // namespace quillon::camp
