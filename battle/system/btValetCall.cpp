// A valet called onto the floor next to the player: made, registered and shown with its panel.
#include "battle/interface/hud/cockpit_t.h"
#include "battle/logic/members.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "scene/driver.h"

#include <cfloat>

namespace quillon::battle {

system_t::made_unit_t system_t::call_valet(int32_t row_id, const valet_request_t& request) {
    logic::valet_call_check_t check = logic::valet_call_check(*this, row_id);
    if (!check.row)
        return {};
    unit::player_unit_t& owner = *check.player;
    const info::unitinf_t& row = *check.row;
    const stratum::grid_point home = owner.area.low;

    stratum::grid_point cell = request.cell;
    if (cell.x == stratum::unset_coord) {
        int32_t direction = -1;
        if (request.keep_facing)
            direction = owner.dir;
        else if (owner.dir >= 0 && owner.dir <= 7)
            direction = (owner.dir + 2) % 8;
        const stratum::grid_point origin = request.origin ? *request.origin : home;
        const std::optional<stratum::grid_point> found =
            logic::valet_call_cell(*this, row, origin, direction, home);
        if (!found)
            return {};
        cell = *found;
    }

    unit::unit_init_t init = unit::make_unit_init(this, *shared_counter, row.data(), cell, owner.dir,
                                                  {seeds.x, seeds.y, seeds.z, seeds.w}, 0x02);
    unit::valet_saved_t saved;
    saved.valet_key = request.carried;
    std::shared_ptr<unit::valet_unit_t> valet = make_valet_unit(init, saved);
    if (!valet)
        return {};
    valet->flag_byte = request.flag_byte;
    if (!request.keep_life)
        valet->set_life(DBL_MAX);
    valet->invalidate_caches();

    register_and_renumber(valet);
    insert_unit(valet);
    valet->watch_presence();
    driver::node_ptr command = show_unit_actor(*valet);

    if (request.cockpit) {
        // The panel joins the cockpit once the cockpit's own commands are through.
        Interface::cockpit_t* cockpit = presentation->implement->cockpit_raw;
        const int32_t id = valet->id;
        const int32_t level = valet->level();
        const double life = valet->life();
        const double maximum = valet->max_life();
        command->push(presentation->wait_watch(request.cockpit))
            ->push(presentation->callback([cockpit, id, level, life, maximum] {
                if (cockpit)
                    cockpit->add_valet_panel(id, level, false, life, maximum);
            }));
    }
    if (request.hold)
        command->push(presentation->hide(valet->id, request.hold, true, true, 0, 0.0));
    return {valet, command};
}

} // namespace quillon::battle
