// The shortcut list: one row per shortcut slot (numbered 1 to 9, then 0) that shows what the slot holds and
// does it when chosen (the skill, deviltry, summon or repos skill, or the held item's use, equip, take off,
// throw or target screen); the number keys choose the rows.
#pragma once

#include "camp/item_rows.h"
#include "camp/skill_menus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace quillon::camp {

struct shortcuts_menu_t {
    // The part every row of the list shares: the slot's number.
    class common_data_t {
      public:
        explicit common_data_t(int32_t number) : number(number) {}
        virtual ~common_data_t() = default;
        int32_t number;
    };

    // A slot with nothing (or an item without a row): grey.
    class empty_data_t : public itemlike_data_t, public common_data_t {
      public:
        empty_data_t(system_t* system, int32_t number) : itemlike_data_t(system), common_data_t(number) {}
        void key(std::pair<int32_t, int32_t>& out) const override { out = {0, 0}; }
        void label(std::u16string& out) const override;
        void right_text(std::u16string& out) const override { out.clear(); }
        bool is_enabled() const override { return false; }
        void describe(parts_t&, int32_t) const override {}
        void on_cursor(parts_t&) const override {}
        int32_t decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&, bool) const override {
            return -1;
        }
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<empty_data_t>(*this);
        }
    };

    // An item the player does not hold: grey, with its name.
    class devoid_data_t : public item_data_t, public common_data_t {
      public:
        devoid_data_t(system_t* system, const data::item_t& item, int32_t number)
            : item_data_t(system, item), common_data_t(number) {}
        void label(std::u16string& out) const override;
        void right_text(std::u16string& out) const override { out.clear(); }
        bool is_enabled() const override { return false; }
        void on_cursor(parts_t& parts) const override;
        int32_t decide(itemlike_menu_t&, menu2::CMenu2Item&, const inputter::state_t&, bool) const override {
            return -1;
        }
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<devoid_data_t>(*this);
        }
    };

    // A held item: what it does is its action code, worked out on first use.
    class have_data_t : public item_data_t, public common_data_t {
      public:
        have_data_t(system_t* system, const data::item_t& item, int32_t index, int32_t number)
            : item_data_t(system, item), common_data_t(number) {
            where.index = index;
        }
        have_data_t(const have_data_t& other)
            : item_data_t(other), common_data_t(other.number), where(other.where) {}
        const holding_t* holding() const override { return &where; }
        void label(std::u16string& out) const override;
        void right_text(std::u16string& out) const override { out.clear(); }
        bool is_enabled() const override { return action_code() != 1; }
        void on_cursor(parts_t& parts) const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<have_data_t>(*this);
        }
        // 1 nothing, 2 appraise, 3 use kind 2, 4 extra, 5 consume, 6 equip, 7 take off, 8-10 act in mode 0-2,
        // 11 transfer.
        int32_t action_code() const;

        holding_t where;
        mutable int32_t code = 0;
    };

    // A skill, deviltry, summon or repos row on a slot: known when the player has it now.
    template <class T> class skill_data_t : public T::data_t, public common_data_t {
      public:
        template <class... A>
        skill_data_t(int32_t number, bool known, A&&... args)
            : T::data_t(std::forward<A>(args)...), common_data_t(number), known(known) {}
        void label(std::u16string& out) const override;
        void right_text(std::u16string& out) const override { out.clear(); }
        bool is_enabled() const override { return known && T::data_t::is_enabled(); }
        void describe(parts_t&, int32_t) const override {}
        void on_cursor(parts_t& parts) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<skill_data_t>(*this);
        }

        bool known;
    };

    class plugin_t : public itemlike_plugin_t {
      public:
        plugin_t(system_t* system, int32_t remembered) : itemlike_plugin_t(system), remembered(remembered) {}
        int32_t visible_rows() override { return -1; }
        float width() override { return -1.0f; }
        void set_position(float& x, float& y) override;
        void caption(std::u16string& out) override { out = camp_text(50); }
        void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;
        int32_t initial_cursor() override;
        bool has_close_row() override { return true; }
        bool is_shortcut_list() override { return true; }
        bool rebuild_on_switch(itemlike_menu_t&) override { return true; }
        bool has_balloon() override { return false; }

        int32_t remembered;
    };
};

// The held-item label's text: the description with its "{hex}" icon tags taken out.
std::u16string strip_icon_tags(const std::u16string& text);

} // namespace quillon::camp
