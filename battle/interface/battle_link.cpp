#include "battle/interface/battle_link.h"

#include "battle/stratum/floor_t.h"
#include "battle/stratum/radar.h"
#include "qlib/HookRegistry.h"

namespace quillon::Interface {

namespace {

std::shared_ptr<battle_link_t>& installed() {
    static std::shared_ptr<battle_link_t> link;
    return link;
}

} // namespace

stratum::grid_point battle_link_t::radar_floor_size() {
    const stratum::floor_t* floor = stratum::held_floor();
    return floor ? stratum::grid_point{floor->width, floor->height} : stratum::grid_point{0, 0};
}

void battle_link_t::radar_draw(float zoom, bool centred) {
    battle::radar_draw(zoom, centred);
}

void battle_link_t::reveal_radar(bool reveal) {
    if (reveal)
        battle::radar_reveal_all();
    else
        battle::radar_conceal_all();
}

void battle_link_t::touch_radar(const std::vector<int32_t>& cells) {
    battle::radar_visit_cells(cells);
}

void battle_link_t::radar_refresh() {
    battle::radar_refresh();
}

battle_link_t& battle_link() {
    static battle_link_t defaults;
    const std::shared_ptr<battle_link_t>& link = installed();
    return link ? *link : defaults;
}

void set_battle_link(std::shared_ptr<battle_link_t> link) {
    installed() = std::move(link);
}
QUILLON_LIFETIME_HOOK("battle", "set_battle_link", "each battle", installed(), installed() = nullptr);

} // namespace quillon::Interface
