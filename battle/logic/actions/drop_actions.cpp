#include "battle/logic/actions/drop_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/logic_helpers.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/spiral.h"
#include "battle/state/btRowFields.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterRows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace quillon::battle::logic {

namespace {

constexpr int32_t dropped_text = 104, broke_text = 246, broke_some_text = 247, knocked_off_text = 221,
                  taken_off_text = 228;
constexpr int32_t fragile_group = 0x21000061;
constexpr int32_t no_drop_passive = 12;
constexpr int32_t drop_actions_trap_voice = 13;

data::item_list_t& bag_for_change() {
    return data::item_section(data::item_list_id_t::items).get_for_change();
}

bool drop_actions_is_player(const unit::unit_t& u) {
    return (u.ally_flags() & 0x01) != 0;
}

// A living, unprotected player: the only unit these actions take items from.
bool takes_items(const unit::unit_t& u) {
    return u.life() >= 1.0 && !u.row_flag_2() && drop_actions_is_player(u);
}

basic_string_t<char16_t> drop_actions_wide(const std::u16string& text) {
    return basic_string_t<char16_t>(text.c_str(), int32_t(text.size()));
}

// Where an item of the bag may lie: its row's size (an item row without one takes one cell) and type.
entry_test_t placement_of(const data::item_t& item) {
    const info::unitinf_t row(item.info);
    entry_test_t test;
    test.row_id = item.id;
    test.size = std::max(1, row.i32(16));
    test.mode = row.type();
    return test;
}

// The act action's drop list, started at the player's cell.
act::scatter_list_t& drop_list(act::action_t& act, const unit::unit_t& player) {
    if (!act.scatter_list) {
        act.scatter_list = std::make_shared<act::scatter_list_t>();
        act.scatter_list->origin_x = float(player.area.low.x);
        act.scatter_list->origin_y = float(player.area.low.y);
    }
    return *act.scatter_list;
}

// One dropped item: the floor item, the token its flight waits for, where it lands and what broke of it
// (0 intact; -n: n pieces of a stack broke and some remain; +n: it broke entirely, after n - 1 pieces).
struct drop_actions_drop_t {
    std::shared_ptr<unit::litem_t> object;
    std::shared_ptr<int32_t> token;
    stratum::grid_point cell;
    int32_t tally = 0;
};

void append_entry(act::scatter_list_t& list, const drop_actions_drop_t& drop, bool knocked_off,
                  int32_t break_kind, const std::u16string& text) {
    act::scatter_list_t::entry_t entry;
    entry.unit = drop.object->id;
    entry.kind = knocked_off ? 1 : 0;
    entry.high_arc = knocked_off;
    entry.wait_for = drop.token;
    entry.release = drop.object;
    entry.target = drop.cell;
    entry.landing_mode = break_kind;
    entry.log_text = drop_actions_wide(text);
    list.entries.push_back(std::move(entry));
}

bool fragile(const unit::litem_t& object) {
    if (!object.row)
        return false;
    const info::unitinf_t row(object.row);
    return row.type() >= 6 && row.type() <= 10 && row.group() == fragile_group;
}

// Breaks up to `breaks` of the fragile pieces among the drops, the pieces taken in a shuffled order.
void break_pieces(std::vector<drop_actions_drop_t>& drops, battle_state_t& battle) {
    std::vector<size_t> pieces; // the drop each piece belongs to
    for (size_t d = 0; d < drops.size(); ++d)
        if (fragile(*drops[d].object))
            pieces.insert(pieces.end(), size_t(std::max(1, drops[d].object->item.count())), d);
    const uint32_t breaks = break_count(uint32_t(pieces.size()));
    if (breaks == 0)
        return;
    Xorshift::xorshift_t<32>& stored = effect_stream(breakage_seed);
    Xorshift::xorshift_t<32> g = stored;
    stored.discard(1);
    Xorshift::shuffle31(pieces.begin(), pieces.end(), g);
    for (size_t k = 0; k < size_t(breaks) && k < pieces.size(); ++k) {
        drop_actions_drop_t& drop = drops[pieces[k]];
        if (drop.tally > 0)
            continue;
        data::item_t& item = drop.object->item;
        if (!item.is_unique() && item.stack() > 1) {
            --item.stack();
            --drop.tally;
        } else {
            battle.lowers.erase_object(drop.object->id);
            drop.tally = std::abs(drop.tally) + 1;
        }
    }
}

// The player's item in a slot (0 weapon, 1 armour, 2 the third) when it may come off.
data::item_t* removable_in_slot(data::item_list_t& list, int32_t owner, int32_t slot) {
    data::item_t* item = list.find_equipped(owner, slot);
    return item && list.can_unequip(item) == data::item_result::ok ? item : nullptr;
}

} // namespace

// ---- dropping carried items ----

