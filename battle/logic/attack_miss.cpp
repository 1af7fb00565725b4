#include "battle/logic/attack_miss.h"

#include "battle/logic/fighter_t.h"
#include "battle/state/dungeon_roles.h"
#include "battle/unit/unit_t.h"
#include "qlib/qdlFLD.h"

#include <algorithm>

namespace quillon::battle::logic {

namespace {

// Skill row bytes: the kinds (bits 0 and 1 of byte 78), never misses (bit 3 of byte 80), and the signed miss
// chance in percent (byte 79).
constexpr size_t kind_byte = 78;
constexpr size_t miss_chance_byte = 79;
constexpr size_t never_miss_byte = 80;

int32_t decide(fighter_t& target, const attack_data_t& attack) {
    unit::unit_t& unit = *target.unit_ptr;
    const uint8_t* row = attack.skill_row;
    const uint8_t kinds = row ? row[kind_byte] : 0;
    if (unit.life() < 1.0)
        return 1;
    if (row && (row[never_miss_byte] & 0x08))
        return 0;
    if (attack.sure_hit != 0)
        return 0;
    if (unit.has_passive(36)) {
        target.flags[fighter_t::guard_tried] = 1;
        const int32_t answer = attack.counter_decision ? attack.counter_decision() : 2;
        if (answer != 2 && (kinds & 0x01)) {
            target.flags[fighter_t::guarded] = 1;
            return 1;
        }
    }
    if (unit.has_passive(105)) {
        double p = 0.0;
        unit.any_passive_if(105, [&](const uint8_t* passive) {
            double best = 0.0;
            if (kinds & 0x01)
                best = std::max(best, double(fld_detail::le_f32(passive + 32)));
            if (kinds & 0x02)
                best = std::max(best, double(fld_detail::le_f32(passive + 36)));
            p += best;
            return false;
        });
        if (dungeon_chance(p)) {
            target.flags[fighter_t::evaded] = 1;
            return 1;
        }
    }
    const int8_t chance = row ? int8_t(row[miss_chance_byte]) : 0;
    if (chance != 0 && dungeon_chance(chance / 100.0))
        return 1;
    return 0;
}

} // namespace

int32_t attack_misses(miss_memo_t& memo, fighter_t& target, const attack_data_t& attack) {
    if (target.flags[fighter_t::guarded] || target.flags[fighter_t::evaded])
        return 1;
    if (!target.unit_ptr)
        return 1;
    const unit::unit_t* key = target.unit_ptr;
    if (auto it = memo.find(key); it != memo.end())
        return it->second;
    const int32_t result = decide(target, attack);
    memo[key] = result;
    return result;
}

} // namespace quillon::battle::logic
