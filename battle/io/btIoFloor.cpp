// The battle's game-state view over what lies under the player: the floor-object menu's list, picking up
// (and wearing) a floor item, swapping it for a bag entry, using it, and setting off a trap or fixture.
#include "battle/io/btIo.h"

#include "battle/control/btMain.h"
#include "battle/control/btRuns.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/skill_usability.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/MasterTables.h"
#include "scene/input_info.h"

namespace quillon::battle {

namespace {

constexpr int32_t io_floor_protagonist = 10;

data::item_list_t& io_floor_bag() {
    return data::item_section(data::item_list_id_t::items).get();
}

// An object's row keeps it out of the floor-object menu.
bool unlisted(const unit::lower_t& object) {
    return object.row && (object.row[71] & 0x08);
}

} // namespace

camp::floor_objects_t io_t::objects_at_player() {
    camp::floor_objects_t out;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player)
        return out;
    system->lowers.refresh_index();
    system->lowers.objects_at(player->area, [&out](unit::lower_t& object) {
        if (unlisted(object))
            return false;
        if (auto* item = dynamic_cast<unit::litem_t*>(&object)) {
            out.items.push_back(item->item);
        } else if (auto* trap = dynamic_cast<unit::ltrap_t*>(&object)) {
            if (!trap->ext)
                out.rows.push_back(trap->row);
        } else if (const int32_t kind = object.row_kind(); kind == 3 || kind == 5) {
            out.rows.push_back(object.row);
        }
        return false;
    });
    return out;
}

std::shared_ptr<unit::litem_t> io_t::find_floor_item(const data::item_t& item) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player)
        return nullptr;
    std::shared_ptr<unit::litem_t> equal, stackable;
    system->lowers.refresh_index();
    for (const auto& object : system->lowers.collect_in_rect(player->area)) {
        auto floor = std::dynamic_pointer_cast<unit::litem_t>(object);
        if (!floor)
            continue;
        if (!equal && floor->item == item)
            equal = floor;
        if (!stackable && floor->item.stackable_with(item))
            stackable = floor;
    }
    return equal ? equal : stackable;
}

std::shared_ptr<unit::ltrap_t> io_t::find_floor_object(int32_t row_id) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player)
        return nullptr;
    system->lowers.refresh_index();
    for (const auto& object : system->lowers.collect_in_rect(player->area))
        if (auto trap = std::dynamic_pointer_cast<unit::ltrap_t>(object); trap && trap->row_id() == row_id)
            return trap;
    return nullptr;
}

bool io_t::can_add_in_battle(const camp::item_t& floor_item) {
    const std::shared_ptr<unit::litem_t> floor = find_floor_item(floor_item);
    return floor && !floor->item.is_equipped() &&
           io_floor_bag().can_add(floor->item) == data::item_result::ok;
}

bool io_t::can_equip_in_battle(const camp::item_t& floor_item) {
    if (!can_add_in_battle(floor_item))
        return false;
    // Asked of the bag as it would be with the item in it.
    data::item_list_t with = io_floor_bag();
    with.items.push_back(find_floor_item(floor_item)->item);
    return with.can_equip(&with.items.back(), nullptr, io_floor_protagonist) == data::item_result::ok;
}

bool io_t::is_valid_item(const camp::item_t& item) {
    if (item.id == 0)
        return false;
    bool kind_fits = !item.info;
    if (item.info) {
        const info::unitinf_t row(item.info);
        const int32_t kind = row.type();
        kind_fits = row.id() == item.id &&
                    (item.is_unique() ? kind >= 7 && kind <= 9 : kind == 6 || kind == 10 || kind == 11);
    }
    return kind_fits && io_floor_bag().size() != 0 && system->player();
}

bool io_t::trap_under_player(int32_t row_id) {
    return find_floor_object(row_id) != nullptr;
}

io_t::picked_t io_t::pick_up_floor_item(const data::item_t& item, bool quiet, bool equip) {
    picked_t out;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    const std::shared_ptr<unit::litem_t> floor = player ? find_floor_item(item) : nullptr;
    if (!floor || !controller || !system->presentation)
        return out;
    out.cell = floor->position();
    log_context_t log(*system);
    const lower_outcome_t taken = pick_up_item(*controller, *floor, *player, log);
    out.index = taken.item_index;
    if (taken.item_index < 0)
        return out;
    out.result = done;
    // A quiet pick-up leaves the log to its caller.
    if (quiet)
        log.lines.lines.clear();
    log.lines.to_log_commands(*system->presentation, log.serial, taken.node);
    if (equip) {
        data::item_list_t& list = data::item_section(data::item_list_id_t::items).edit();
        if (size_t(out.index) < list.size())
            out.code = list.equip(&list.items[size_t(out.index)], io_floor_protagonist, true,
                                  [player] { return player->has_passive(107); });
    }
    return out;
}

