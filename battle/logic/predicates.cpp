#include "battle/logic/predicates.h"

#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "data/MasterRows.h"
#include "data/StatusRecords.h"

#include <algorithm>
#include <climits>

namespace quillon::battle::logic {

namespace {

constexpr btText::text_id text_trap_ignited = 123;

// An integer parameter counts as given unless it is 0 or the none value 0x80000000.
bool predicates_given(int32_t v) {
    return v != 0 && v != INT32_MIN;
}

struct passive_fields_t {
    int32_t subject, p1, p2, p3;
    float r1, r2;
    explicit passive_fields_t(const uint8_t* row) {
        const info::passiveinf_t p(row);
        subject = p.target();
        p1 = p.i32(20);
        p2 = p.i32(24);
        p3 = p.i32(28);
        r1 = p.f32(32);
        r2 = p.f32(36);
    }
};

bool reservation_held(int32_t id) {
    const data::dung2_t* record = data::dung2_if_present();
    if (!record)
        return false;
    return std::any_of(record->reservations.begin(), record->reservations.end(),
                       [id](const auto& entry) { return entry.second && entry.second->b == id; });
}

bool applies_at_once(const unit::unit_t& unit, const passive_fields_t& f, const override_bytes_t& o) {
    if (unit.ally_flags())
        return o.second == 0;
    if (predicates_given(f.p2))
        return !(o.first & 0x01);
    return o.first == 0;
}

} // namespace

bool chance_passes(double x, Xorshift::xorshift_t<64>& random) {
    return Xorshift::bernoulli(random, x);
}

suppression_sets_t collect_suppression_sets(unit::unit_t& unit, const override_bytes_t& override) {
    suppression_sets_t sets;
    if (unit.has_passive(87)) {
        unit.any_passive_if(87, [&](const uint8_t* row) {
            const passive_fields_t f(row);
            const bool has = unit.has_condition(f.subject);
            if (predicates_given(f.p2) ? has : !has)
                (predicates_given(f.p3) ? sets.first : sets.second).insert(f.p1);
            return false;
        });
    }
    if (!(unit.enemy_flags() & 0x02))
        return sets;
    if (unit.has_passive(117)) {
        const double maximum = unit.max_life();
        const double v = maximum != 0.0 ? unit.life_clamped() / maximum : 0.0;
        unit.any_passive_if(117, [&](const uint8_t* row) {
            const passive_fields_t f(row);
            if (!(double(f.r1) < v && v <= double(f.r2)))
                sets.first.insert(f.subject);
            return false;
        });
    }
    if (unit.has_passive(162)) {
        unit.any_passive_if(162, [&](const uint8_t* row) {
            const passive_fields_t f(row);
            if (reservation_held(f.p1) != predicates_given(f.p2))
                sets.first.insert(f.subject);
            return false;
        });
    }
    if (unit.has_passive(165)) {
        unit.any_passive_if(165, [&](const uint8_t* row) {
            const passive_fields_t f(row);
            if (unit.has_condition(f.p1) != predicates_given(f.p2))
                sets.first.insert(f.subject);
            return false;
        });
    }
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
    if (npc && unit.has_passive(122)) {
        std::shared_ptr<ai_t> ai = npc->get_ai();
        data::any_if(unit.skills(), 122, [&](const info::passiveinf_t& p) {
            const passive_fields_t f(p.data());
            bool applies = applies_at_once(unit, f, override);
            if (!applies && f.r1 > 0.0f) {
                auto cached = ai->unsaved_map.find(f.subject);
                if (cached == ai->unsaved_map.end())
                    cached =
                        ai->unsaved_map.emplace(f.subject, chance_passes(f.r1, ai->streams[0]) ? 1 : 0).first;
                applies = cached->second != 0;
            }
            if (applies)
                (predicates_given(f.p1) ? sets.first : sets.second).insert(f.subject);
            return false;
        });
    }
    return sets;
}

int32_t passive_row_key(const uint8_t* row) {
    const info::passiveinf_t p(row);
    switch (p.kind()) {
    case 87:
    case 116:
    case 130:
        return p.i32(20);
    case 140:
    case 141:
        return p.target();
    default:
        return 0;
    }
}

void collect_skill_restrictions(unit::unit_t& unit, std::vector<const uint8_t*>& rows,
                                const override_bytes_t& override) {
    const suppression_sets_t sets = collect_suppression_sets(unit, override);
    auto remove = [&rows](const std::set<int32_t>& set) {
        if (!set.empty())
            std::erase_if(rows, [&set](const uint8_t* row) { return set.count(passive_row_key(row)) != 0; });
    };
    remove(sets.first);
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit)) {
        std::shared_ptr<ai_t> ai = npc->get_ai();
        ai->set_used = true;
        ai->ai_set.insert(sets.second.begin(), sets.second.end());
    } else {
        remove(sets.second);
    }
}