bool drop_items_t::apply(act::subject_t& subject, fighter_t& target) {
    unit::unit_t* u = target.unit_ptr;
    battle_state_t* battle = u ? u->state : nullptr;
    if (subject.count_a < 2 || !u || !battle || !takes_items(*u))
        return false;
    const int32_t trap_flag = row_int(effect, 40);
    if (u->has_passive(no_drop_passive)) {
        if (trap_flag == 0)
            subject.count_a = 1;
        return false;
    }

    data::item_list_t& list = bag_for_change();
    std::vector<size_t> order(list.items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    Xorshift::shuffle31(order.begin(), order.end(), effect_stream(item_order_seed));

    const int32_t low = row_int(effect, 32), high = row_int(effect, 36);
    int32_t count = low;
    if (low < high)
        count = random_between(low, high);
    if (count < 1)
        count = 2147483647;

    std::vector<drop_actions_drop_t> drops;
    for (size_t k = 0; k < order.size() && count > 0; ++k) {
        const size_t index = order[k];
        const data::item_t item = list.items[index];
        if (item.is_equipped() || !item.info)
            continue;
        const free_cell_t cell =
            best_spiral_cell(*battle, u->area.low, u->dir, placement_of(item), 1, nullptr);
        if (!cell.found)
            continue; // no room: the player keeps it
        drop_actions_drop_t drop;
        drop.token = std::make_shared<int32_t>(0);
        drop.cell = {cell.x, cell.y};
        drop.object =
            battle->makers().add_item(info::unitinf_t(item.info), drop.cell, 6, item, drop.token).object;
        if (!drop.object)
            continue;
        drops.push_back(std::move(drop));
        list.items.erase(list.items.begin() + std::ptrdiff_t(index));
        list.mark_changed();
        for (size_t& later : order)
            if (later > index)
                --later;
        --count;
    }

    if ((trap_flag == 0 || (request && request->trap_row)) && subject.row && (subject.row[70] & 0x20) &&
        act && (act->options & 0x01))
        subject.values.push_back(drop_actions_trap_voice);
    if (drops.empty())
        return true;

    break_pieces(drops, *battle);
    if (act) {
        act::scatter_list_t& shown = drop_list(*act, *u);
        for (const drop_actions_drop_t& drop : drops) {
            if (drop.tally == 0) {
                append_entry(shown, drop, false, 0, {});
                continue;
            }
            const int32_t broken = std::abs(drop.tally);
            btText::message_t line = btText::expand(broken >= 2 ? broke_some_text : broke_text);
            btText::coloured_text_id_name(line, drop.object->item.id);
            if (broken >= 2)
                line.put_num(broken);
            append_entry(shown, drop, false, drop.tally < 0 ? 2 : 1, line.text);
        }
    }
    u->invalidate_caches();
    if (act)
        push_show_log4(*act, drop_actions_wide(btText::expand(dropped_text).text));
    return true;
}

int32_t test_drop_items_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                            int32_t flag) {
    (void)actor, (void)effect, (void)flag;
    if (!takes_items(candidate))
        return 2;
    const data::item_list_t& list = data::item_section(data::item_list_id_t::items).get();
    const bool carries = std::any_of(list.items.begin(), list.items.end(), [](const data::item_t& item) {
        return item.info && !item.is_equipped();
    });
    return carries ? 0 : 2;
}

// ---- taking equipment off ----

bool drop_or_unequip_t::is_hit(fighter_t& target) {
    unit::unit_t* u = target.unit_ptr;
    if (!u || !drop_actions_is_player(*u))
        return false;
    const int32_t mask = row_int(effect, 32);
    data::item_list_t& list = bag_for_change();
    bool any = false;
    for (int32_t slot = 0; slot < 3 && !any; ++slot)
        any = (mask & (1 << slot)) && removable_in_slot(list, u->row_id(), slot);
    if (!any)
        return false;
    if (auto memo = hit_cache.find(u->id); memo != hit_cache.end())
        return memo->second == 0;
    const float p = effect ? std::bit_cast<float>(fld_detail::le_u32(effect + 52)) : 0.0f;
    int32_t answer;
    if (std::isnan(p) || p >= 1.0f)
        answer = 0;
    else if (p <= 0.0f)
        answer = 1;
    else
        answer = double(p) > Xorshift::canonical32(effect_stream(condition_seed, row_int(effect, 40) != 0))
                     ? 0
                     : 1;
    hit_cache[u->id] = answer;
    return answer == 0;
}

bool unequip_t::apply(act::subject_t& subject, fighter_t& target) {
    unit::unit_t* u = target.unit_ptr;
    if (subject.count_a < 2 || !u || !is_hit(target) || !drop_actions_is_player(*u))
        return false;
    const int32_t mask = row_int(effect, 32);
    data::item_list_t& list = bag_for_change();
    std::vector<std::u16string> lines;
    for (int32_t slot = 0; slot < 3; ++slot) {
        if (!(mask & (1 << slot)))
            continue;
        data::item_t* item = removable_in_slot(list, u->row_id(), slot);
        if (!item)
            continue;
        btText::message_t line = btText::expand(taken_off_text);
        item->count_suffix(line.text);
        lines.push_back(line.text);
        if (item->is_unique()) {
            item->owner() = 0;
            data::touch();
        }
    }
    if (lines.empty())
        return false;
    u->invalidate_caches();
    if (act)
        for (const std::u16string& line : lines)
            act->suborders.push_back(
                std::make_unique<act::show_log_t<4>>(act->action_serial, drop_actions_wide(line)));
    return true;
}

