// The record screen: the camp's catalogue of valets in two lists, in unit order (known units white, the rest
// grey and unnamed figures) and by name (the party's valets yellow, stored builds and catalogue entries after
// them), each row with level, youriki and youkon.
#pragma once

#include "camp/itemlike_menu.h"
#include "data/GameRecords.h"

#include <array>
#include <memory>
#include <vector>

namespace quillon::camp {

class record_menu_t : public menu_node_t {
  public:
    class data_t : public itemlike_data_t {
      public:
        // kind: 0 unknown (grey), 1 known (white), 2 with the party (yellow).
        data_t(system_t* system, int32_t id, int32_t kind);
        void key(std::pair<int32_t, int32_t>& out) const override { out = {0, 0}; }
        void right_text(std::u16string& out) const override { out = right; }
        bool is_enabled() const override { return true; }
        uint32_t text_colour(bool enabled) const override;
        void describe(parts_t& parts, int32_t mode) const override;
        void on_cursor(parts_t& parts) const override { describe(parts, 0); }
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        // Level, youriki and youkon sum.
        virtual std::array<int32_t, 3> values() const = 0;
        virtual void describe_known(parts_t& parts) const = 0;
        // Makes the right text from the values (or the unknown mark).
        void make_right_text();

        std::u16string right;
        int32_t id;
        int32_t kind;
    };
    // A unit of the party or the catalogue.
    class active_data_t : public data_t {
      public:
        active_data_t(system_t* system, int32_t unit, int32_t kind);
        void label(std::u16string& out) const override;
        std::array<int32_t, 3> values() const override;
        void describe_known(parts_t& parts) const override;
        std::unique_ptr<itemlike_data_t> clone() const override;
    };
    // A race number known from a stored build or from the catalogue only.
    class inactive_data_t : public data_t {
      public:
        inactive_data_t(system_t* system, int32_t race, int32_t kind, const data::valet_build_t* build);
        void label(std::u16string& out) const override;
        std::array<int32_t, 3> values() const override;
        void describe_known(parts_t& parts) const override;
        std::unique_ptr<itemlike_data_t> clone() const override;

        data::valet_build_t build{};
        bool has_record = false;
    };

    class plugin_t : public itemlike_plugin_t {
      public:
        // `by_name`: the list by name (76 otherwise: the unit order).
        plugin_t(system_t* system, bool by_name);
        void caption(std::u16string& out) override { out = camp_text(by_name ? 77 : 76); }
        void caption_right(std::u16string& out) override { out = headers; }
        float width() override { return -1.0f; }
        void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;
        bool has_close_row() override { return true; }

        bool by_name;
        std::u16string headers;
        std::vector<std::unique_ptr<data_t>> rows;
    };

    record_menu_t(const std::shared_ptr<record_menu_t>& self, system_t* system, const path_t& creator_path);
    ~record_menu_t() override;

    void build() override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;

    std::shared_ptr<void> balloon_token;
    float place_x = float(unset_value), place_y = float(unset_value);
};

} // namespace quillon::camp
