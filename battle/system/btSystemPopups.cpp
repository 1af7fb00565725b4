// What the scripts show on the stage at once: the kotodama and youkon pop-ups over a cell with their log
// lines, and the news of summons that became available.
#include "battle/system/btSystem.h"

#include "battle/interface/interface_t.h"
#include "battle/logic/amounts.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "data/MasterQueries.h"
#include "qlib/qdlFLD.h"
#include "scene/driver.h"

#include <set>
#include <string>

namespace quillon::battle {

namespace {

// A log line pushed into the first container after a short wait.
void log_after_pause(system_t& battle, const std::u16string& text) {
    const Interface::interface_t& p = *battle.presentation;
    p.driver()->push(p.wait_time(0.25));
    p.driver()->push(p.log(logic::action_serial(), wstring_t(text.c_str(), int32_t(text.size()))));
}

} // namespace

void system_t::popup_kotodama(int32_t text, bool log, stratum::grid_point cell) {
    const Interface::interface_t& p = *presentation;
    p.driver()->push(p.pop_image(uint32_t(text), cell));
    if (!log || text == 0)
        return;
    btText::message_t message = btText::expand(206);
    btText::coloured_text_id_name(message, text);
    log_after_pause(*this, message.text);
}

void system_t::popup_youkon(int32_t amount, bool log, stratum::grid_point cell) {
    const Interface::interface_t& p = *presentation;
    p.driver()->push(p.pop_image2(cell));
    if (!log || amount <= 0)
        return;
    log_after_pause(*this, amount == 1 ? btText::expand(207).text : btText::expand(208).put_num(amount).text);
}

void system_t::announce_new_summons() {
    auto ids_of = [](const info::deviltry_set_t& set) {
        std::set<int32_t> ids;
        for (const info::skill_ref_t& entry : set.entries)
            if (entry.slot)
                ids.insert(fld_detail::le_i32(entry.slot));
        return ids;
    };
    const std::set<int32_t> before = ids_of(logic::unsettled_count_cache(*this));
    ++battle_globals().valet_change_counter;
    const info::deviltry_set_t& now = logic::unsettled_count_cache(*this);
    const Interface::interface_t& p = *presentation;
    for (const info::skill_ref_t& entry : now.entries) {
        if (!entry.slot)
            continue;
        const int32_t id = fld_detail::le_i32(entry.slot);
        if (before.count(id))
            continue;
        const std::u16string text = btText::expand(235).put_skill(id).text;
        p.driver()->push(p.log(logic::action_serial(), wstring_t(text.c_str(), int32_t(text.size()))));
    }
}

} // namespace quillon::battle
