#include "camp/itemlike_submenu.h"

#include "camp/battle_seams.h"
#include "qlib/any.h"

#include <cstdlib>

namespace quillon::camp {

itemlike_submenu_t::itemlike_submenu_t(const std::shared_ptr<node_t>& self, system_t* system,
                                       const path_t& creator_path, const itemlike_data_t& chosen)
    : menu_node_t(self, system, creator_path), row(chosen.clone()) {}

itemlike_submenu_t::~itemlike_submenu_t() {
    row.reset();
}

void show_command_failure(int32_t text_id) {
    battle_seams().notice(camp_text_at(std::abs(text_id), 3), nullptr);
}

void itemlike_submenu_ex::on_decide(menu2::CMenu2Item*, const any::CAny& value,
                                    const inputter::state_t& state, bool alternate) {
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    int32_t id = 0;
    if (!int_of(&value, id))
        id = 0;
    const int32_t r = make_command(id, state, alternate);
    if (r >= 0)
        battle_seams().auto_save(true, false, false);
    if (execute(r, state))
        return;
    show_command_failure(id);
}

void itemlike_submenu_ex::on_cursor(const any::CAny* value, parts_t& parts) {
    int32_t id = 0;
    if (!int_of(value, id))
        id = 0;
    on_command_cursor(id, parts);
}

} // namespace quillon::camp
