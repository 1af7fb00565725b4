#include "battle/logic/ai_candidate_steps.h"

#include "battle/logic/ai_usefulness.h"
#include "battle/logic/predicates.h"
#include "battle/state/btRowFields.h"
#include "battle/state/battle_state.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_chain.h"
#include "battle/unit/unit_t.h"
#include "data/Passives.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>

namespace quillon::battle::logic {

namespace {

bool ai_candidate_steps_bit(const uint8_t* row, size_t at, int k) {
    return row && ((row[at] >> k) & 1);
}

const uint8_t* ai_candidate_steps_row_of(const skill_candidate_t& c) {
    return first_skill_row(c.slot.skill_id);
}

bool has_attack_row(const uint8_t* row) {
    for (const uint8_t* effect : skill_effect_rows(row))
        if (row_int(effect, 28) == 2)
            return true;
    return false;
}

void erase_ids(std::vector<skill_candidate_t>& candidates, const std::set<int32_t>& ids, const ai_t* used) {
    if (ids.empty())
        return;
    std::erase_if(candidates, [&](const skill_candidate_t& c) {
        return ids.count(c.slot.skill_id) && (!used || used->ai_set.count(uint32_t(c.slot.skill_id)));
    });
}

// The passive-93 class of a skill by its effect rows: 1 (class A), 2 (class B) or 0 (neither); a skill of
// both classes counts as A.
int32_t rate_class(const uint8_t* row) {
    bool a = false, b = false;
    for (const uint8_t* effect : skill_effect_rows(row)) {
        const int32_t kind = row_int(effect, 28);
        if (kind == 2) {
            (row_int(effect, 32) & 0x2 ? a : b) = true;
        } else if (kind == 3) {
            const int32_t w = row_int(effect, 40);
            a = a || w == 2;
            b = b || w == 4;
        }
        if (a && b)
            break;
    }
    return a ? 1 : b ? 2 : 0;
}

} // namespace

void restrict_by_passives(unit::unit_t& unit, ai_t* ai, std::vector<skill_candidate_t>& candidates) {
    const bool npc = dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr && ai;
    if ((unit.enemy_flags() & 0x02) && unit.has_passive(141)) {
        std::set<int32_t> once;
        unit.any_passive_if(141, [&](const uint8_t* row) {
            once.insert(row_int(row, 16));
            return false;
        });
        if (ai) {
            ai->set_used = true;
            erase_ids(candidates, once, ai);
        }
    }
    const suppression_sets_t sets = collect_suppression_sets(unit);
    erase_ids(candidates, sets.first, nullptr);
    if (npc) {
        ai->set_used = true;
        erase_ids(candidates, sets.second, ai);
    } else {
        erase_ids(candidates, sets.second, nullptr);
    }
}

void note_used_skill(ai_t& ai, int32_t skill_id) {
    if (ai.set_used && skill_id != 0)
        ai.ai_set.insert(uint32_t(skill_id));
}

void add_passive_123_slots(unit::unit_t& unit, std::vector<skill_candidate_t>& candidates) {
    if (!unit.has_passive(123))
        return;
    auto set = [](int32_t w) { return w != 0 && w != INT32_MIN; };
    std::vector<skill_candidate_t> added;
    battle_state_t* battle = unit.state;
    unit.any_passive_if(123, [&](const uint8_t* row) {
        const int32_t mode = int32_t(row_real(row, 36) + 0.1f);
        const int32_t subject = row_int(row, 16);
        bool applies = mode == 0;
        if (mode == 1)
            applies = battle && battle->stage_record && (*battle->stage_record)[3] == (subject & 0xFF);
        else if (mode == 2 || mode == 3) {
            bool present = false;
            if (battle)
                for (const auto& [id, u] : battle->units)
                    if (u && u->life() >= 1.0 && u->row && row_int(u->row, 0) == subject) {
                        present = true;
                        break;
                    }
            applies = present == (mode == 2);
        }
        if (!applies)
            return false;
        const int32_t from = row_int(row, 20), to = row_int(row, 24);
        bool matched = false, flagged = false;
        if (set(from))
            std::erase_if(candidates, [&](const skill_candidate_t& c) {
                if (c.slot.skill_id != from)
                    return false;
                matched = true;
                flagged = flagged || c.flag != 0;
                return true;
            });
        if (!set(to))
            return false;
        int16_t low = 0, high = 0;
        std::memcpy(&low, row + 28, 2);
        std::memcpy(&high, row + 30, 2);
        added.push_back({{to, low, high, row_real(row, 32)}, 0, uint8_t(matched ? flagged : true)});
        return false;
    });
    candidates.insert(candidates.end(), added.begin(), added.end());
}

void drop_attacks_beside_chain(const unit::unit_t& unit, const unit::unit_t* reference,
                               std::vector<skill_candidate_t>& candidates) {
    if (!(unit.ally_flags() & 0x02) || !reference)
        return;
    const auto* holder = dynamic_cast<const unit::has_unit_chain_t*>(reference);
    if (!holder || holder->chain_records.empty())
        return;
    std::erase_if(candidates,
                  [](const skill_candidate_t& c) { return has_attack_row(ai_candidate_steps_row_of(c)); });
}

void expand_skill_family(const unit::unit_t& unit, std::vector<skill_candidate_t>& candidates) {
    if (!unit.row || !(unit.row[69] & 0x80))
        return;
    auto family = std::find_if(candidates.begin(), candidates.end(), [](const skill_candidate_t& c) {
        const uint8_t* r = ai_candidate_steps_row_of(c);
        return r && row_int(r, 28) == 40;
    });
    if (family == candidates.end())
        return;
    const uint8_t* row = ai_candidate_steps_row_of(*family);
    const skill_candidate_t removed = *family;
    candidates.erase(family);
    for (size_t k = 0; k < 4; ++k) {
        const int32_t id = row_int(row, 32 + 4 * k);
        if (id == 0 || id == INT32_MIN)
            continue;
        skill_candidate_t member = removed;
        member.slot.skill_id = id;
        const float factor = row_real(row, 52 + 4 * k);
        if (!std::isnan(factor))
            member.slot.rate = removed.slot.rate * factor;
        candidates.push_back(member);
    }
}

void order_by_class(const unit::unit_t& unit, std::vector<skill_candidate_t>& candidates) {
    if (unit.has_passive(93))
        std::stable_partition(candidates.begin(), candidates.end(), [](const skill_candidate_t& c) {
            return !ai_candidate_steps_bit(ai_candidate_steps_row_of(c), 84, 7);
        });
    if (!unit.row || !(unit.row[74] & 0x10) || candidates.size() < 2)
        return;
    size_t marker = candidates.size(); // none yet
    for (size_t i = 0; i < candidates.size(); ++i) {
        const uint8_t* r = ai_candidate_steps_row_of(candidates[i]);
        if (ai_candidate_steps_bit(r, 84, 7)) {
            marker = i;
        } else if (ai_candidate_steps_bit(r, 80, 6) && marker < i) {
            std::swap(candidates[marker], candidates[i]);
            marker = i;
        }
    }
}

double candidate_use_rate(unit::unit_t& unit, const ai_t& ai, const skill_candidate_t& candidate,
                          const uint8_t* row, uint32_t turn) {
    double p = double(candidate.slot.rate) / 100.0;
    const int32_t id = candidate.slot.skill_id;
    if (unit.has_passive(103))
        for (const auto& [passive, count] : unit.collect_passives(103))
            if (passive.view().target() == id)
                p += double(count) * double(passive.view().f32(32));
    if ((unit.enemy_flags() & 0x02) && turn <= 2 && unit.passive_27_28() != 0 && ai.state_word != 0)
        p = std::min(p + 0.25, std::max(p, 0.75));
    if (ai_candidate_steps_bit(row, 87, 4) && unit.hug)
        p *= 2.0;
    if (unit.has_passive(93) && !is_normal_attack(row)) {
        const int32_t kind = rate_class(row);
        const size_t at = kind == 1 ? 20 : kind == 2 ? 24 : 28;
        uint32_t m = 100;
        bool first = true;
        unit.any_passive_if(93, [&](const uint8_t* r) {
            const int32_t condition = row_int(r, 16);
            if (condition != 0 && !unit.has_condition(condition))
                return false;
            if (first)
                m = 0, first = false;
            m = std::max(m, uint32_t(row_int(r, at)));
            return false;
        });
        p = double(m) * p / 100.0;
    }
    return p;
}

} // namespace quillon::battle::logic
