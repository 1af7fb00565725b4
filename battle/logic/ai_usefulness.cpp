#include "battle/logic/ai_usefulness.h"

#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/predicates.h"
#include "battle/state/btRowFields.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "data/ParamSets.h"

#include <algorithm>
#include <cstring>

namespace quillon::battle::logic {

namespace {

// The effect kind whose rows carry the usage conditions of a "usage-rate" parameter set.
constexpr int32_t usage_condition_kind = 65;

ai_t* ai_usefulness_controller_of(unit::unit_t& u) {
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&u))
        return npc->get_ai().get();
    return u.ai.get();
}

} // namespace

int32_t cached_usefulness(unit::unit_t& actor, const std::shared_ptr<unit::unit_t>& candidate,
                          const uint8_t* record, usefulness_cache_t& cache, const usefulness_test_t& test,
                          int32_t verdict) {
    if (!candidate || !record ||
        !data::target_mask_t::accepts(uint32_t(row_int(record, 72)), candidate->ally_flags(),
                                      candidate->enemy_flags()))
        return not_judged;
    if (auto it = cache.find(candidate.get()); it != cache.end())
        return it->second;
    const int32_t answer = test ? test(actor, candidate.get(), record, verdict) : int32_t(not_judged);
    cache[candidate.get()] = answer;
    return answer;
}

bool evaluate_direction_groups(unit::unit_t& actor, std::vector<direction_group_t>& groups,
                               const uint8_t* record, usefulness_cache_t& cache,
                               const usefulness_test_t& test, std::set<int32_t>* objections,
                               bool player_first) {
    const int32_t facing = actor.dir;
    bool judged = false;
    for (direction_group_t& group : groups) {
        actor.dir = group.direction;
        std::vector<std::shared_ptr<unit::unit_t>> order = group.candidates;
        if (player_first && order.size() >= 2)
            std::stable_partition(order.begin(), order.end(),
                                  [](const auto& u) { return u && (u->ally_flags() & 0x01); });
        int32_t verdict = 0;
        for (const auto& candidate : order) {
            const int32_t a = cached_usefulness(actor, candidate, record, cache, test, verdict);
            int32_t code = 0;
            if (a == use_it) {
                ++group.uses;
                code = 1;
            } else if (a == objection) {
                if (objections)
                    objections->insert(group.direction);
                code = 2;
            } else if (a != not_judged) {
                code = 2;
            }
            if (code != 0) {
                judged = true;
                if (verdict == 0)
                    verdict = code;
            }
        }
    }
    actor.dir = facing;
    return judged;
}

bool evaluate_single_target(unit::unit_t& actor, target_entry_t& entry, const uint8_t* record,
                            usefulness_cache_t& cache, const usefulness_test_t& test,
                            std::set<int32_t>* objections) {
    const int32_t a = cached_usefulness(actor, entry.unit, record, cache, test, 0);
    if (a == use_it) {
        entry.marked = true;
        return true;
    }
    if (a == objection) {
        if (objections)
            objections->insert(actor.dir);
        return true;
    }
    return a != not_judged;
}

uint32_t count_living_side_units(const unit::unit_t& actor, battle_state_t& state) {
    const bool friendly = actor.ally_flags() != 0;
    if (!friendly && actor.enemy_flags() == 0)
        return 0;
    uint32_t count = 0;
    for_each_registered_unit(state, [&](unit::unit_t& u) {
        if ((friendly ? u.ally_flags() != 0 : u.enemy_flags() != 0) && u.life() >= 1.0)
            ++count;
        return false;
    });
    return count;
}

int32_t test_usage_condition(unit::unit_t& actor, unit::unit_t*, const uint8_t* record, int32_t verdict) {
    if (verdict == 1)
        return use_it;
    if (verdict != 0)
        return objection;
    int32_t key = row_int(record, 32);
    if (key == 0)
        key = row_int(record, 0);
    key = int32_t(uint32_t(key) & 0xFF7FFFFFu);
    const data::tagged_value_t& set = data::btparam_entry(key);
    const data::tagged_value_t usage = set.member("usage-rate");
    // An empty object counts as absent.
    if (!usage.is_object() || usage.size() == 0)
        return use_it;
    ai_t* ai = ai_usefulness_controller_of(actor);
    if (!ai)
        return use_it;
    const Xorshift::xorshift_t<64> g = ai->streams[2];
    ai->streams[2].discard(1);
    auto draw = [&g](double p) {
        Xorshift::xorshift_t<64> copy = g;
        return Xorshift::bernoulli(copy, p);
    };
    const double life_limit = data::param_number(usage, "life", 0.0);
    if (life_limit > 0.0) {
        const double max_life = actor.max_life();
        double life = actor.life() < 1.0 ? 0.0 : std::min(actor.life(), max_life);
        if (life / std::max(max_life, 1.0) >= life_limit)
            return objection;
    }
    battle_state_t* state = actor.state;
    const double d = data::param_number_at(
        usage, "distance", [&]() -> uint32_t { return state ? distance_to_player(*state, actor.area) : 0u; },
        1.0);
    const double f = data::param_number_at(
        usage, "friendly-unit", [&]() { return state ? count_living_side_units(actor, *state) : 0u; }, 0.0);
    if (f > 0.0 && draw(f * d))
        return use_it;
    auto traps = [&](bool ignited_only) { return state ? count_kind4_traps(*state, ignited_only) : 0u; };
    const double t = data::param_number_at(
        usage, "trap", [&]() { return traps(false); }, 0.0);
    if (t > 0.0 && !draw(t * d))
        return use_it;
    const double r = data::param_number_at(
        usage, "ignited-trap", [&]() { return traps(true); }, 0.0);
    if (r > 0.0 && draw(r * d))
        return use_it;
    return objection;
}

usefulness_test_t usefulness_test_of(int32_t kind) {
    if (kind == usage_condition_kind)
        return test_usage_condition;
    const usage_rule_t rule = usage_rule_of(kind);
    if (!rule)
        return {};
    return [rule](unit::unit_t& actor, unit::unit_t* candidate, const uint8_t* record, int32_t verdict) {
        return candidate ? rule(actor, *candidate, record, verdict) : int32_t(not_judged);
    };
}

bool has_usefulness_test(int32_t kind) {
    return kind == usage_condition_kind || usage_rule_of(kind) != nullptr;
}

bool judged_record(const uint8_t* record) {
    return record && (record[85] & 0x10) && !(record[86] & 0x20) && has_usefulness_test(row_int(record, 28));
}

std::vector<const uint8_t*> skill_effect_rows(const uint8_t* use_row) {
    std::vector<const uint8_t*> rows;
    if (!use_row)
        return rows;
    auto [first, last] = find_attack_records(int32_t(uint32_t(row_int(use_row, 0)) | 0x800000u));
    for (auto it = first; it != last; ++it)
        rows.push_back((*it).data());
    rows.push_back(use_row);
    return rows;
}

} // namespace quillon::battle::logic
