// The skill lists of the camp: the player's skills, the deviltry, the repos skills that move valets, and the
// summon screen that lists the valets a summoning skill can call. Each is an item-like list with a plug-in
// and a row type; the rows also serve the shortcut list.
#pragma once

#include "camp/itemlike_menu.h"
#include "data/GameStateInterface.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon::camp {

// The ids the lists treat specially.
constexpr int32_t normal_attack_id = 0x10000001;
constexpr int32_t summon_skill_id = 0x1000002C;
constexpr int32_t sweets_skill_id = 0x10050008;

// The btSkill row of an id (null without one).
skill_row_t skill_row_of(int32_t id);
// Whether a btSkill row is a normal attack (byte 84, bit 7) or a repos skill (byte 82, bit 0x20).
bool is_normal_attack(skill_row_t row);
bool is_repos_skill(skill_row_t row);
// The game-state view's action context for a decide state.
action_context_t context_of(const inputter::state_t& state);

struct skill_menu_t {
    class data_t : public itemlike_data_t {
      public:
        data_t(system_t* system, int32_t skill_id);
        void key(std::pair<int32_t, int32_t>& out) const override;
        void label(std::u16string& out) const override;
        void right_text(std::u16string& out) const override;
        bool is_enabled() const override;
        bool is_known_equipment() const override { return true; }
        void describe(parts_t&, int32_t) const override {}
        void on_cursor(parts_t& parts) const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }

        int32_t skill_id;
        skill_row_t row;
        bool free = false;
        bool summon = false;
    };

    class plugin_t : public itemlike_plugin_t {
      public:
        using itemlike_plugin_t::itemlike_plugin_t;
        int32_t visible_rows() override;
        float width() override { return -1.0f; }
        void caption(std::u16string& out) override { out = camp_text(37); }
        void caption_right(std::u16string& out) override { out = camp_text(128); }
        void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;
        int32_t initial_cursor() override;
        bool has_close_row() override { return true; }
        bool rebuild_on_switch(itemlike_menu_t&) override { return true; }
        bool is_skill_list() override { return true; }
        // The current player's skills, asked once per player unit.
        const std::vector<int32_t>& skills_of_player();

        int32_t remembered = -1;
        std::map<int32_t, std::vector<int32_t>> cache;
    };

    // Whether the difficulty makes every skill free.
    static bool skills_free();
};

struct devil_menu_t {
    class data_t : public itemlike_data_t {
      public:
        data_t(system_t* system, int32_t skill_id, bool usable);
        void key(std::pair<int32_t, int32_t>& out) const override { out = {skill_id, 0}; }
        void label(std::u16string& out) const override;
        void right_text(std::u16string& out) const override;
        bool is_enabled() const override;
        bool is_known_equipment() const override { return true; }
        void describe(parts_t&, int32_t) const override {}
        void on_cursor(parts_t& parts) const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }

        int32_t skill_id;
        skill_row_t row;
        bool usable;
    };

    class plugin_t : public itemlike_plugin_t {
      public:
        using itemlike_plugin_t::itemlike_plugin_t;
        int32_t visible_rows() override { return -1; }
        float width() override { return -1.0f; }
        void caption(std::u16string& out) override { out = camp_text(38); }
        void caption_right(std::u16string& out) override { out = camp_text(128); }
        void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;
        int32_t initial_cursor() override;
        bool has_close_row() override { return true; }
        bool rebuild_on_switch(itemlike_menu_t&) override { return true; }
        bool is_skill_list() override { return true; }

        int32_t remembered = -1;
    };
};

struct repos_menu_t {
    class data_t : public itemlike_data_t {
      public:
        data_t(system_t* system, int32_t skill_id);
        void key(std::pair<int32_t, int32_t>& out) const override { out = {skill_id, 0}; }
        void label(std::u16string& out) const override;
        void right_text(std::u16string& out) const override { out.clear(); }
        bool is_enabled() const override;
        bool is_known_equipment() const override { return true; }
        void describe(parts_t&, int32_t) const override {}
        void on_cursor(parts_t& parts) const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }

        int32_t skill_id;
        skill_row_t row;
    };

    class plugin_t : public itemlike_plugin_t {
      public:
        using itemlike_plugin_t::itemlike_plugin_t;
        int32_t visible_rows() override { return -1; }
        float width() override { return -1.0f; }
        void caption(std::u16string& out) override { out = camp_text(60); }
        void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;
        int32_t initial_cursor() override;
        bool has_close_row() override { return true; }
        bool is_skill_list() override { return true; }

        int32_t remembered = -1;
    };

    // Whether any valet is active ("avalet" not empty).
    static bool valets_active();
};

struct summon2_menu_t {
    class data_t : public itemlike_data_t {
      public:
        data_t(system_t* system, int32_t unit, skill_row_t row)
            : itemlike_data_t(system), unit(unit), row(row) {}
        void key(std::pair<int32_t, int32_t>& out) const override;
        void label(std::u16string& out) const override;
        void right_text(std::u16string& out) const override;
        bool is_enabled() const override;
        uint32_t text_colour(bool enabled) const override;
        void describe(parts_t&, int32_t) const override {}
        void on_cursor(parts_t& parts) const override;
        int32_t decide(itemlike_menu_t& list, menu2::CMenu2Item& item, const inputter::state_t& state,
                       bool alternate) const override;
        std::unique_ptr<itemlike_data_t> clone() const override { return std::make_unique<data_t>(*this); }

        int32_t unit;
        skill_row_t row;
    };

    class plugin_t : public itemlike_plugin_t {
      public:
        plugin_t(system_t* system, int32_t skill_id, skill_row_t row);
        ~plugin_t() override;
        float child_x(float x, float, float) override { return x + 68.0f; }
        void on_setup(itemlike_menu_t& list, widget::menu::menu_t& widget,
                      position_restorer_t::store_t& store) override;
        void caption(std::u16string& out) override;
        void caption_right(std::u16string& out) override { out = camp_text(129); }
        void add_rows(widget::menu::menu_t& widget, itemlike_menu_t& list) override;
        bool has_close_row() override { return true; }
        bool rebuild_on_switch(itemlike_menu_t&) override { return true; }

        int32_t skill_id;
        skill_row_t row;
        // The battle's radar switch, held while the screen lives.
        std::shared_ptr<const void> radar_token;
    };
};

// Holds the long cancel of a list widget in its held state (a long press never closes the list).
void hold_long_cancel(widget::menu::menu_t& widget);

} // namespace quillon::camp
