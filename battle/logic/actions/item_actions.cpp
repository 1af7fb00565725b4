#include "battle/logic/actions/item_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/order_makers.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/Items.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <map>
#include <string>
#include <vector>

namespace quillon::battle::logic {

namespace {

constexpr int32_t refined_text = 99, cursed_text = 81, extra_append_text = 100, appended_text = 101,
                  burnt_text = 86;
constexpr int32_t burnable_group = 0x21000062;
constexpr uint32_t refine_cap_entry = 10;

// The unit id an equipped item names as its wearer (a stack is worn by no one).
int32_t wearer_of(const data::item_t& item) {
    return item.is_unique() ? item.owner() : 0;
}

void item_actions_log_line(act::action_t* act, const std::u16string& text) {
    if (act)
        push_show_log4(*act, text_t(text.c_str(), int32_t(text.size())));
}

// ---- cremation ----

// Certain at 1 or more, impossible at 0 or less; otherwise a draw below p.
bool burn_chance(Xorshift::xorshift_t<32>& g, double p) {
    if (p >= 1.0)
        return true;
    if (p <= 0.0)
        return false;
    return Xorshift::canonical32(g) < p;
}

float item_actions_real_at(const uint8_t* effect, size_t offset) {
    return std::bit_cast<float>(fld_detail::le_u32(effect + offset));
}

// How many items one owner loses: none unless the first chance holds; from the struck ones' stores the
// second chance makes it two or three.
int32_t burn_count(Xorshift::xorshift_t<32>& g, const uint8_t* effect, bool own_bag) {
    if (!burn_chance(g, item_actions_real_at(effect, 52)))
        return 0;
    const double more = double(item_actions_real_at(effect, 56)),
                 most = double(item_actions_real_at(effect, 60));
    const double s = more + most;
    if (own_bag || !(s > 0.0) || !burn_chance(g, s))
        return 1;
    return burn_chance(g, most / s) ? 3 : 2;
}

bool burnable(const data::item_t& item) {
    return !item.is_unique() && item.info && info::unitinf_t(item.info).group() == burnable_group &&
           item.stack() > 0;
}

// The burnable items of one store grouped by id (ascending): each group's total count and its items with
// their counts as weights.
template <class Ref> struct burn_group_t {
    int64_t total = 0;
    std::vector<std::pair<double, Ref>> items;
};
template <class Ref> using burn_groups_t = std::map<int32_t, burn_group_t<Ref>>;

// One weighted pick over the groups flattened in id order; the last item when the walk runs past the end.
template <class Ref> Ref pick_burnt(const burn_groups_t<Ref>& groups, Xorshift::xorshift_t<32>& g) {
    double total = 0.0;
    for (const auto& [id, group] : groups)
        for (const auto& entry : group.items)
            total += entry.first;
    double r = Xorshift::canonical32(g) * total;
    const std::pair<double, Ref>* last = nullptr;
    for (const auto& [id, group] : groups)
        for (const auto& entry : group.items) {
            if (entry.first >= r)
                return entry.second;
            r -= entry.first;
            last = &entry;
        }
    return last->second;
}

// The line and the burning of each id an owner lost.
void present_burns(act::action_t& act, const unit::unit_t& owner, std::map<int32_t, int32_t>& burns,
                   bool own_bag) {
    for (const auto& [id, count] : burns) {
        btText::message_t line = btText::expand(burnt_text);
        unit::unit_name_with_color(line, owner);
        btText::coloured_text_id_name(line, id);
        line.put_num(count);
        basic_string_t<char16_t> text(line.text.c_str(), int32_t(line.text.size()));
        if (own_bag)
            act.suborders.push_back(std::make_unique<act::show_log_t<3>>(act.action_serial, std::move(text)));
        else
            act.suborders.push_back(std::make_unique<act::show_log_t<6>>(act.action_serial, std::move(text)));
    }
    for (const auto& [id, count] : burns) {
        (void)count;
        if (own_bag)
            act.suborders.push_back(std::make_unique<act::burn_item_t<3>>(owner.id, owner.area.low, id));
        else
            act.suborders.push_back(std::make_unique<act::burn_item_t<6>>(owner.id, owner.area.low, id));
    }
    burns.clear();
}

} // namespace

bool refine_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    if (!actor || !actor->unit_ptr || !effect)
        return false;
    const int32_t wearer = actor->unit_ptr->row_id();
    const int32_t type = fld_detail::le_i32(effect + 36);
    const data::item_list_t& list = data::item_section(data::item_list_id_t::items).get();
    auto found = std::find_if(list.items.begin(), list.items.end(), [&](const data::item_t& item) {
        return item.info && item.type() == type && wearer_of(item) == wearer;
    });
    if (found == list.items.end())
        return false;
    const size_t index = size_t(found - list.items.begin());
    data::item_t& item = data::item_section(data::item_list_id_t::items).get_for_change().items[index];
    const data::item_t before = item;
    const int32_t cap = int32_t(btConfig::get_double_or(refine_cap_entry, 99.0));
    const int32_t old_value = item.is_unique() ? item.level() : 0;
    const int64_t raised = int64_t(old_value) + fld_detail::le_i32(effect + 32);
    const int32_t stored = int32_t(std::min<int64_t>(cap, raised));
    if (item.is_unique())
        item.level() = stored;
    const int32_t new_value = item.is_unique() ? stored : 0;
    if (new_value != old_value)
        data::touch();
    if (new_value > old_value) {
        btText::message_t line = btText::expand(refined_text);
        before.count_suffix(line.text);
        line.put_num(new_value - old_value);
        item_actions_log_line(act, line.text);
    }
    return true;
}

