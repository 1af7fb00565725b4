// The battle's game-state view over the player's statistics, answered by the live player unit when the race
// asked for is the player's own, over what the player knows of its items, and the deviltry cost label.
#include "battle/io/btIo.h"

#include "battle/logic/amounts.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/skill_usability.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "qlib/LocalText.h"

namespace quillon::battle {

namespace {

// Makes an item id known: every bag entry of it and the dungeon's memory.
void io_known_identify_id(int32_t id) {
    logic::mark_item_known(id);
    data::remember_identified(id);
}

} // namespace

data::stats_t io_t::player_base_stats() {
    if (const std::shared_ptr<unit::player_unit_t> player = system->player())
        return player->base_stats();
    return base_stats_of(data::ivalue_at(0));
}

data::stats_t io_t::base_stats_of(int32_t race) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (player && player->row_id() == race)
        return player->base_stats();
    return camp_io_t::base_stats_of(race);
}

data::stats_t io_t::passive_bonus_of(int32_t race, const data::stats_t& base) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (player && player->row_id() == race)
        return player->passive_stat_bonus(base);
    return camp_io_t::passive_bonus_of(race, base);
}

data::stats_t io_t::player_passive_bonus(const data::stats_t& base) {
    if (const std::shared_ptr<unit::player_unit_t> player = system->player())
        return passive_bonus_of(player->row_id(), base);
    return camp_io_t::player_passive_bonus(base);
}

void io_t::refresh_player() {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!player || !player->has_passive(143))
        return;
    const data::item_list_t& bag = data::item_section(data::item_list_id_t::items).get();
    size_t known = 0;
    while (known < bag.size() && bag.items[known].id != 0 && bag.items[known].is_identified())
        ++known;
    if (known == bag.size())
        return;
    data::item_list_t& list = data::item_section(data::item_list_id_t::items).edit();
    for (size_t i = 0; i < list.size(); ++i)
        if (list.items[i].id != 0 && !list.items[i].is_identified())
            io_known_identify_id(list.items[i].id);
}

void io_t::identify_item(camp::item_t& item) {
    if (!item.info)
        return;
    item.set_identified(true);
    io_known_identify_id(item.id);
}

std::vector<int32_t> io_t::player_pending() {
    std::vector<int32_t> ids;
    if (!system->player())
        return ids;
    for (const info::skill_ref_t& entry : logic::unsettled_count_cache(*system).entries)
        ids.push_back(entry.view().skill_id());
    return ids;
}

bool io_t::skill_selectable(camp::skill_row_t skill) {
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!skill || !player || !logic::is_usable_now(*player, skill, false))
        return false;
    const int32_t id = info::skillinf_t(skill).id();
    for (const info::skill_ref_t& entry : logic::unsettled_count_cache(*system).entries)
        if (entry.view().skill_id() == id)
            return entry.active;
    return false;
}

camp::program_string_t io_t::text_of(const int32_t* deviltry_id) {
    if (!deviltry_id)
        return camp::program_string_t();
    const auto row = info::deviltry_table().find(*deviltry_id);
    if (!row || row->battle_value() == 0)
        return camp::program_string_t();
    const basic_string_t<char16_t>& format = btText::entry_t::wide(btText::text(0, 136));
    std::u16string label = INTERNATIONAL::format_local(format.c_str(), {int64_t(row->battle_value())});
    label += u"  ";
    return camp::program_string_t(label.c_str());
}

} // namespace quillon::battle
