#include "battle/logic/actions/zone_actions.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/state/battle_state.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterTables.h"

#include <string>

namespace quillon::battle::logic {

namespace {

constexpr int32_t zone_laid_text = 95, zone_blocked_text = 94;

void zone_actions_push_line(act::action_t& act, const btText::message_t& line) {
    act.suborders.push_back(std::make_unique<act::show_log_t<4>>(
        act.action_serial, basic_string_t<char16_t>(line.text.c_str(), int32_t(line.text.size()))));
}

} // namespace

std::shared_ptr<unit::lower_t> add_zone_t::blocking_object() const {
    unit::unit_t* u = actor ? actor->unit_ptr : nullptr;
    battle_state_t* battle = u && u->state ? u->state : state;
    if (!u || !battle)
        return nullptr;
    std::shared_ptr<unit::lower_t> found;
    const stratum::grid_rect cell{u->area.low, {u->area.low.x + 1, u->area.low.y + 1}};
    battle->lowers.find_in_rect_if(cell, [&found](unit::lower_t& object) {
        if (!object.row)
            return false;
        const info::unitinf_t row(object.row);
        if (row.type() == 12 || (row.type() == 4 && row.i32(20) == 7))
            return false;
        found = std::dynamic_pointer_cast<unit::lower_t>(object.shared_object());
        return found != nullptr;
    });
    return found;
}

bool add_zone_t::is_hit(fighter_t& target) {
    (void)target;
    return blocking_object() == nullptr;
}

bool add_zone_t::apply(act::subject_t& subject, fighter_t& target) {
    unit::unit_t* u = actor ? actor->unit_ptr : nullptr;
    battle_state_t* battle = u && u->state ? u->state : state;
    const std::optional<info::unitinf_t> zone =
        effect ? info::unit_row(fld_detail::le_i32(effect + 32)) : std::nullopt;
    if (u && battle && act && subject.count_a >= 2 && is_hit(target) && zone) {
        const std::shared_ptr<int32_t> token = std::make_shared<int32_t>(0);
        if (battle->makers().add_lower(*zone, u->area.low, 0, 0, token, false)) {
            act->suborders.push_back(std::make_unique<act::discard_object_t<3>>(token));
            btText::message_t line = btText::expand(zone_laid_text);
            unit::unit_name_with_color(line, *u);
            line.put_col(log_colour.c_str());
            zone_actions_push_line(*act, line);
            return true;
        }
    }
    // The failure names what lies there in the colour of its kind.
    const std::shared_ptr<unit::lower_t> blocker = blocking_object();
    if (!blocker || !act)
        return false;
    const info::unitinf_t row(blocker->row);
    const uint32_t id_class = uint32_t(row.id()) >> 24;
    std::u16string colour = u"[]";
    if (id_class == 1)
        colour = row.type() == 4 && row.i32(20) == 5 ? sanctuary_colour : u"[40ff40]";
    else if (id_class >= 2 && id_class <= 8)
        colour = u"[ffff40]";
    const basic_string_t<char16_t> display = blocker->display_name();
    const std::u16string name(display.c_str(), size_t(display.size()));
    const std::u16string shown = colour == u"[]" ? name : colour + name;
    btText::message_t line = btText::expand(zone_blocked_text);
    line.put_tag(6, std::u16string_view(shown), nullptr);
    line.put_col(log_colour.c_str());
    zone_actions_push_line(*act, line);
    return false;
}

} // namespace quillon::battle::logic
