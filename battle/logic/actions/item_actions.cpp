#include "battle/logic/actions/item_actions.h"

#include "battle/act/action_t.h"
#include "battle/btText.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/order_makers.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/Items.h"

#include <algorithm>
#include <string>

namespace quillon::battle::logic {

namespace {

constexpr int32_t refined_text = 99, cursed_text = 81, extra_append_text = 100, appended_text = 101;
constexpr uint32_t refine_cap_entry = 10;

// The unit id an equipped item names as its wearer (a stack is worn by no one).
int32_t wearer_of(const data::item_t& item) {
    return item.is_unique() ? item.owner() : 0;
}

void log_line(act::action_t* act, const std::u16string& text) {
    if (act)
        push_show_log4(*act, text_t(text.c_str(), int32_t(text.size())));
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
    const int32_t cap = int32_t(attack_detail::config_double(refine_cap_entry, 99.0));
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
        log_line(act, line.text);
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
        log_line(act, line.text);
    }
    return true;
}

} // namespace quillon::battle::logic
