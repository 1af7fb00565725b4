// The top menu of every command facility: the column of commands the facility fills, a help balloon for
// the highlighted command, and the chosen command turned into a child screen, an action (load, save,
// return to the title), closing, or a refusal.
#pragma once

#include "camp/node_t.h"

#include <memory>

namespace quillon::camp {

class command_facilitator_t;

class command_menu_t : public menu_node_t {
  public:
    command_menu_t(const std::shared_ptr<command_menu_t>& self, system_t* system, const path_t& creator_path,
                   command_facilitator_t& facility);
    ~command_menu_t() override;

    void build() override;
    bool is_command_menu() const override { return true; }
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;

    // The facility's commands as rows (43 becomes the close button while a battle runs).
    void fill_commands(widget::menu::menu_t& widget);
    void open_floor_menu(const inputter::state_t& state);
    void load_game(const inputter::state_t& state);
    void save_game(const inputter::state_t& state);
    void ask_return_title(const inputter::state_t& state);
    void on_return_title_answer(bool yes);
    // Closes every camp screen and asks the scripts to return to the title (or posts the restart command).
    void return_title();

    command_facilitator_t* facility;
    std::shared_ptr<void> balloon_token;
};

// Opens the facility's command menu (nothing when the facility is no command facility).
void open_command_menu(system_t& system);
// The screen opened by command 34 and 35 (the belongings); the answer tells whether it opened.
bool open_belongings(menu_node_t& parent, int32_t caption_id, const inputter::state_t& state);

} // namespace quillon::camp
