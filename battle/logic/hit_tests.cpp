#include "battle/logic/hit_tests.h"

#include "battle/logic/actions/attack_t.h"
#include "battle/logic/actions/standing_actions.h"
#include "battle/logic/attack_miss.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/turn_hooks.h"
#include "battle/state/dungeon_roles.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"
#include "qlib/qdlFLD.h"

#include <cmath>

namespace quillon::battle::logic {

namespace {

data::item_list_t& party_items() {
    return data::item_section(data::item_list_id_t::items).get();
}

// Dead, or protected by its row (byte 70 bit 1).
bool hit_tests_out_of_reach(const unit::unit_t& target) {
    return target.life() < 1.0 || (target.current_row() && (target.current_row()[70] & 0x02));
}

// The chance step the curse, the appraisal and unequipping share: NaN or 1 and more land, 0 and less miss,
// else one real from the chosen one of the two effect streams decides.
int32_t chance_step(double chance, bool second_stream) {
    if (std::isnan(chance) || chance >= 1.0)
        return 0;
    if (chance <= 0.0)
        return 1;
    const double u = Xorshift::canonical32(effect_stream(condition_seed, second_stream));
    return chance > u ? 0 : 1;
}

// A remembered code, or the chance step's code remembered.
int32_t remembered_chance(hit_memo_t& memo, int32_t key, double chance, bool second_stream) {
    if (auto it = memo.find(key); it != memo.end())
        return it->second;
    const int32_t code = chance_step(chance, second_stream);
    memo[key] = code;
    return code;
}

double effect_chance(const uint8_t* effect) {
    return effect ? double(fld_detail::le_f32(effect + 52)) : std::nan("");
}

} // namespace

int32_t curse_hit(hit_memo_t& memo, const unit::unit_t& target, const uint8_t* effect, bool second_stream) {
    if (hit_tests_out_of_reach(target))
        return 1;
    if (effect && fld_detail::le_i32(effect + 32) != 0 && target.has_passive(107))
        return 1;
    const double chance = effect_chance(effect);
    if (!std::isnan(chance)) {
        bool cursed = false;
        for (const data::item_t& item : party_items().items)
            cursed = cursed || item.is_locked();
        if (!cursed)
            return 1;
    }
    return remembered_chance(memo, target.id, chance, second_stream);
}

int32_t appraise_hit(hit_memo_t& memo, const unit::unit_t& target, const uint8_t* effect,
                     bool second_stream) {
    if (hit_tests_out_of_reach(target))
        return 1;
    const double chance = effect_chance(effect);
    if (!std::isnan(chance)) {
        bool unknown = false;
        for (const data::item_t& item : party_items().items)
            unknown = unknown || needs_identification(item);
        if (!unknown)
            return 1;
    }
    return remembered_chance(memo, target.id, chance, second_stream);
}

int32_t capture_hit(hit_memo_t& memo, const unit::unit_t& target, const unit::unit_t* actor,
                    const capture_record_t& record) {
    const uint8_t ally = target.ally_flags();
    if (ally & 0x01)
        return capture_code::refused;
    const bool valet = (ally & 0x02) != 0;
    if (!valet) {
        if (&target == actor)
            return capture_code::refused;
        // The dungeon style's settings are made by every floor set-up and by the game-state reset.
        if (!info::dungeon_style().style_set)
            return capture_code::no_mode;
        if (target.enemy_flags() & 0x06)
            return capture_code::refused;
        if (record.key == 0 || record.limit == 0)
            return capture_code::refused;
    }
    if (auto it = memo.find(target.id); it != memo.end())
        return it->second;
    int32_t code = 0;
    if (!valet) {
        const int32_t attempt = ++data::sections().cvalet.edit()[record.key];
        if (attempt < record.limit) {
            const double chance =
                unit::capture_chance(record.params, record.key, attempt, target.life(), target.max_life());
            Xorshift::xorshift_t<32>& stream = effect_stream(capture_seed);
            bool landed = chance >= 1.0;
            if (!landed && chance > 0.0)
                landed = chance > Xorshift::canonical32(stream);
            if (!landed)
                code = target.is_in_pinch() ? 1 : capture_code::resisted;
        }
    }
    memo[target.id] = code;
    return code;
}

int32_t unequip_hit(hit_memo_t& memo, const unit::unit_t& target, uint32_t group_mask, float chance,
                    bool second_stream) {
    if (!(target.ally_flags() & 0x01))
        return 1;
    data::item_list_t& items = party_items();
    for (int group = 0; group < 3; ++group) {
        if (!(group_mask & (1u << group)))
            continue;
        const data::item_t* item = items.find_equipped(target.row_id(), group);
        if (!item || items.can_unequip(item) != 0)
            continue;
        return remembered_chance(memo, target.id, double(chance), second_stream);
    }
    return 1;
}

int32_t attack_evasion(hit_memo_t& memo, fighter_t& target, attack_t& attack) {
    if (!target.unit_ptr)
        return 1;
    // The attack keeps its memo by unit id; the miss check keys it by the unit itself.
    const unit::unit_t* unit = target.unit_ptr;
    miss_memo_t misses;
    if (auto it = memo.find(unit->id); it != memo.end())
        misses[unit] = it->second;
    attack_data_t data;
    data.skill_row = attack.skill_row();
    data.sure_hit = attack.source_row() ? 1 : 0;
    data.counter_decision = [&] { return attack.reflect_check(target); };
    const int32_t result = attack_misses(misses, target, data);
    if (auto it = misses.find(unit); it != misses.end())
        memo[unit->id] = it->second;
    return result;
}

int32_t curse_hit(hit_memo_t& memo, fighter_t& target, curse_t& curse) {
    if (!target.unit_ptr)
        return 1;
    // The curse draws on the stream of its actor's side.
    const bool second = curse.actor && curse.actor->unit_ptr && curse.actor->unit_ptr->enemy_flags() != 0;
    return curse_hit(memo, *target.unit_ptr, curse.effect, second);
}

} // namespace quillon::battle::logic
