// The battle's game-state view over throws: which skill row throws an item and in which manner, whether a
// throw from the bag spares the party and reaches a target, and the throw itself from the bag or the floor.
#include "battle/io/btIo.h"

#include "battle/control/btMain.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/target_resolution.h"
#include "battle/stratum/grid_distance.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "qlib/HookRegistry.h"
#include "scene/input_info.h"

#include <utility>

namespace quillon::battle {

namespace {

throw_test_t& throw_test() {
    static throw_test_t test;
    return test;
}

data::item_list_t& io_throw_bag() {
    return data::item_section(data::item_list_id_t::items).get();
}

const data::item_t* io_throw_bag_entry(int32_t index) {
    const data::item_list_t& list = io_throw_bag();
    return index >= 0 && size_t(index) < list.size() ? &list.items[size_t(index)] : nullptr;
}

const uint8_t* skill_row_data(int32_t id) {
    const std::optional<info::skillinf_t> row = info::skill_row(id);
    return row ? row->data() : nullptr;
}

// A unit item: its row says it can be thrown.
bool is_unit_item(const uint8_t* row) {
    return row && (row[68] & 0x80);
}

// The throw flag of an item row.
bool throw_flag(const uint8_t* row) {
    return row && (row[71] & 0x04);
}

} // namespace

void set_throw_test_for_testing(throw_test_t test) {
    throw_test() = std::move(test);
}
QUILLON_HOOK("battle", "set_throw_test_for_testing", throw_test(), throw_test() = nullptr);

bool unit_can_throw(const unit::unit_t& unit) {
    return throw_test() ? throw_test()(unit) : unit.action_block_reason() == 0;
}

const uint8_t* io_t::throw_row(int32_t manner) {
    switch (manner) {
    case -1:
        return skill_row_data(0x1000002B);
    case 0:
        return skill_row_data(0x10000020);
    case 1:
        return skill_row_data(0x10000029);
    case 2:
        return skill_row_data(0x1000002A);
    default:
        return nullptr;
    }
}

const uint8_t* io_t::unit_item_throw_row(int32_t item_id) {
    int32_t k = 0x10000030;
    if (const std::optional<info::unitinf_t> row = info::unit_row(item_id)) {
        switch (row->type()) {
        case 6:
            k = 0x10000034;
            break;
        case 7:
            k = 0x10000031;
            break;
        case 8:
            k = 0x10000032;
            break;
        case 9:
            k = 0x10000033;
            break;
        case 10: {
            const uint32_t group = uint32_t(row->i32(8));
            if (group == 0x21000062u) {
                k = 0x10000035;
            } else if (group == 0x21000063u) {
                k = (item_id & 0xFFBF) | 0x10000040;
            } else if (group == 0x21000060u || group == 0x21000061u) {
                if (const uint8_t* own = skill_row_data(item_id))
                    return own;
            }
            break;
        }
        default:
            break;
        }
    }
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (player && player->has_passive(128))
        if (const uint8_t* strong = skill_row_data(k + 0x30))
            return strong;
    if (const uint8_t* row = skill_row_data(k))
        return row;
    return skill_row_data(0x10000030);
}

bool in_player_sight(unit::player_unit_t& player, const unit::unit_t& unit) {
    const unit::speed_t reach = player.speed();
    return logic::in_unit_reach(player, unit, stratum::cell_link_at(player.area.low),
                                logic::margin_request_t{reach.value, reach.flag});
}

bool io_t::can_throw_item(int32_t index, int32_t manner) {
    const data::item_t* entry = io_throw_bag_entry(index);
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    const uint8_t* t = entry ? unit_item_throw_row(entry->id) : nullptr;
    if (!throw_row(manner) || !player || !entry || io_throw_bag().can_erase(entry) != 0 || !t)
        return false;
    const bool f = (t[85] & 0x04) != 0, g = throw_flag(entry->info);
    if (f && !g)
        return true;
    const logic::resolved_targets_t targets = logic::resolve_command_targets(t, *player, player->dir);
    if (targets.areas.empty())
        return true;
    std::vector<const logic::target_area_t*> looked;
    if (manner == 0) {
        const logic::target_area_t* nearest = nullptr;
        int32_t best = 0;
        for (const logic::target_area_t& area : targets.areas) {
            const int32_t d = stratum::rect_distance(player->area, area.aim);
            if (!nearest || d < best)
                nearest = &area, best = d;
        }
        looked.push_back(nearest);
    } else {
        for (const logic::target_area_t& area : targets.areas)
            looked.push_back(&area);
    }
    const bool sight = player->has_passive(29);
    for (const logic::target_area_t* area : looked)
        for (const std::shared_ptr<unit::unit_t>& u : area->units)
            if (u && u->ally_flags() != 0 && (!sight || in_player_sight(*player, *u)))
                return false;
    return true;
}

bool io_t::can_use_item_on(int32_t index, int32_t manner) {
    const data::item_t* entry = io_throw_bag_entry(index);
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    const uint8_t* t = entry ? unit_item_throw_row(entry->id) : nullptr;
    if (!throw_row(manner) || !player || !entry || io_throw_bag().can_erase(entry) != 0 || !t)
        return false;
    const logic::resolved_targets_t targets = logic::resolve_command_targets(t, *player, player->dir);
    if (targets.areas.empty())
        return false;
    const bool f = (t[85] & 0x04) != 0, g = throw_flag(entry->info);
    const bool sight = player->has_passive(29);
    for (const logic::target_area_t& area : targets.areas)
        for (const std::shared_ptr<unit::unit_t>& u : area.units) {
            if (!u)
                continue;
            if ((!f || g) && u->enemy_flags() != 0 && in_player_sight(*player, *u))
                return true;
            if (f && !g && u->ally_flags() != 0 && (!sight || in_player_sight(*player, *u)))
                return true;
        }
    return false;
}

bool io_t::item_usable_at(int32_t index, bool strict) {
    const data::item_t* entry = io_throw_bag_entry(index);
    if (!entry || entry->is_locked() || !is_unit_item(entry->info))
        return false;
    if (strict && !throw_flag(entry->info))
        return false;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    return player && unit_can_throw(*player);
}

bool io_t::item_effect_check(const camp::item_t& item) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    return is_unit_item(item.info) && player && unit_can_throw(*player);
}

