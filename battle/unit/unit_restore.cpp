#include "battle/unit/unit_restore.h"

#include "battle/unit/controllers.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/saved_values.h"
#include "qlib/qdlDeserialize.h"

namespace quillon::battle::unit {

namespace {

using data::tagged_value_t;

} // namespace

stratum::grid_point read_position(const tagged_value_t& saved) {
    return {saved_int_or(saved.member("x"), 0), saved_int_or(saved.member("z"), 0)};
}

unit_init_t load_unit_init(battle_state_t* state, int32_t& id_counter, const uint8_t* row,
                           const tagged_value_t& saved, uint32_t type) {
    unit_init_t init;
    init.state = state;
    init.id = next_object_id(id_counter);
    init.row = row;
    init.position = read_position(saved);
    init.dir = saved_int_or(saved.member("dir"), 4);
    const tagged_value_t seeds = saved.member("seeds");
    if (seeds.is_array() && seeds.size() == 2 && saved_is_integer(seeds.at(0)) &&
        saved_is_integer(seeds.at(1))) {
        init.seeds[0] = uint32_t(seeds.at(0).as_uint64());
        init.seeds[1] = uint32_t(seeds.at(1).as_uint64());
    } else {
        init.seeds[0] = 0;
        init.seeds[1] = 0x0139408Du;
    }
    init.type = type;
    logic::controllers_t controllers = logic::read_controllers(saved);
    init.ai = std::move(controllers.ai);
    init.pc = std::move(controllers.pc);
    const tagged_value_t general = saved.member("general");
    if (general.is_array())
        init.general = saved_int_or(general.at(0), 0);
    const tagged_value_t hug = saved.member("hug2");
    if (hug.is_array()) {
        auto record = std::make_shared<hug_t>();
        record->holder_id = saved_int_or(hug.at(0), 0);
        record->held_id = saved_int_or(hug.at(1), 0);
        record->dir = saved_int_or(hug.at(2), -1);
        record->pos_now = {saved_int_or(hug.at(3), -1), saved_int_or(hug.at(4), -1)};
        record->pos_start = {saved_int_or(hug.at(5), -2), saved_int_or(hug.at(6), -2)};
        record->holder_start = {saved_int_or(hug.at(7), -1), saved_int_or(hug.at(8), -1)};
        init.hug = std::move(record);
    }
    return init;
}

std::shared_ptr<unit_t> restore_unit(const restore_context_t& context, const tagged_value_t& saved,
                                     const uint8_t* row) {
    if (!context.id_counter)
        return nullptr;
    const tagged_value_t type_value = saved.member("type");
    const uint32_t type = saved_is_integer(type_value) ? uint32_t(type_value.as_uint64()) : 0;
    unit_init_t init = load_unit_init(context.state, *context.id_counter, row, saved, type);
    std::shared_ptr<unit_t> unit;
    if (type & 0x01) {
        if (context.make_player)
            unit = context.make_player(init);
    } else if (type & 0xFF) {
        valet_saved_t valet;
        const tagged_value_t v = saved.member("valet");
        if (v.is_array()) {
            valet.order_key = saved_is_integer(v.at(0)) ? uint32_t(v.at(0).as_uint64()) : 0xFFFFFFFEu;
            if (!v.at(1).empty() && v.at(1).tag()) {
                const unsigned k = data::tag_code(*v.at(1).tag());
                valet.panel_flag =
                    k == data::tag_true || (saved_is_integer(v.at(1)) && v.at(1).as_int64() != 0);
            }
            valet.valet_key = saved_int_or(v.at(2), 0);
        }
        if (context.make_valet)
            unit = context.make_valet(init, valet);
    } else {
        std::vector<uint8_t> state;
        const tagged_value_t npc = saved.member("npc");
        if (!npc.empty() && npc.tag() && data::tag_code(*npc.tag()) == data::tag_binary) {
            const data::byte_range_t bytes = npc.get_binary();
            if (bytes.first && bytes.second > bytes.first)
                state.assign(bytes.first, bytes.second);
        }
        if (context.make_enemy)
            unit = context.make_enemy(init, state);
    }
    return unit;
}

void relink_all(const std::vector<std::shared_ptr<unit_t>>& units, const id_map_t& ids) {
    for (const std::shared_ptr<unit_t>& unit : units)
        if (unit)
            unit->relink(ids);
}

} // namespace quillon::battle::unit
