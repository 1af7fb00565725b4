// The floor-object menu: what the player can do with the thing under the player's feet in a battle, an item
// lying there (use, equip, the throws, pick up, swap) or another floor object (use it), with a header naming
// it and the help of the highlighted command.
#pragma once

#include "camp/node_t.h"
#include "data/GameStateInterface.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::camp {

class lower_menu_t : public menu_node_t {
  public:
    // Only the first item and the first other object are used.
    lower_menu_t(const std::shared_ptr<lower_menu_t>& self, system_t* system, const path_t& creator_path,
                 const floor_objects_t& floor);
    ~lower_menu_t() override;

    void build() override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;
    void on_switch_player(int32_t unit) override;

    // The commands offered now: (text id, enabled) in list order, the back row last.
    std::vector<std::pair<int32_t, bool>> commands();
    void fill_commands(widget::menu::menu_t& widget);
    // Carries out an enabled command; the answer as a node command (-1 refused).
    int32_t carry_out(int32_t id, const inputter::state_t& state, bool& sound, bool& returned);

    std::shared_ptr<data::item_t> floor_item;
    const uint8_t* floor_object = nullptr;
    std::shared_ptr<void> backdrop;
    std::shared_ptr<void> item_balloon;
    float place_x = float(unset_value);
    float place_y = float(unset_value);
    uint8_t refill = 1;
};

} // namespace quillon::camp
