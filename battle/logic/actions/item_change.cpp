#include "battle/logic/actions/item_change.h"

#include "battle/act/action_t.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/exec_request_t.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/ItemText.h"
#include "data/Items.h"
#include "data/MasterTables.h"

#include <vector>

namespace quillon::battle::logic {

namespace {

constexpr int32_t text_changed = 248;
constexpr int32_t text_changed_from = 249;

// The used item: the listed entry when it still holds the id, else the first entry of the id that is not yet
// told apart by a row asking it or is identified, else the first of the id.
data::item_t* find_used_item(data::item_list_t& list, int32_t id, int32_t index) {
    if (index >= 0 && size_t(index) < list.items.size() && list.items[size_t(index)].id == id)
        return &list.items[size_t(index)];
    data::item_t* first = nullptr;
    for (data::item_t& item : list.items) {
        if (item.id != id)
            continue;
        if (!first)
            first = &item;
        const bool untold =
            !(item.flags & data::item_flag::identification) && item.info && (item.info[68] & 0x01);
        if (untold || (item.flags & data::item_flag::identified))
            return &item;
    }
    return first;
}

void know(int32_t id, std::set<int32_t>* scratch) {
    mark_item_known(id);
    if (data::remember_identified(id) && scratch)
        scratch->insert(id);
}

std::u16string counted_name(const data::item_t& item) {
    std::u16string value = data::item_short_name_text(item);
    if (!item.is_unique() && item.count() != 1) {
        const std::string n = " x" + std::to_string(item.count());
        value.append(n.begin(), n.end());
    }
    return value;
}

} // namespace

bool sweets_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    const int32_t id = request ? request->item_id : 0;
    if (id == 0)
        return false;
    data::item_list_t& list = data::item_section(data::item_list_id_t::items).edit();
    data::item_t* item = find_used_item(list, id, request->item_index);
    if (!item)
        return false;
    std::vector<const uint8_t*> candidates;
    for (const info::unitinf_t& row : info::unit_table())
        if (row.data()[74] & 0x02)
            candidates.push_back(row.data());
    if (candidates.empty())
        return false;
    const uint32_t drawn = effect_stream(item_change_seed).next();
    const uint8_t* chosen = candidates[size_t(drawn % candidates.size())];
    const int32_t chosen_id = info::unitinf_t(chosen).id();

    const bool had_row = item->info != nullptr;
    const int32_t old_id = item->id;
    item->flags = (item->flags & ~data::item_flag::unidentified) | data::item_flag::identified;
    know(old_id, scratch);
    if (chosen_id != 0)
        know(chosen_id, scratch);
    item->info = chosen;
    item->id = chosen_id;

    if (act) {
        btText::message_t line = btText::expand(had_row ? text_changed_from : text_changed);
        if (had_row)
            btText::coloured_text_id_name(line, old_id);
        line.put_tag(2, counted_name(*item), btText::colour_item);
        push_log4(*act, line.text);
    }
    return true;
}

} // namespace quillon::battle::logic
