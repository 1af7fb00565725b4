#include "battle/system/unit_link.h"

#include "battle/act/act_services.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/logic/range_cells.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterTables.h"

namespace quillon::battle {

std::optional<Interface::battle_unit_look_t> unit_link_t::find_unit(int32_t unit) {
    auto it = battle.units.find(unit);
    if (it == battle.units.end() || !it->second)
        return std::nullopt;
    unit::unit_t& u = *it->second;
    Interface::battle_unit_look_t look;
    look.race = battle.make_unit_actor_init(u)->race;
    look.first_flags = uint8_t(u.type & 0xFF);
    look.second_flags = uint8_t((u.type >> 8) & 0xFF);
    return look;
}

int32_t unit_link_t::player_master_id() {
    const std::shared_ptr<unit::player_unit_t> player = battle.player();
    return player ? player->row_id() : 0;
}

std::vector<stratum::grid_point>
unit_link_t::skill_range_cells(int32_t skill, const stratum::grid_rect& origin, int32_t direction) {
    const std::optional<info::skillinf_t> row = info::skill_row(skill);
    if (!row)
        return {};
    // The skill's own range entry at the origin's size, placed on the floor from the origin's corner.
    unit::range_request_t request;
    request.range_id = row->i32(12);
    logic::rangeinf_t* entry = logic::find_range_entry(request, origin.high.x - origin.low.x);
    if (!entry)
        return {};
    return logic::place_range_cells(logic::rangeinf_t::cells(entry, 0, direction), entry, &battle, nullptr,
                                    origin, false, false);
}

unit::unit_t* unit_link_t::unit_of(const std::shared_ptr<void>& unit) const {
    if (!unit)
        return nullptr;
    for (const auto& [id, u] : battle.units)
        if (u && static_cast<const void*>(u.get()) == unit.get())
            return u.get();
    return nullptr;
}

Interface::unit_stand_t unit_link_t::unit_stand(const std::shared_ptr<void>& unit) {
    const unit::unit_t* u = unit_of(unit);
    if (!u)
        return {};
    return {u->id, u->area, u->dir};
}

void unit_link_t::run_placed(const std::shared_ptr<void>& unit, stratum::grid_point cell, int32_t facing,
                             const std::function<void()>& entry) {
    if (unit::unit_t* u = unit_of(unit))
        act::run_placed_unit(*u, cell, facing, entry);
    else
        entry();
}

driver::node_ptr unit_link_t::enter_unit_actor(const Interface::interface_t& iface,
                                               const driver::node_ptr& node,
                                               const std::shared_ptr<void>& unit) {
    (void)iface;
    unit::unit_t* u = unit_of(unit);
    if (u && node)
        node->push(battle.build_unit_actor(*u, 2));
    return node;
}

void install_unit_link(system_t& battle) {
    Interface::set_battle_link(std::make_shared<unit_link_t>(battle));
}

void remove_unit_link(const system_t& battle) {
    const auto* link = dynamic_cast<const unit_link_t*>(&Interface::battle_link());
    if (link && &link->battle == &battle)
        Interface::set_battle_link(nullptr);
}

} // namespace quillon::battle
