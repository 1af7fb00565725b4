#include "battle/logic/level_presenter.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/act/hit_suborders.h"
#include "battle/act/state_orders.h"
#include "battle/act/suborders.h"
#include "battle/logic/actions/condition_actions.h"
#include "battle/logic/order_makers.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterQueries.h"
#include "data/MasterRows.h"

#include <algorithm>
#include <set>

namespace quillon::battle::logic {

namespace {

constexpr btText::text_id text_level_up = 3;
constexpr btText::text_id text_level_down = 4;
constexpr btText::text_id text_learned = 5;
constexpr int32_t learned_effect = 345;
constexpr btText::text_id text_conditions_given = 229;

basic_string_t<char16_t> level_presenter_wide(const std::u16string& text) {
    return basic_string_t<char16_t>(text.c_str(), int32_t(text.size()));
}

std::set<int32_t> skill_ids(int32_t unit_id, int32_t level, int32_t rank) {
    std::set<int32_t> ids;
    for (const info::skill_ref_t& ref : info::skills_for_level(unit_id, level, rank))
        if (ref.active && ref.slot)
            ids.insert(ref.view().skill_id());
    return ids;
}

basic_string_t<char16_t> unit_line(btText::text_id id, const unit::unit_t& unit) {
    btText::message_t message = btText::expand(id);
    unit::unit_name_with_color(message, unit);
    return level_presenter_wide(message.text);
}

// Text 229, then each row's message as the unit now holds it against what it held before.
std::vector<basic_string_t<char16_t>> condition_lines(const unit::unit_t& unit,
                                                      const std::vector<const info::conditioninf_t*>& rows,
                                                      const std::vector<int32_t>& result_ids,
                                                      const std::vector<int32_t>& current_ids) {
    std::vector<basic_string_t<char16_t>> lines{unit_line(text_conditions_given, unit)};
    for (const info::conditioninf_t* row : rows) {
        if (!row || !row->data())
            continue;
        const int32_t id = row->id();
        const bool now = std::binary_search(current_ids.begin(), current_ids.end(), id);
        const bool before = std::binary_search(result_ids.begin(), result_ids.end(), id);
        if (const int32_t text = condition_message(row->data(), now, before, false).first; text != 0)
            lines.push_back(unit_line(text, unit));
    }
    return lines;
}

} // namespace

level_texts_t compose_level_texts(const info::level_result_t& result, int32_t level_before,
                                  const unit::unit_t& unit, const placement_cell_t* cell) {
    level_texts_t out;
    if (result.kind == 0)
        return out;
    btText::message_t head = btText::expand(result.kind < 0 ? text_level_down : text_level_up);
    unit::unit_name_with_color(head, unit);
    out.texts.push_back(level_presenter_wide(head.text));

    const uint8_t ally = unit.ally_flags();
    const int32_t level_now = unit.level();
    int32_t low = 0, high = 0;
    if ((ally & 0x01) && result.kind == 2 && level_before < level_now) {
        low = level_before;
        high = level_now;
    } else if (!(ally & 0x01) && (ally & 0x02) && level_before < level_now) {
        low = level_before;
        high = level_now;
    }
    if (low >= high)
        return out;
    const std::set<int32_t> before = skill_ids(unit.row_id(), low, unit.valet_rank());
    bool learned = false;
    for (int32_t id : skill_ids(unit.row_id(), high, unit.valet_rank())) {
        if (before.count(id))
            continue;
        btText::message_t line = btText::expand(text_learned);
        unit::unit_name_with_color(line, unit);
        line.put_skill(id);
        out.texts.push_back(level_presenter_wide(line.text));
        learned = true;
    }
    if (learned) {
        stratum::grid_rect area = unit.area;
        if (cell && (ally & 0x02)) {
            const int32_t w = area.high.x - area.low.x, h = area.high.y - area.low.y;
            area = {{cell->x, cell->y}, {cell->x + w, cell->y + h}};
        }
        out.learned.emplace(unit.id, area);
    }
    return out;
}

void present_level(act::action_t& action, const unit::unit_t& unit, const info::level_result_t& result,
                   int32_t level_before, bool first, const placement_cell_t* cell) {
    if (result.kind == 0)
        return;
    auto record = std::make_unique<act::show_levelup_t>();
    record->kind = uint8_t(unit.ally_flags() & 0x03);
    record->unit = unit.id;
    record->pop_area = unit.area;
    record->level = unit.level();
    record->hp = unit.life();
    record->max_hp = unit.max_life();
    record->footer_flag = unit.is_in_pinch() ? 1 : 0;
    record->levels = result.kind;
    record->pop_flag = first;
    action.suborders.push_back(std::move(record));
    level_texts_t composed = compose_level_texts(result, level_before, unit, cell);
    for (basic_string_t<char16_t>& text : composed.texts)
        if (text.c_str() && *text.c_str())
            push_show_log8(action, std::move(text));
    for (const auto& [id, area] : composed.learned)
        action.suborders.push_back(std::make_unique<act::singly_so>(
            learned_effect, act::unit_area_t{id, area}, act::unit_area_t{id, area}, 0.1, true));
}

void present_level_orders(order_list_t& orders, const unit::unit_t& unit, const info::level_result_t& result,
                          subject_slot_t& subject, int32_t level_before, bool first) {
    if (result.kind == 0)
        return;
    orders.push_back(make_change_lv(subject, unit, unit.level(), unit.life(), unit.max_life(),
                                    unit.is_in_pinch() ? 1 : 0, first, result));
    const level_texts_t composed = compose_level_texts(result, level_before, unit, nullptr);
    for (const basic_string_t<char16_t>& text : composed.texts)
        if (text.c_str() && *text.c_str())
            orders.push_back(make_log_order(unit, subject, text));
    for (const auto& [id, area] : composed.learned)
        orders.push_back(make_placed_singly_od(subject, learned_effect, id, area));
}

void present_conditions(act::action_t& action, const unit::unit_t& unit,
                        const std::vector<const info::conditioninf_t*>& conditions,
                        const std::vector<int32_t>& result_ids, const std::vector<int32_t>& current_ids) {
    for (basic_string_t<char16_t>& line : condition_lines(unit, conditions, result_ids, current_ids))
        push_show_log8(action, std::move(line));
    auto marks = std::make_unique<act::actor_condition_so>();
    marks->unit = unit.id;
    marks->conditions = unit.passive_condition_ids();
    for (const unit::modifier_t& m : unit.passive_95_modifiers())
        marks->changes.push_back({m.value, m.first, m.second});
    marks->final = true;
    marks->middle = true;
    action.suborders.push_back(std::move(marks));
}

void present_condition_orders(order_list_t& orders, const subject_slot_t& subject, const unit::unit_t& unit,
                              const std::vector<const info::conditioninf_t*>& conditions,
                              const std::vector<int32_t>& result_ids,
                              const std::vector<int32_t>& current_ids) {
    for (const basic_string_t<char16_t>& line : condition_lines(unit, conditions, result_ids, current_ids))
        orders.push_back(make_unit_log(unit, line));
    orders.push_back(make_actor_condition(unit, partner_of(subject), unit.passive_condition_ids()));
}

} // namespace quillon::battle::logic
