// The battle's game-state view over equipment: wearing and taking off a bag entry with their log lines and
// the equipment's message, the protagonist's resistance to a curse, and the epilogue of an item worn or used
// in place, which ends the player's turn where it stands.
#include "battle/io/btIo.h"

#include "battle/control/btCallbacks.h"
#include "battle/control/btMain.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/move_scope.h"
#include "battle/logic/turn_hooks.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "data/UnitStats.h"
#include "scene/input_info.h"

namespace quillon::battle {

namespace {

constexpr int32_t io_equip_protagonist = 10;
// A worn item that locks: its curse shows for this long before the turn ends.
constexpr double curse_seconds = 0.75;
constexpr int32_t curse_singly = 34;
constexpr int32_t curse_motion = 11;

data::item_list_t& io_equip_bag() {
    return data::item_section(data::item_list_id_t::items).get();
}

// "<unit>" as the log lines name the protagonist while another unit is the player.
void put_protagonist(btText::message_t& text) {
    text.put_tag(0, btText::name(io_equip_protagonist), u"[80ffff]");
}

// The line that logs an item worn (or taken off): names the protagonist while another unit is the player.
std::u16string equip_line(const data::item_t& item, bool worn) {
    const bool other = data::ivalue_at(0) != io_equip_protagonist;
    btText::message_t text = btText::expand(worn ? (other ? 290 : 121) : (other ? 291 : 122));
    if (other)
        put_protagonist(text);
    item.count_suffix(text.text);
    return text.text;
}

void io_equip_push_log(system_t& system, const std::u16string& line) {
    if (!system.presentation || line.empty())
        return;
    const Interface::interface_t& iface = *system.presentation;
    iface.driver()->join()->push(iface.log(logic::action_serial(), basic_string_t<char16_t>(line.c_str())));
}

} // namespace

int32_t io_t::equipment_message() {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player)
        return 0;
    const std::array<int32_t, 3> worn = data::equipped_ids(io_equip_bag(), player->row_id());
    for (int32_t kind : {58, 59}) {
        if (!player->has_passive(kind))
            continue;
        for (const auto& [passive, count] : player->collect_passives(kind)) {
            (void)count;
            const info::passiveinf_t row = passive.view();
            const int32_t id = int32_t(row.add_value());
            const std::array<int32_t, 3> wanted{row.target(), row.i32(20), row.i32(24)};
            if (id != 0 && (wanted == std::array<int32_t, 3>{0, 0, 0} || data::match_triple(worn, wanted)))
                return id;
        }
    }
    return 0;
}

void io_t::log_equipped(const data::item_t& item, int32_t message_before) {
    io_equip_push_log(*system, equip_line(item, true));
    const int32_t message = equipment_message();
    if (message != 0 && message != message_before)
        io_equip_push_log(*system, btText::expand(message).text);
}

int32_t io_t::equip_item(const int32_t& index, int32_t input) {
    (void)input;
    data::item_list_t& list = data::item_section(data::item_list_id_t::items).edit();
    if (index < 0 || size_t(index) >= list.size())
        return not_in_list;
    const int32_t message = equipment_message();
    const int32_t at = index;
    const int32_t code = list.equip(&list.items[size_t(index)], io_equip_protagonist, true,
                                    [this, at] { return resists_equip_lock(at); });
    log_equipped(list.items[size_t(index)], message);
    return item_epilogue(code, nullptr, list.items[size_t(index)].id);
}

int32_t io_t::unequip_item(const int32_t& index) {
    data::item_list_t& list = data::item_section(data::item_list_id_t::items).edit();
    if (index < 0 || size_t(index) >= list.size())
        return not_in_list;
    data::item_t& entry = list.items[size_t(index)];
    if (entry.is_equipped())
        entry.unequip();
    refresh_life_gauge();
    io_equip_push_log(*system, equip_line(entry, false));
    return done;
}

bool io_t::resists_equip_lock(const int32_t& index) {
    (void)index;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (player && player->row_id() == io_equip_protagonist)
        return player->has_passive(107);
    const data::passive_map_ptr passives = data::unit_passives(io_equip_protagonist);
    return passives && data::contains(*passives, 107);
}

void io_t::refresh_life_gauge() {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player || !system->presentation)
        return;
    // The markers first: what the player sees may have changed with what it wears.
    logic::update_marker_orders(*player);
    const Interface::interface_t& iface = *system->presentation;
    iface.driver()->join()->push(iface.set_pc_hp(player->life(), player->max_life(), false));
}

int32_t io_t::item_epilogue(int32_t code, const inputter::state_t* input, int32_t item_id) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player)
        return queued;
    logic::update_marker_orders(*player);
    const Interface::interface_t* iface = system->presentation.get();
    if (code > 0 && iface)
        iface->driver()->join()->push(iface->set_pc_hp(player->life(), player->max_life(), true));
    // An item that lets its wearer see through items: the bag, the item's own id and the floor items of that
    // id (their footers shown again) become known.
    data::passive_map_t own;
    if (item_id != 0)
        data::add_passives_of_source(own, item_id, 1);
    if (data::contains(own, 143)) {
        refresh_player();
        logic::mark_item_known(item_id);
        data::remember_identified(item_id);
        if (iface)
            logic::identify_items(*system, item_id_in_set({item_id}),
                                  floor_item_footer(iface->driver(), *iface));
    }
    bool cursed_motion = false;
    if (code == 2 && iface) {
        // The curse shows while the token lives: its line, its effect and, on the protagonist, its motion.
        auto token = std::make_shared<int32_t>(0);
        btText::message_t text = btText::expand(126);
        put_protagonist(text);
        driver::node_ptr chain = iface->driver()->join();
        if (!text.text.empty())
            chain =
                chain->push(iface->log(logic::action_serial(), basic_string_t<char16_t>(text.text.c_str())));
        chain = chain->push(iface->play_singly(curse_singly, player->area, player->id, player->area));
        if (player->row_id() == io_equip_protagonist) {
            chain = chain->push(iface->motion(player->id, curse_motion, token, false, token));
            cursed_motion = true;
        }
        chain = chain->push(iface->wait_time(curse_seconds));
        chain->push(iface->callback(std::shared_ptr<void>(token)));
    }
    // The player's turn ends where it stands.
    if (controller && !system->player_controller.expired()) {
        inputter::state_t fresh;
        act::order_list_t orders;
        controller->stand_step(orders, *player, uint8_t(player->pc_flag_kept()), input ? *input : fresh, -1,
                               cursed_motion ? 0 : 1);
    }
    return queued;
}

} // namespace quillon::battle
