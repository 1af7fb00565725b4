#include "battle/logic/logic_helpers.h"

#include "battle/act/action_t.h"
#include "battle/act/unit_records.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"

#include <cmath>

namespace quillon::battle::logic {

unit_snapshot_t snapshot_of(const unit::unit_t& unit) {
    unit_snapshot_t s;
    s.id = unit.id;
    s.row_id = unit.row_id();
    s.row = unit.row;
    s.type = unit.type;
    s.cannot_act = unit.has_condition(0x24000005);
    s.hidden = unit.is_hidden();
    s.hidden_copy = s.hidden;
    s.inactive = unit.inactive;
    s.inactive_or_hidden = unit.inactive || s.hidden;
    return s;
}

void fill_pre_unit(act::detail::pre_unit_t& out, const unit::unit_t& unit) {
    const unit_snapshot_t s = snapshot_of(unit);
    out.id = s.id;
    out.row_id = s.row_id;
    out.row = s.row;
    out.group = s.type;
    out.has_mark = s.cannot_act;
    out.state_a = s.hidden;
    out.state_a_seen = false;
    out.state_a_copy = s.hidden_copy;
    out.state_b = s.inactive;
    out.state_b_seen = false;
    out.visible_state = s.inactive_or_hidden;
    out.visible_seen = false;
}

void fill_pre_unit(act::pre_unit_t& out, const unit::unit_t& unit) {
    fill_pre_unit(static_cast<act::detail::pre_unit_t&>(out), unit);
    out.area = unit.area;
    out.area_now = unit.area;
    out.centre_valid = false;
}

void fill_user(act::user_t& out, const unit::unit_t& unit) {
    fill_pre_unit(static_cast<act::pre_unit_t&>(out), unit);
    out.direction = unit.dir;
}

act::subject_t& subject_in(act::action_t& action, const unit::unit_t& unit) {
    for (act::subject_t& s : action.subjects)
        if (s.id == unit.id)
            return s;
    act::subject_t& s = action.subjects.emplace_back();
    s.id = unit.id;
    s.row_id = unit.current_row_id();
    s.row = unit.current_row();
    s.group = unit.type;
    s.area = unit.area;
    s.area_now = unit.area;
    s.facing = unit.dir;
    return s;
}

user_snapshot_t user_snapshot_of(unit::unit_t& unit, bool flag, bool with_passive_lists,
                                 const uint8_t* skill_row) {
    user_snapshot_t s;
    s.unit = snapshot_of(unit);
    s.state = unit.state;
    s.dir = unit.dir;
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit))
        if (std::shared_ptr<ai_t> record = npc->get_ai())
            s.defeat_number = record->defeat_number;
    s.flag = flag;
    s.passive_86 = unit.passive_86_set(skill_row);
    s.with_passive_lists = with_passive_lists;
    if (with_passive_lists) {
        s.condition_ids = unit.passive_condition_ids();
        s.modifiers = unit.passive_95_modifiers();
    }
    return s;
}

int32_t canonical_skill_id(int32_t skill_id) {
    if (skill_id == 0x220000F6 || skill_id == 0x220000F7 || skill_id == 0x220000FD)
        return 0x220000F0;
    return skill_id;
}

int32_t skill_relation_kind(const uint8_t* skill_row) {
    return skill_row ? (skill_row[84] >> 4) & 0x03 : 0;
}

bool skill_row_special(const uint8_t* skill_row) {
    return skill_row && ((skill_row[84] & 0x80) || (skill_row[80] & 0x40));
}

int32_t count_rule(int8_t b, int32_t n) {
    if (b >= 0)
        return b;
    return std::max(n, -int32_t(b));
}

gauge_change_t make_gauge_change(double a, double b, double c, double d, int32_t n) {
    return {a, b, c, d, 0, n};
}

gauge_change_t make_gauge_value(double a, double b, double c, double d) {
    return {a, b, c, d, 0, 0};
}

void fraction_add(int64_t& accumulator, int64_t v) {
    if ((v < 0 && accumulator > 0) || (v > 0 && accumulator < 0))
        accumulator = 0;
    accumulator += v;
}

int64_t fraction_take(int64_t& accumulator) {
    int64_t unit = btConfig::get_int_or(115, 10000);
    if (unit <= 0)
        unit = 10000; // a unit of 0 or less would divide by zero
    const int64_t magnitude = accumulator < 0 ? -accumulator : accumulator;
    if (magnitude < unit)
        return 0;
    const int64_t sign = accumulator < 0 ? -1 : 1;
    accumulator = sign * (magnitude % unit);
    return sign * (magnitude / unit);
}

int32_t random_between(int32_t a, int32_t b) {
    if (a == b)
        return a;
    return Xorshift::uniform_int128(std::min(a, b), std::max(a, b));
}

void put_unit_self(btText::message_t& text, const unit::unit_t& unit) {
    unit::unit_name_with_color(text, unit);
}

float vector_length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

std::pair<float, float> polar_of(float x, float y) {
    return {std::atan2(y, x), std::sqrt(x * x + y * y)};
}

weak_pair_record_t weak_pair_record(unit::object_t* object, int32_t a, int32_t b) {
    weak_pair_record_t record;
    if (object) {
        std::shared_ptr<unit::object_t> shared = object->shared_object();
        record.first = shared;
        record.second = shared;
    }
    record.a = a;
    record.b = b;
    return record;
}

bool any_unit_has_passive_131(battle_state_t& state, bool restricted) {
    for (const auto& [id, u] : state.units) {
        (void)id;
        if (!u || (restricted && !(u->ally_flags() & 0x02)))
            continue;
        if (u->has_passive(131))
            return true;
    }
    return false;
}

} // namespace quillon::battle::logic
