// The battle's makers of floor objects: a trap or fixture, or an item lying on a cell, made with its actor
// and taken into the floor-object index.
#include "battle/act/state_commands.h"
#include "battle/logic/btFloorObjects.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "data/Items.h"
#include "scene/driver.h"

namespace quillon::battle {

namespace {

bool floor_object_makers_is_trap_kind(int32_t kind) {
    return kind == 3 || kind == 4 || kind == 5 || kind == 12;
}

// A new floor object's record: the battle's next object id, the row and the cell.
unit::lower_init_t floor_object_makers_init(battle_state_t& state, const info::unitinf_t& row,
                                            stratum::grid_point cell) {
    unit::lower_init_t init;
    init.state = &state;
    init.id = unit::next_object_id(*state.shared_counter);
    init.row = row.data();
    init.x = cell.x;
    init.z = cell.y;
    return init;
}

// While the token lives the new object's actor stays hidden, from the frame it appears; it fades in once
// the token goes.
void floor_object_makers_hold(const Interface::interface_t& presentation, const driver::node_ptr& command,
                              int32_t id, const std::shared_ptr<const void>& hold) {
    if (hold && command)
        command->push(act::cmd::hide(presentation, id, hold, true, false, -1, 0.0));
}

} // namespace

std::shared_ptr<unit::lower_t> system_t::add_lower(const info::unitinf_t& row, stratum::grid_point cell,
                                                   int32_t parameter, int32_t reveal,
                                                   const std::shared_ptr<const void>& hold, bool side) {
    const int32_t kind = row.type();
    if (kind >= 6 && kind <= 11)
        return nullptr;
    std::shared_ptr<unit::lower_t> object;
    if (floor_object_makers_is_trap_kind(kind)) {
        unit::ltrap_init_t init;
        static_cast<unit::lower_init_t&>(init) = floor_object_makers_init(*this, row, cell);
        init.no = parameter != 0 ? parameter : row.use_kind();
        init.ext = (row.flags71() & 0x01) != 0;
        init.rem = row.i32(20) == 5 ? row.i32(40) : 0x7FFFFFFF;
        object = make_ltrap(init);
    } else {
        object = make_lower(floor_object_makers_init(*this, row, cell));
    }
    if (!object)
        return nullptr;
    lowers.add_object(object);
    if (reveal != 0)
        if (auto* trap = dynamic_cast<unit::ltrap_t*>(object.get()))
            trap->ext = (row.flags71() & 0x01) ? reveal < 0 : false;
    if (row.id() == 1015 || row.id() == 1016)
        blocking_cells[1].reset();
    floor_object_makers_hold(*presentation, show_lower_actor(*object, side), object->id, hold);
    return object;
}

system_t::made_lower_t system_t::add_item(const info::unitinf_t& row, stratum::grid_point cell,
                                          int32_t origin, data::item_t item,
                                          const std::shared_ptr<const void>& hold) {
    logic::identify_found_item(item, origin);
    std::shared_ptr<unit::litem_t> object = make_litem(floor_object_makers_init(*this, row, cell), item);
    if (!object)
        return {};
    lowers.add_object(object);
    driver::node_ptr command = show_item_actor(*object, hold != nullptr);
    floor_object_makers_hold(*presentation, command, object->id, hold);
    return {object, command};
}

} // namespace quillon::battle