bool drop_equip_t::before_compute(fighters_t& fighters) {
    auto victim = std::find_if(fighters.begin(), fighters.end(), [](fighter_t* f) {
        return f && f->unit_ptr && drop_actions_is_player(*f->unit_ptr);
    });
    if (victim == fighters.end() || !is_hit(**victim))
        return true;
    unit::unit_t& player = *(*victim)->unit_ptr;
    battle_state_t* battle = player.state;
    if (!battle)
        return true;
    const bool near = row_int(effect, 36) == 0 && row_int(effect, 40) == 0;
    const int32_t mask = row_int(effect, 32);

    // The cells the items may go to, best first: next to the player, or anywhere on the floor by distance
    // class (1 to 3 steps away, then the player's own cell, then the rest) in a shuffled order.
    struct candidate_t {
        stratum::grid_point cell;
        int32_t rank;
    };
    std::vector<candidate_t> candidates;
    auto fill = [&] {
        if (near) {
            candidates.push_back({player.area.low, 1});
            return;
        }
        const stratum::grid_point at = player.area.low;
        for (int32_t y = 1; y < int32_t(stratum::grid_height); ++y)
            for (int32_t x = 1; x < int32_t(stratum::grid_width); ++x) {
                const int32_t d = std::max(std::abs(x - at.x), std::abs(y - at.y));
                candidates.push_back({{x, y}, d == 0 ? 4 : d <= 3 ? d : 5});
            }
        // A non-player shuffles with a copy of its controller's stream; the player has none, so a copy of
        // the item-order stream stands in (neither stored stream moves).
        if (auto* npc =
                actor && actor->unit_ptr ? dynamic_cast<unit::npc_unit_t*>(actor->unit_ptr) : nullptr) {
            Xorshift::xorshift_t<64> g = npc->get_ai()->streams[0];
            Xorshift::shuffle(candidates.begin(), candidates.end(), g);
        } else {
            Xorshift::xorshift_t<32> g = effect_stream(item_order_seed);
            Xorshift::shuffle31(candidates.begin(), candidates.end(), g);
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const candidate_t& a, const candidate_t& b) { return a.rank < b.rank; });
    };

    data::item_list_t& list = bag_for_change();
    std::vector<drop_actions_drop_t> drops;
    std::vector<std::u16string> lines;
    for (size_t k = list.items.size(); k-- > 0;) {
        const data::item_t& item = list.items[k];
        const int32_t type = item.type();
        if (!item.is_unique() || item.owner() != player.row_id() || type < 7 || type > 9 ||
            item.is_locked() || !(mask & (1 << (type - 7))))
            continue;
        if (candidates.empty())
            fill();
        const entry_test_t test = placement_of(item);
        std::optional<stratum::grid_point> cell;
        auto used = candidates.end();
        for (auto c = candidates.begin(); c != candidates.end() && !cell; ++c) {
            if (near) {
                const free_cell_t found = first_free_spiral_cell(*battle, player.area.low, player.dir, test);
                if (found.found)
                    cell = stratum::grid_point{found.x, found.y};
            } else if (can_enter_cell(*battle, c->cell, item.id, 1, type, false)) {
                cell = c->cell;
            }
            if (cell)
                used = c;
        }
        if (!cell)
            continue; // nowhere to go: it stays on
        data::item_t& worn = list.items[k];
        worn.owner() = 0;
        data::touch();
        drop_actions_drop_t drop;
        drop.token = std::make_shared<int32_t>(0);
        drop.cell = *cell;
        drop.object =
            battle->makers().add_item(info::unitinf_t(worn.info), drop.cell, 6, worn, drop.token).object;
        // Without a floor item the piece stays in the bag (taken off), so nothing is lost.
        if (drop.object) {
            btText::message_t line = btText::expand(knocked_off_text);
            worn.count_suffix(line.text);
            lines.push_back(line.text);
            drops.push_back(std::move(drop));
            list.items.erase(list.items.begin() + std::ptrdiff_t(k));
            list.mark_changed();
        }
        candidates.erase(used);
    }

    if (!drops.empty()) {
        if (act) {
            act::scatter_list_t& shown = drop_list(*act, player);
            for (const drop_actions_drop_t& drop : drops)
                append_entry(shown, drop, true, 0, {});
        }
        player.invalidate_caches();
        if (act)
            for (const std::u16string& line : lines)
                act->suborders.push_back(
                    std::make_unique<act::show_log_t<4>>(act->action_serial, drop_actions_wide(line)));
        if (data::ivalue_at(40) != 1)
            data::set_ivalue(40, 1);
    }
    return true;
}

} // namespace quillon::battle::logic
