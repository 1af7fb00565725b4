#include "battle/logic/skill_usability.h"

#include "battle/state/battle_state.h"
#include "battle/unit/registry.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace quillon::battle {

namespace {

bool world_stopped(const battle_state_t* system) {
    return system && system->condition_record.stw && system->condition_record.stw->value != 0;
}

} // namespace

namespace unit {

uint32_t unit_t::bar_word() const {
    uint32_t bars = 0;
    for (const auto& [passive, count] : collect_passives(25)) {
        (void)count;
        if (passive.row)
            bars |= uint32_t(info::passiveinf_t(passive.row).target());
    }
    return bars;
}

int32_t unit_t::action_block_reason() const {
    if (row_flag_2_unless_40())
        return 1;
    if (enemy_flags() != 0 && world_stopped(state))
        return 6;
    if (!has_passive(54))
        return 0;
    return 2 + (has_condition(0x24000004) ? 1 : 0) + (has_condition(0x24000002) ? 2 : 0);
}

bool unit_t::can_move() const {
    if (row_flag_2_b() || action_block_reason() != 0)
        return false;
    if (any_passive_if(25,
                       [](const uint8_t* row) { return (info::passiveinf_t(row).target() & 0x0002) != 0; }))
        return false;
    return !in_hug(*this);
}

bool unit_t::can_use_skills() const {
    if (action_block_reason() != 0)
        return false;
    if (!has_passive(25))
        return true;
    return ((0x0F38u & ~bar_word()) & 0x0F38u) != 0;
}

bool unit_t::can_weapon_attack() const {
    return !any_passive_if(
        25, [](const uint8_t* row) { return (info::passiveinf_t(row).target() & 0x0100) != 0; });
}

} // namespace unit

namespace logic {

namespace {

int32_t word(const uint8_t* row, size_t at) {
    int32_t v;
    std::memcpy(&v, row + at, 4);
    return v;
}

bool target_mask_bit(const uint8_t* row, int bit) {
    return (row[72 + bit / 8] >> (bit % 8)) & 1;
}

// The living registered valets in registry order (with `living`, life of at least 1 and no kind-131
// passive).
std::vector<unit::valet_unit_t*> chain_valets(battle_state_t& system) {
    std::vector<unit::valet_unit_t*> out;
    for_each_registered_unit(system, [&](unit::unit_t& u) {
        if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&u))
            out.push_back(valet);
        return false;
    });
    return out;
}

} // namespace

bool skill_target_info_flag(const uint8_t* row) {
    if (!row)
        return false;
    switch (word(row, 28)) {
    case 2:
    case 9:
    case 11:
    case 18:
    case 34:
        return true;
    case 4: {
        const std::optional<info::conditioninf_t> condition = info::condition_row(word(row, 32));
        return condition && (condition->flags51() & 0x01);
    }
    case 8:
        return word(row, 32) < 0 || word(row, 36) < 0 || word(row, 40) < 0;
    default:
        return false;
    }
}

bool skill_passes_bars(const uint8_t* row, uint32_t bars) {
    if (bars == 0 || !row)
        return true;
    if (((bars & 0x0008) && (row[84] & 0x80)) || ((bars & 0x0010) && (row[85] & 0x01)) ||
        ((bars & 0x0020) && (row[85] & 0x08)))
        return false;
    if ((row[85] & 0x04) && (bars & 0x0E00)) {
        if (const std::optional<info::unitinf_t> named = info::unit_row(word(row, 0))) {
            if (((bars & 0x0200) && named->is_group_60()) || ((bars & 0x0400) && named->is_group_61()) ||
                ((bars & 0x0800) && named->is_group_63()))
                return false;
        }
    }
    if ((bars & 0x0080) && skill_target_info_flag(row))
        return false;
    if ((bars & 0x0100) && word(row, 28) == 1)
        return false;
    return true;
}

bool can_use_skill(const unit::unit_t& unit, const uint8_t* row) {
    if (!row || !unit.can_use_skills())
        return false;
    if (unit.has_passive(25)) {
        const uint32_t bars = unit.bar_word();
        if (bars != 0 && !skill_passes_bars(row, bars))
            return false;
    }
    if ((row[85] & 0x80) || (row[86] & 0x01)) {
        if (unit.has_passive(40) ? (row[86] & 0x01) != 0 : (row[85] & 0x80) != 0)
            return false;
    }
    if ((row[87] & 0x04) && unit::in_hug(unit))
        return false;
    if (row[82] & 0x40) {
        const double m = unit.max_life();
        if (std::trunc(unit.life_up_to(m)) < std::trunc(m))
            return false;
    }
    return true;
}

