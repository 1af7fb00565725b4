#include "battle/logic/ai_candidates.h"

#include "battle/logic/range_cells.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/controllers.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <optional>

namespace quillon::battle::logic {

namespace {

constexpr int32_t own_attack = 0x22FFFFFF;
constexpr int32_t ai_candidates_plain_attack = 0x22000001;

std::optional<info::skillinf_t> ai_candidates_row_of(const unit::attack_candidate_t& candidate) {
    const int32_t id = candidate_skill_id(candidate);
    return id ? info::skill_row(id) : std::nullopt;
}

bool marked(const info::skillinf_t& row) {
    return (row.flag_byte(84) & 0x80) || (row.skill_flags() & 0x40);
}

template <class Test>
const unit::attack_candidate_t* first_of(const candidate_list_t& candidates, Test test) {
    for (const unit::attack_candidate_t& c : candidates)
        if (test(c))
            return &c;
    return nullptr;
}

// Byte 84 bit `bit` set, unmarked, and (when asked) of type word 2.
const unit::attack_candidate_t* find_b84(const candidate_list_t& candidates, uint8_t bit, bool attack_type) {
    return first_of(candidates, [bit, attack_type](const unit::attack_candidate_t& c) {
        const std::optional<info::skillinf_t> row = ai_candidates_row_of(c);
        return row && (row->flag_byte(84) & bit) && !marked(*row) && (!attack_type || row->kind() == 2);
    });
}

bool skipped(const unit::unit_t& u) {
    return (u.flag_byte & 0x01) || u.is_hidden();
}

} // namespace

int32_t candidate_skill_id(const unit::attack_candidate_t& candidate) {
    return candidate.entry ? candidate.entry->skill_id : 0;
}

// ---- filters ----

void keep_flagged_skills(candidate_list_t& candidates) {
    std::erase_if(candidates, [](const unit::attack_candidate_t& c) {
        const std::optional<info::skillinf_t> row = ai_candidates_row_of(c);
        return !(row && marked(*row));
    });
}

void drop_attack_skills(candidate_list_t& candidates) {
    std::erase_if(candidates, [](const unit::attack_candidate_t& c) {
        if (!c.entry)
            return true;
        auto [first, last] = find_attack_records(c.entry->skill_id);
        return std::any_of(first, last, [](info::skillinf_t row) { return row.kind() == 2; });
    });
}

void keep_known_skills(candidate_list_t& candidates) {
    std::erase_if(candidates,
                  [](const unit::attack_candidate_t& c) { return !c.entry || !ai_candidates_row_of(c); });
}

void drop_skill_id(candidate_list_t& candidates, int32_t skill_id) {
    std::erase_if(candidates, [skill_id](const unit::attack_candidate_t& c) {
        return candidate_skill_id(c) == skill_id;
    });
}

// ---- finders ----

const unit::attack_candidate_t* find_special_skill(const candidate_list_t& candidates, unit::unit_t& unit) {
    return first_of(candidates, [&unit](const unit::attack_candidate_t& c) {
        const std::optional<info::skillinf_t> row = ai_candidates_row_of(c);
        if (!row)
            return false;
        int32_t base = row->i32(12);
        if (base == own_attack)
            base = unit.normal_attack().skill_id;
        return base != ai_candidates_plain_attack;
    });
}

const unit::attack_candidate_t* find_skill_b78(const candidate_list_t& candidates) {
    return first_of(candidates, [](const unit::attack_candidate_t& c) {
        const std::optional<info::skillinf_t> row = ai_candidates_row_of(c);
        return row && (row->flags78() & 0x01);
    });
}

const unit::attack_candidate_t* find_use_by_id(const candidate_list_t& candidates, int32_t skill_id) {
    return first_of(candidates, [skill_id](const unit::attack_candidate_t& c) {
        return c.entry && c.entry->skill_id == skill_id;
    });
}

const unit::attack_candidate_t* find_skill_b84_5_attack(const candidate_list_t& candidates) {
    return find_b84(candidates, 0x20, true);
}

const unit::attack_candidate_t* find_skill_b84_4(const candidate_list_t& candidates) {
    return find_b84(candidates, 0x10, false);
}

const unit::attack_candidate_t* find_skill_b84_5(const candidate_list_t& candidates) {
    return find_b84(candidates, 0x20, false);
}

const unit::attack_candidate_t* find_skill_b84_5_marked(const candidate_list_t& candidates) {
    return first_of(candidates, [](const unit::attack_candidate_t& c) {
        const std::optional<info::skillinf_t> row = ai_candidates_row_of(c);
        return row && (row->flag_byte(84) & 0x20) && marked(*row);
    });
}

// ---- partitions ----

candidate_list_t::iterator front_strong_skills(candidate_list_t& candidates) {
    return std::partition(candidates.begin(), candidates.end(), [](const unit::attack_candidate_t& c) {
        if (!c.entry || !(c.entry->weight >= 100.0f))
            return false;
        const std::optional<info::skillinf_t> row = ai_candidates_row_of(c);
        return row && !(row->flag_byte(84) & 0x80);
    });
}

std::vector<uint32_t>::iterator front_value(std::vector<uint32_t>& values, uint32_t word) {
    return std::partition(values.begin(), values.end(), [word](uint32_t v) { return v == word; });
}

// ---- target order ----

unit::unit_t* better_target(const std::vector<unit::unit_t*>& candidates, const target_context_t& context) {
    unit::unit_t* best = nullptr;
    auto facing = [&context](const unit::unit_t& u) {
        const stratum::float_point c = u.center();
        return dir8_from_vector({c.x - context.point.x, c.y - context.point.y});
    };
    for (unit::unit_t* c : candidates) {
        if (!c)
            continue;
        if (!best) {
            best = c;
            continue;
        }
        const bool pass_c = context.test && context.test(*c), pass_b = context.test && context.test(*best);
        if (pass_c != pass_b) {
            if (pass_c)
                best = c;
            continue;
        }
        const bool face_c = facing(*c) == context.direction, face_b = facing(*best) == context.direction;
        if (face_c != face_b) {
            if (face_c)
                best = c;
            continue;
        }
        if (stratum::rect_distance(c->area, context.area) < stratum::rect_distance(best->area, context.area))
            best = c;
    }
    return best;
}

// ---- registry passes ----

void nearby_threats(battle_state_t& system, const stratum::grid_rect& reference, const int32_t* room,
                    std::vector<std::pair<const unit::normal_attack_t*, unit::unit_t*>>& out) {
    const bool one_cell = reference.high.x - reference.low.x == 1 && reference.high.y - reference.low.y == 1;
    const int32_t reference_room = room ? *room : stratum::cell_link_at(reference.low);
    unit::for_each_registered_unit(system.object_registry, [&](unit::unit_t& u) {
        const stratum::grid_point o = u.area.low;
        const int32_t distance = one_cell ? stratum::cell_distance(reference.low.x, reference.low.y, o.x, o.y)
                                          : stratum::chebyshev_to_rect(o.x, o.y, reference);
        if (distance > 4 || stratum::cell_link_at(o) != reference_room)
            return false;
        const unit::normal_attack_t& attack = u.normal_attack();
        if (attack.skill_row)
            out.emplace_back(&attack, &u);
        return false;
    });
}

void unit_centres(battle_state_t& system, std::vector<stratum::float_point>& out) {
    unit::for_each_registered_unit(system.object_registry, [&out](unit::unit_t& u) {
        out.push_back(stratum::cell_center(u.area));
        return false;
    });
}

bool anyone_near(battle_state_t& system, const unit::unit_t& asking, int32_t margin) {
    return unit::for_each_registered_unit(system.object_registry, [&](unit::unit_t& u) {
        return !skipped(u) && overlaps_with_margin(asking, u, margin);
    });
}

bool anyone_in_reach(battle_state_t& system, const unit::unit_t& asking, int32_t room_index,
                     const margin_request_t& request) {
    return unit::for_each_registered_unit(system.object_registry, [&](unit::unit_t& u) {
        return !skipped(u) && in_unit_reach(asking, u, room_index, request);
    });
}

// ---- a unit's cell ----

int32_t unit_cell_index(const unit::unit_t& unit) {
    const stratum::grid_point o = unit.area.low;
    if (o.x < 0 || o.y < 0 || uint32_t(o.x) >= stratum::grid_width || uint32_t(o.y) >= stratum::grid_height)
        return -1;
    return stratum::cell_index(o);
}

} // namespace quillon::battle::logic