namespace {

// The floor item's actor hidden at once: only the throw shows it.
void hide_at_once(system_t& battle, const std::shared_ptr<unit::litem_t>& item) {
    if (!battle.presentation || !battle.presentation->implement)
        return;
    const Interface::interface_t& iface = *battle.presentation;
    iface.driver()->push(iface.hide(item->id, item, true, true, 0, 0.0));
}

} // namespace

std::optional<logic::weapon_use_t> io_t::prepare_item_use(int32_t index, int32_t manner) {
    const uint8_t* manner_row = throw_row(manner);
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    data::item_list_t& list = data::item_section(data::item_list_id_t::items).edit();
    if (!manner_row || !player || index < 0 || size_t(index) >= list.size())
        return std::nullopt;
    data::item_t& entry = list.items[size_t(index)];
    const uint8_t* t = unit_item_throw_row(entry.id);
    if (list.can_erase(&entry) != 0 || !is_unit_item(entry.info) || !t)
        return std::nullopt;
    if (entry.is_equipped() && list.can_unequip(&entry) == data::item_result::ok) {
        entry.unequip();
        refresh_life_gauge();
    }
    data::item_t piece = entry;
    if (!piece.is_unique())
        piece.stack() = 1;
    const system_t::made_lower_t made =
        system->add_item(info::unitinf_t(piece.info), player->area.low, 6, piece, nullptr);
    if (!made.object)
        return std::nullopt;
    list.erase(&entry, false);
    hide_at_once(*system, made.object);
    return logic::weapon_use_t{made.object, player.get(), manner_row, t};
}

int32_t io_t::use_item_on(int32_t index, const camp::action_context_t& context, int32_t manner) {
    if (!controller)
        return not_started;
    const std::optional<logic::weapon_use_t> use = prepare_item_use(index, manner);
    if (!use)
        return not_started;
    logic::exec_request_t request =
        logic::exec_request_t::for_item(use->holder, use->record, use->item_record, nullptr);
    inputter::state_t fresh;
    controller->run_request(context.input ? *context.input : fresh, request);
    return queued;
}

int32_t io_t::use_floor_item(int32_t item_id, int32_t ignored, const camp::action_context_t& context,
                             int32_t manner) {
    (void)ignored;
    const uint8_t* manner_row = throw_row(manner);
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!manner_row || !player || !controller)
        return not_started;
    system->lowers.refresh_index();
    for (const std::shared_ptr<unit::lower_t>& object : system->lowers.collect_in_rect(player->area)) {
        std::shared_ptr<unit::litem_t> item = std::dynamic_pointer_cast<unit::litem_t>(object);
        if (!item || item->item.id != item_id || !is_unit_item(item->item.info))
            continue;
        const uint8_t* t = unit_item_throw_row(item_id);
        if (!t)
            continue;
        if (!item->item.is_unique() && item->item.count() >= 2) {
            // One piece of the stack is split off where the stack lies and thrown.
            data::item_t piece = item->item;
            piece.stack() = 1;
            const system_t::made_lower_t made =
                system->add_item(info::unitinf_t(piece.info), item->position(), 1, piece, nullptr);
            if (!made.object)
                continue;
            --item->item.stack();
            hide_at_once(*system, made.object);
            item = made.object;
        }
        logic::exec_request_t request = logic::exec_request_t::for_item(item, manner_row, t, nullptr);
        inputter::state_t fresh;
        controller->run_request(context.input ? *context.input : fresh, request);
        return queued;
    }
    return not_started;
}

} // namespace quillon::battle