namespace {

// A cost byte of a skill row (4: MP, 5: TP); a negative cost asks as much as a positive one.
int32_t cost_at(const uint8_t* row, size_t at) {
    return std::abs(int32_t(int8_t(row[at])));
}

} // namespace

bool can_afford_skill(const unit::unit_t& unit, const uint8_t* row) {
    if (!can_use_skill(unit, row))
        return false;
    if (unit.state && (unit.state->difficulty.flags() & 0x02))
        return true;
    std::shared_ptr<unit::player_unit_t> player = unit.state ? unit.state->player() : nullptr;
    // Without a player unit on the floor, the status record's gauges as stored.
    const int32_t mp = player ? player->mp() : data::status().get().mp;
    const int32_t tp = player ? player->tp() : data::status().get().tp;
    if (mp < cost_at(row, 4))
        return false;
    if (target_mask_bit(row, 54) && tp < cost_at(row, 5))
        return false;
    return true;
}

bool can_valet_afford_skill(const unit::unit_t& unit, const uint8_t* row) {
    if (!can_use_skill(unit, row))
        return false;
    if (unit.state && (unit.state->difficulty.flags() & 0x02))
        return true;
    std::shared_ptr<unit::player_unit_t> player = unit.state ? unit.state->player() : nullptr;
    // A player whose passive spares the party's TP spares it for the valets' skills as well.
    if (player && player->has_passive(68))
        return true;
    const int32_t tp = player ? player->tp() : data::status().get().tp;
    return tp >= cost_at(row, 5);
}

bool is_usable_now(const unit::unit_t& unit, const uint8_t* row, bool skip) {
    if (!row)
        return false;
    battle_state_t* system = unit.state;
    const int32_t key = word(row, 0);
    if (!skip) {
        if (!can_use_skill(unit, row) || !system)
            return false;
        const std::vector<unit::valet_unit_t*> valets = chain_valets(*system);
        bool any_alive = false, any_listed = false;
        for (unit::valet_unit_t* v : valets)
            if (v->life() >= 1.0) {
                any_alive = true;
                any_listed = any_listed || !v->has_passive(131);
            }
        if (word(row, 12) == 0x220000FC ? !any_listed : !any_alive)
            return false;
        auto [first, last] = find_attack_records(key);
        bool has_kind_75 = false;
        for (auto it = first; it != last; ++it)
            has_kind_75 = has_kind_75 || (*it).kind() == 75;
        if (has_kind_75) {
            bool counted = false, keyed = false;
            for (unit::valet_unit_t* v : valets) {
                if (v->life() < 1.0 || !(v->row_flag_73 || v->has_passive(134)))
                    continue;
                counted = true;
                if (v->valet_key == key) {
                    keyed = true;
                    break;
                }
            }
            if (counted && !keyed)
                return false;
        }
    }
    int16_t dp_need;
    std::memcpy(&dp_need, row + 6, 2);
    if (dp_need != 0) {
        std::shared_ptr<unit::player_unit_t> player = system ? system->player() : nullptr;
        float dp = player ? player->stored_dp() : 0.0f;
        // The deviltry set the battle keeps caps the DP a command may draw on; without one, the DP alone.
        if (system && system->cached_deviltry)
            dp = std::min(dp, float(system->cached_deviltry->max_cost));
        if (dp < float(dp_need))
            return false;
        if (!skip && system) {
            for (unit::valet_unit_t* v : chain_valets(*system))
                if (v->has_condition(0x24000028))
                    return false;
            auto [first, last] = find_attack_records(key);
            for (auto it = first; it != last; ++it) {
                if ((*it).kind() != 71)
                    continue;
                int32_t count = 0;
                for (const auto& [id, stored] : data::dvalet()) {
                    const std::optional<info::unitinf_t> stored_row =
                        info::unit_row(stored.unit ? stored.unit : id);
                    if (stored_row && (stored_row->u8(73) & 0x04))
                        continue;
                    auto on_floor = system->by_row_id.find(id);
                    if (on_floor != system->by_row_id.end() && !on_floor->second.expired())
                        continue;
                    ++count;
                }
                if (count < (*it).parameter(0))
                    return false;
            }
        }
    }
    return true;
}

} // namespace logic

} // namespace quillon::battle