void restrict_candidates(unit::unit_t& unit, candidate_list_t& candidates, const override_bytes_t& override) {
    const suppression_sets_t sets = collect_suppression_sets(unit, override);
    if (!sets.first.empty())
        std::erase_if(candidates, [&sets](const unit::attack_candidate_t& c) {
            return sets.first.count(candidate_skill_id(c)) != 0;
        });
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit)) {
        std::shared_ptr<ai_t> ai = npc->get_ai();
        ai->set_used = true;
        if (!sets.second.empty())
            std::erase_if(candidates, [&](const unit::attack_candidate_t& c) {
                const int32_t id = candidate_skill_id(c);
                return sets.second.count(id) != 0 && ai->ai_set.count(uint32_t(id)) != 0;
            });
    } else if (!sets.second.empty()) {
        std::erase_if(candidates, [&sets](const unit::attack_candidate_t& c) {
            return sets.second.count(candidate_skill_id(c)) != 0;
        });
    }
}

bool npc_skill_allowed(int32_t skill_id, unit::unit_t& unit, int32_t mode) {
    if (mode == 0)
        return true;
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
    if (!npc)
        return true;
    std::shared_ptr<ai_t> ai = npc->get_ai();
    ai->set_used = true;
    return ai->ai_set.count(uint32_t(skill_id)) ? mode > 0 : mode < 0;
}

// ---- floor objects ----

bool valet_near_object(const unit::lower_t& object, stratum::grid_point cell) {
    if (object.row_kind() == 1014)
        return false;
    if (const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object); trap && trap->ext)
        return false;
    return stratum::cell_distance(object.x, object.z, cell.x, cell.y) < 2;
}

uint32_t count_kind4_traps(battle_state_t& state, bool ignited_only) {
    uint32_t count = 0;
    for (const auto& [cell, object] : state.lowers.entries)
        if (const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get()))
            if (object->row_kind() == 4 && !(ignited_only && trap->ext))
                ++count;
    return count;
}

uint32_t distance_to_player(battle_state_t& state, const stratum::grid_rect& area) {
    std::shared_ptr<unit::player_unit_t> player = state.player();
    if (!player)
        return 0;
    return uint32_t(std::max(0, stratum::rect_distance(player->area, area)));
}

int32_t present_trap_ignition(battle_state_t& state, act::action_t& action) {
    int32_t count = 0;
    for (const auto& [cell, object] : state.lowers.entries) {
        auto* trap = dynamic_cast<unit::ltrap_t*>(object.get());
        if (!trap || !trap->ext)
            continue;
        trap->ext = false;
        ++count;
        action.suborders.push_back(std::make_unique<act::ignite_actor_t>(trap->id, true, true));
        btText::message_t line = btText::expand(text_trap_ignited);
        unit::lower_name_text(line, *trap);
        action.suborders.push_back(std::make_unique<act::show_log_t<8>>(
            action_serial(), basic_string_t<char16_t>(line.text.c_str(), int32_t(line.text.size()))));
    }
    return count;
}

} // namespace quillon::battle::logic
