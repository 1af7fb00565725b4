#include "battle/logic/condition_change.h"

#include "battle/logic/actions/standing_actions.h"
#include "battle/logic/disguise.h"
#include "battle/logic/move_follow_up.h"
#include "battle/state/btText.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/step_evaluators.h"
#include "battle/unit/unit_t.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"
#include "qlib/qdlFLD.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

namespace quillon::battle::logic {

namespace {

constexpr int32_t reaction_condition = 0x24000028, touch_condition = 0x24000006,
                  condition_change_hug_condition = 0x24000007, level_condition = 0x2400002d,
                  standing_face = 0x24000004, closed_eyes = 0x24000010;
constexpr int32_t altered = 0x24000011, disguised = 0x24000019, enlarged = 0x24000012, shrunk = 0x24000035;
constexpr btText::text_id text_level_note = 245;

bool condition_change_holds(const std::vector<int32_t>& list, int32_t id) {
    return std::binary_search(list.begin(), list.end(), id);
}

text_t condition_change_wide(const std::u16string& text) {
    return text.empty() ? text_t() : text_t(text.c_str(), int32_t(text.size()));
}

const uint8_t* own_row(const unit::unit_t& unit) {
    return unit.origin_row;
}

// The body states a list gives: altered, disguised, enlarged (not while disguised) and shrunk.
struct body_state_t {
    bool a = false, d = false, e = false, h = false;
    bool operator==(const body_state_t&) const = default;
};
body_state_t body_of(const unit::unit_t& unit, const std::vector<int32_t>& list) {
    body_state_t s;
    s.a = condition_change_holds(list, altered);
    s.d = condition_change_holds(list, disguised);
    s.e = !s.d && ((unit.enemy_flags() & 0x08) || condition_change_holds(list, enlarged));
    s.h = condition_change_holds(list, shrunk);
    return s;
}

bool small_body(const unit::unit_t& unit, bool disguised_after) {
    return !disguised_after && ((unit.enemy_flags() & 0x04) || (unit.ally_flags() & 0x0C));
}

// The body and footer step, then the aura when the tile passive's state changed.
void present_body(unit::unit_t& unit, const body_state_t& was, const body_state_t& now,
                  const std::vector<int32_t>& after, const condition_callbacks_t& callbacks) {
    bool instant = true;
    if (was.a != now.a && !condition_change_holds(after, 0x24800001))
        instant = false;
    else if (was.e != now.e && !condition_change_holds(after, 0x24800002))
        instant = false;
    else if (was.h != now.h && !condition_change_holds(after, 0x24800003))
        instant = false;
    const uint8_t* record = nullptr;
    int32_t marker = 0;
    footer_value_t value;
    if (now.d)
        if (std::optional<disguise_t> disguise = disguise_identity(unit)) {
            record = disguise->row;
            value.text = std::move(disguise->text);
            marker = disguise->marker;
            instant = true;
        }
    if (now.a) {
        int32_t id = 0x122;
        const bool plain = !(unit.enemy_flags() & 0x04) && !(unit.ally_flags() & 0x0C);
        if ((unit.enemy_flags() & 0x02) || !(now.d || plain)) {
            const uint8_t* own = own_row(unit);
            const int32_t size_class = own ? fld_detail::le_i32(own + 16) : 0;
            id = size_class >= 3 ? 0x125 : size_class == 2 ? 0x124 : 0x123;
        }
        if (const std::optional<info::unitinf_t> row = info::unit_row(id)) {
            record = row->data();
            marker = 0;
        }
    }
    if (!record)
        record = own_row(unit);
    if (!record)
        return;
    const double old_max = unit.computed_max_life();
    const double old_life = unit.life_clamped();
    if (!unit.bind_data(record, now.e, now.h, now.a ? 1 : 0))
        return;
    const double new_max = unit.computed_max_life();
    if (unit.enemy_flags() != 0 && was.e && !now.e) {
        unit.set_life(std::clamp(unit.life(), 1.0, std::max(1.0, new_max)), false);
    } else if (const double grown = std::floor(new_max) - std::floor(old_max); grown >= 1.0) {
        unit.set_life(old_life + grown, false);
    }
    value.life = unit.life();
    value.max_life = unit.max_life();
    value.pinch = unit.is_in_pinch() ? 1 : 0;
    const body_scales_t scales = condition_body_scales(unit, now.h, now.d);
    callbacks.footer(scales.shape, scales.size, scales.shrink, small_body(unit, now.d), instant, marker,
                     value);
    // The new body may switch the tile passive's aura.
    const tile_passive_t aura = tile_passive_state(unit, unit.get_log(), unit.has_passive(79));
    if (aura.changed)
        callbacks.aura(aura.active);
}

void present_hug(unit::unit_t& unit, const std::vector<int32_t>& before, const std::vector<int32_t>& after,
                 const condition_callbacks_t& callbacks) {
    const bool had = condition_change_holds(before, condition_change_hug_condition),
               has = condition_change_holds(after, condition_change_hug_condition);
    if (had && !has) {
        const std::shared_ptr<unit::hug_t> link = unit::chained_unit(unit);
        std::shared_ptr<unit::unit_t> partner = link ? unit::held_of(link.get()) : nullptr;
        if (partner.get() == &unit)
            partner = unit::chained_owner(link.get());
        if (partner && link) {
            const stratum::grid_point cell = unit::hug_return_point(*link);
            if (cell.x != stratum::unset_coord && cell.y != stratum::unset_coord) {
                partner->area = {cell, {cell.x + partner->size, cell.y + partner->size}};
                callbacks.hug_end(*partner, true);
            }
        }
    } else if (!had && has) {
        const std::shared_ptr<unit::hug_t> link = unit::chained_unit(unit);
        if (std::shared_ptr<unit::unit_t> owner = link ? unit::chained_owner(link.get()) : nullptr)
            callbacks.hug_end(*owner, false);
    }
}

uint32_t face_word(const unit::unit_t& unit, const std::vector<int32_t>& list) {
    const uint8_t* row = unit.current_row();
    if (row && (row[75] & 0x01)) {
        uint32_t word = 0;
        for (int32_t id : list)
            if (const std::optional<info::conditioninf_t> c = info::condition_row(id))
                word |= c->flag_word();
        return word;
    }
    if (!condition_change_holds(list, standing_face))
        return 0;
    const std::optional<info::conditioninf_t> c = info::condition_row(standing_face);
    return c ? c->flag_word() : 0;
}

} // namespace

body_scales_t condition_body_scales(const unit::unit_t& unit, bool is_shrunk, bool is_disguised) {
    body_scales_t scales;
    const uint8_t* row = unit.current_row();
    const int32_t shape = row ? fld_detail::le_i32(row + 8) : 0;
    scales.shape = shape == 0x21FFFFFF && row ? fld_detail::le_i32(row) : shape;
    if (!is_disguised && ((unit.enemy_flags() & 0x04) || (unit.ally_flags() & 0x0C)))
        scales.size =
            unit.ally_flags() != 0 ? btConfig::get_float_or(117, 1.0f) : btConfig::get_float_or(118, 1.0f);
    if (is_shrunk) {
        float least = FLT_MAX;
        bool found = false;
        for (const auto& [kind, entry] : unit.conditions()) {
            (void)kind;
            if (entry.source != shrunk || !entry.passive_row)
                continue;
            if (fld_detail::le_i32(entry.passive_row + 12) != 159)
                continue;
            least = std::min(least, fld_detail::le_f32(entry.passive_row + 32));
            found = true;
        }
        scales.shrink = !found || least > 10.0f ? 0.5f : least;
    }
    return scales;
}

face_and_marks_t condition_face_and_passives(const unit::unit_t& unit, const std::vector<int32_t>& before,
                                             const std::vector<int32_t>& after) {
    const uint32_t was = face_word(unit, before), now = face_word(unit, after);
    face_and_marks_t out;
    if ((was ^ now) & (1u << 22))
        out.marks.emplace_back(2, (now >> 22) & 1);
    if ((was ^ now) & (1u << 23))
        out.marks.emplace_back(4, (now >> 23) & 1);
    if (now & (1u << 21))
        out.face = 2;
    else if (now & (1u << 20))
        out.face = 1;
    else if (condition_change_holds(after, closed_eyes))
        out.face = -1;
    else if (now & (1u << 19))
        out.face = 7;
    return out;
}

text_t compose_condition_message(const unit::unit_t& unit, int32_t condition, uint8_t variant,
                                 int32_t& timing, bool& paired) {
    timing = 0;
    paired = false;
    int32_t message = 0;
    switch (condition) {
    case 0x24000001:
        message = 24;
        break;
    case 0x24000002:
        message = 27;
        break;
    case 0x24000003:
        message = 30;
        break;
    case 0x24000004:
        message = 33;
        paired = true;
        break;
    case 0x24000005:
        message = 36;
        break;
    case 0x24000006:
        message = 39;
        break;
    case 0x24000007:
        message = 154 + (variant ? 1 : 0);
        break;
    case 0x24000008:
    case 0x24000009:
        message = 42;
        break;
    case 0x2400000a:
    case 0x2400000b:
    case 0x24000017:
        message = 50;
        break;
    case 0x2400000c:
    case 0x2400000d:
        message = 53;
        break;
    case 0x2400000e:
    case 0x2400000f:
        message = 56;
        break;
    case 0x24000010:
        message = 65;
        break;
    case 0x24000011:
        message = 76;
        break;
    case 0x24000015:
        message = 47;
        timing = 2;
        break;
    case 0x2400001a:
        message = 171;
        break;
    case 0x2400001b:
        message = 68;
        break;
    case 0x2400001f:
        message = 189;
        break;
    case 0x24000021:
        message = 192;
        break;
    case 0x24000022:
        message = 79;
        break;
    case 0x24000023:
        message = 227;
        break;
    case 0x24000032:
        message = 269;
        break;
    case 0x24000035:
        message = 275;
        break;
    case 0x24000036:
        message = 278;
        break;
    default:
        return {};
    }
    btText::message_t line = btText::expand(message);
    unit::unit_name_with_color(line, unit);
    return condition_change_wide(line.text);
}

void compose_condition_change(unit::unit_t& unit, const std::vector<int32_t>& before,
                              const std::vector<int32_t>& after, const std::set<int32_t>& excluded,
                              uint8_t variant, const condition_callbacks_t& callbacks) {
    const bool reaction_removed = condition_change_holds(before, reaction_condition) &&
                                  !condition_change_holds(after, reaction_condition);
    std::shared_ptr<unit::object_t> kept;
    bool reacted = false;
    if (reaction_removed) {
        kept = unit.shared_object();
        reacted = callbacks.reaction_query();
    }
    if (!reacted) {
        const body_state_t was = body_of(unit, before), now = body_of(unit, after);
        if (!(was == now))
            present_body(unit, was, now, after, callbacks);
        if (condition_change_holds(before, touch_condition) != condition_change_holds(after, touch_condition))
            callbacks.touch(condition_change_holds(after, touch_condition));
        if (!(unit.ally_flags() & 0x01) && condition_change_holds(before, level_condition) &&
            !condition_change_holds(after, level_condition)) {
            const level_change_t change = change_level(unit, 1);
            if (change.changed) {
                btText::message_t line = btText::expand(text_level_note);
                line.put_str(condition_change_wide(change.text));
                callbacks.level(info::level_result_t{change.kind, 0, 0}, condition_change_wide(line.text));
            }
        }
    }
    present_hug(unit, before, after, callbacks);
    const face_and_marks_t face = condition_face_and_passives(unit, before, after);
    callbacks.face(face.face);
    for (const auto& [mark, on] : face.marks)
        callbacks.passive(mark, on);
    for (int32_t id : before) {
        if (condition_change_holds(after, id) || excluded.count(id))
            continue;
        int32_t timing = 0;
        bool paired = false;
        const text_t text = compose_condition_message(unit, id, variant, timing, paired);
        if (!text.empty())
            callbacks.log(text, timing, paired);
    }
}

} // namespace quillon::battle::logic