bool append_t::before_compute(fighters_t& fighters) {
    (void)fighters;
    if (!effect || fld_detail::le_i32(effect + 36) == 0)
        return true;
    if (!actor || !actor->unit_ptr)
        return true;
    const int32_t wearer = actor->unit_ptr->row_id();
    const int32_t kind = fld_detail::le_i32(effect + 32);
    data::item_list_t& list = data::item_section(data::item_list_id_t::items).get_for_change();
    for (data::item_t& item : list.items) {
        if (!item.info || item.type() != 7 || wearer_of(item) != wearer)
            continue;
        const data::item_t before = item;
        if (!data::append(item, kind))
            continue;
        data::touch();
        btText::message_t line = btText::expand(kind == 41   ? cursed_text
                                                : kind == 19 ? extra_append_text
                                                             : appended_text);
        before.count_suffix(line.text);
        if (kind != 41 && kind != 19) {
            const std::u16string after = data::item_short_name(item);
            line.put_tag(3, std::u16string_view(after), u"[ffff40]");
        }
        item_actions_log_line(act, line.text);
    }
    return true;
}

bool cremation_t::before_compute(fighters_t& fighters) {
    if (!effect)
        return true;
    const bool own_bag = fld_detail::le_i32(effect + 32) != 0;
    unit::unit_t* player = nullptr;
    std::vector<unit::enemy_unit_t*> enemies;
    if (own_bag) {
        if (!actor || !actor->unit_ptr || !(actor->unit_ptr->ally_flags() & 0x01))
            return true;
        player = actor->unit_ptr;
    } else {
        for (fighter_t* victim : fighters) {
            unit::unit_t* u = victim ? victim->unit_ptr : nullptr;
            if (!u)
                continue;
            if (u->ally_flags() & 0x01)
                player = u;
            if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(u); enemy && !enemy->enemy_state().carried.empty())
                enemies.push_back(enemy);
        }
    }
    if (!player && enemies.empty())
        return true;

    // One step of the stored stream per use; the draws come from the copy.
    Xorshift::xorshift_t<32>& stored = effect_stream(cremation_seed);
    Xorshift::xorshift_t<32> g = stored;
    stored.discard(1);

    std::map<int32_t, int32_t> burns;
    if (player) {
        const int32_t count = burn_count(g, effect, own_bag);
        // The item being read is spared while it is the last of its kind.
        const bool from_bag = actor && actor->unit_ptr && (actor->unit_ptr->ally_flags() & 0x01) && request &&
                              request->item_id != 0 && request->item_index != INT32_MIN;
        for (int32_t k = 0; k < count; ++k) {
            data::item_list_t& list = data::item_section(data::item_list_id_t::items).get_for_change();
            burn_groups_t<size_t> groups;
            for (size_t i = 0; i < list.items.size(); ++i)
                if (burnable(list.items[i])) {
                    burn_group_t<size_t>& group = groups[list.items[i].id];
                    group.total += list.items[i].stack();
                    group.items.emplace_back(double(list.items[i].stack()), i);
                }
            if (from_bag)
                if (auto used = groups.find(request->item_id);
                    used != groups.end() && used->second.total <= 1)
                    groups.erase(used);
            if (groups.empty())
                break;
            data::item_t& burnt = list.items[pick_burnt(groups, g)];
            ++burns[burnt.id];
            list.erase(&burnt, false);
        }
        if (act)
            present_burns(*act, *player, burns, own_bag);
    }
    for (unit::enemy_unit_t* enemy : enemies) {
        const int32_t count = burn_count(g, effect, own_bag);
        for (int32_t k = 0; k < count; ++k) {
            burn_groups_t<const data::item_t*> groups;
            for (const data::item_t& item : enemy->enemy_state().carried)
                if (burnable(item)) {
                    burn_group_t<const data::item_t*>& group = groups[item.id];
                    group.total += item.stack();
                    group.items.emplace_back(double(item.stack()), &item);
                }
            if (groups.empty())
                break;
            const data::item_t* picked = pick_burnt(groups, g);
            const int32_t picked_id = picked->id;
            const data::item_t taken =
                enemy->take_carried_item_if([picked](const data::item_t& item) { return &item == picked; });
            if (taken.id == picked_id)
                ++burns[picked_id];
        }
        if (act && count > 0)
            present_burns(*act, *enemy, burns, own_bag);
        burns.clear();
    }
    return true;
}

} // namespace quillon::battle::logic
