#include "battle/logic/fighter_t.h"

#include "battle/unit/unit_t.h"

#include <algorithm>

namespace quillon::battle::logic {

fighter_t::fighter_t(std::shared_ptr<unit::unit_t> u) : unit(std::move(u)), unit_ptr(unit.get()) {
    if (!unit_ptr)
        return;
    max_life = unit_ptr->max_life();
    const uint8_t enemy = unit_ptr->enemy_flags();
    is_enemy = enemy != 0 ? 1 : 0;
    side = (enemy & 0x02) ? 2 : is_enemy;
    pinch = unit_ptr->is_in_pinch();
    guarding = unit_ptr->is_guarding();
    base_stats = unit_ptr->base_stats();
    const stats_t bonus = unit_ptr->passive_stat_bonus(base_stats);
    for (size_t i = 0; i < 4; ++i)
        stats[i] = base_stats[i] + bonus[i];
    stats_t equipped = stats;
    unit_ptr->add_equipment_bonus(equipped, base_stats);
    for (size_t i = 0; i < 4; ++i)
        stat_extras[i] = equipped[i] - stats[i];
}

bool any_result_flag(const target_record_t& record) {
    return record.results[0] != 0 || record.results[1] != 0;
}

fighter_t::~fighter_t() = default;

double fighter_t::clamp_life() const {
    return unit_ptr ? unit_ptr->life_limited(max_life) : 0.0;
}

void fighter_t::refresh_max_life() {
    if (unit_ptr && unit_ptr->refit_life())
        max_life = unit_ptr->max_life();
}

bool fighter_t::is_down() const {
    return !unit_ptr || unit_ptr->life() < 1.0;
}

std::vector<data::unit_candidate_t> list_entries_except(int32_t id, int32_t excluded) {
    const data::tagged_value_t& set = data::btparam_entry(int32_t(uint32_t(id) & 0xFF7FFFFFu));
    std::vector<data::unit_candidate_t> entries = data::pick_param_entries(set, 0).entries;
    if (excluded != 0)
        std::erase_if(entries,
                      [excluded](const data::unit_candidate_t& e) { return e.row.id() == excluded; });
    return entries;
}

int32_t next_array_int(data::tagged_value_t::array_cursor_t& cursor, int32_t def) {
    if (cursor.current == cursor.end)
        return def;
    const data::tagged_value_t value = *cursor.current;
    ++cursor.current;
    const uint8_t* tag = value.tag();
    if (!tag)
        return def;
    const uint8_t type = *tag & 0x0F;
    if (type == 1 || type == 2 || type == 3)
        return def;
    const auto converted = value.as_int();
    return converted.valid ? converted.value : def;
}

std::vector<int32_t> two_unit_ids(const unit::unit_t& a, const unit::unit_t& b) {
    return {a.id, b.id};
}

} // namespace quillon::battle::logic