int32_t io_t::pick_up(const camp::item_t& floor_item, bool* flag) {
    const int32_t result = pick_up_floor_item(floor_item, false, false).result;
    if (result != not_started && flag)
        *flag = false;
    return result;
}

int32_t io_t::pick_up_and_equip(const camp::item_t& floor_item, int32_t ignored, int32_t b) {
    (void)ignored, (void)b;
    const int32_t message = equipment_message();
    const picked_t picked = pick_up_floor_item(floor_item, true, true);
    if (picked.result == not_started)
        return not_started;
    if (size_t(picked.index) < io_floor_bag().size())
        log_equipped(io_floor_bag().items[size_t(picked.index)], message);
    return item_epilogue(picked.code, nullptr, floor_item.id);
}

int32_t io_t::swap_with_floor_item(const camp::item_t& floor_item, int32_t ignored, int32_t index) {
    (void)ignored;
    data::item_list_t& list = data::item_section(data::item_list_id_t::items).edit();
    if (index < 0 || size_t(index) >= list.size() || !system->player())
        return not_started;
    const data::item_list_t before = list;
    data::item_t& entry = list.items[size_t(index)];
    if (entry.is_equipped() && list.can_unequip(&entry) == data::item_result::ok) {
        entry.unequip();
        refresh_life_gauge();
    }
    data::item_t given = entry;
    list.erase(&entry, true);
    const picked_t picked = pick_up_floor_item(floor_item, true, false);
    if (picked.result == not_started) {
        // The bag as it was, owners and all.
        data::item_section(data::item_list_id_t::items).edit() = before;
        return not_started;
    }
    identify_picked_up(*system, {picked.index});
    if (given.info)
        system->add_item(info::unitinf_t(given.info), picked.cell, 6, given, nullptr);
    if (system->presentation && size_t(picked.index) < io_floor_bag().size()) {
        const Interface::interface_t& iface = *system->presentation;
        btText::message_t text = btText::expand(130);
        io_floor_bag().items[size_t(picked.index)].count_suffix(text.text);
        given.count_suffix(text.text);
        if (!text.text.empty())
            iface.driver()->join()->push(
                iface.log(logic::action_serial(), basic_string_t<char16_t>(text.text.c_str())));
    }
    return 5;
}

int32_t io_t::use_skill_at(const camp::item_t& floor_item, int32_t input, const camp::item_t* item_a,
                           const camp::item_t* item_b) {
    (void)input;
    const std::shared_ptr<unit::litem_t> floor = find_floor_item(floor_item);
    const std::optional<info::skillinf_t> row = floor ? info::skill_row(floor->item.id) : std::nullopt;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!row || !player || !controller || !logic::can_afford_skill(*player, row->data()))
        return not_started;
    logic::exec_request_t request = logic::exec_request_t::for_held_skill(floor, row->data(), 0);
    inputter::state_t fresh;
    run_item_request(floor_item, request, fresh, item_a, item_b);
    return queued;
}

int32_t io_t::use_skill_on(const camp::item_t& floor_item, int32_t target,
                           const camp::action_context_t& context) {
    const std::shared_ptr<unit::litem_t> floor = find_floor_item(floor_item);
    const std::optional<info::skillinf_t> row = floor ? info::skill_row(floor->item.id) : std::nullopt;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!row || !player || !controller || !logic::can_afford_skill(*player, row->data()))
        return not_started;
    logic::exec_request_t request = logic::exec_request_t::for_held_skill(floor, row->data(), target);
    inputter::state_t fresh;
    controller->run_act_step(*player, uint8_t(player->pc_flag_kept()), context.input ? *context.input : fresh,
                             request);
    return queued;
}

int32_t io_t::spring_trap(int32_t row_id) {
    const std::shared_ptr<unit::ltrap_t> trap = find_floor_object(row_id);
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!trap || !player || !controller || !system->presentation)
        return not_started;
    log_context_t log(*system);
    log.lines.collect(*trap);
    const lower_outcome_t outcome = handle_trap(*controller, *trap, *player, log, false);
    log.lines.to_log_commands(*system->presentation, log.serial, outcome.node);
    return outcome.node || !outcome.box.expired() ? queued : not_started;
}

} // namespace quillon::battle
