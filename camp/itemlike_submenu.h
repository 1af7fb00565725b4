// The small menus a screen opens for a chosen row (use, equip, sell ...): the sub-menu keeps its own copy of
// the row; the command form carries out a text-id command, saves after a success and shows the command's
// failure text when the answer is no node command.
#pragma once

#include "camp/itemlike_menu.h"

#include <memory>

namespace quillon::camp {

class itemlike_submenu_t : public menu_node_t {
  public:
    itemlike_submenu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& creator_path,
                       const itemlike_data_t& chosen);
    ~itemlike_submenu_t() override;

    std::unique_ptr<itemlike_data_t> row;
};

// The mix-in of menus whose rows are text-id commands.
template <class Id> class has_command_t {
  public:
    virtual ~has_command_t() = default;
};

class itemlike_submenu_ex : public itemlike_submenu_t, public has_command_t<int32_t> {
  public:
    using itemlike_submenu_t::itemlike_submenu_t;

    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;
    // Carries out the command: a node command, or another value for failure.
    virtual int32_t make_command(int32_t text_id, const inputter::state_t& state, bool flag) = 0;
    virtual void on_command_cursor(int32_t text_id, parts_t& parts) { (void)text_id, (void)parts; }
};

// The failure notice of a text-id command: element 3 of its btText entry (empty without one).
void show_command_failure(int32_t text_id);

} // namespace quillon::camp
