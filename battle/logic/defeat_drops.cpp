#include "battle/logic/defeat_drops.h"

#include "battle/logic/btFloorQueries.h"
#include "battle/logic/floor_entries.h"
#include "battle/state/battle_state.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "qlib/Xorshift.h"
#include "qlib/btConfig.h"
#include "script/LuaScript.h"

#include <algorithm>
#include <optional>

namespace quillon::battle::logic {

namespace {

// The built-in rates of bosses, in percent.
constexpr float boss_rates[2] = {100.0f, 100.0f};

// A rate in percent as a chance on the dungeon record's 32-bit generator: 100 or more always, 0 or less
// never.
bool rate_passes(float percent) {
    const double r = double(percent) * 0.01;
    if (r >= 1.0)
        return true;
    if (!(r > 0.0))
        return false;
    data::dungeon_t& record = data::dungeon().edit();
    return Xorshift::bernoulli32(record.seed[chance_seed], r);
}

} // namespace

int32_t kotodama_drop(battle_state_t& state, int32_t unit_id, bool boss) {
    const int32_t base = unit_id / 10 * 10;
    Script* script = Script::Get();
    const std::optional<int32_t> opened =
        first_integer(get_opened_kotodama(script ? script->L : nullptr, base));
    if (!opened || *opened != 0)
        return 0;
    const int32_t text = kotodama_text_id(base, 1);
    if (btText::name(text).empty())
        return 0;
    if (boss)
        return state.kotodama_boss ? text : 0;
    if (!state.kotodama_zako)
        return 0;
    data::dungeon_t& record = data::dungeon().edit();
    const Xorshift::xorshift_t<32> kept = record.seed[chance_seed];
    if (!Xorshift::bernoulli32(record.seed[chance_seed], btConfig::get_double_or(43, 0.0)))
        return 0;
    std::optional<info::unitinf_t> row = info::unit_row(base);
    if (!row)
        row = info::unit_row(unit_id);
    if (row && (row->flags74() & 0x40)) {
        record.seed[chance_seed] = kept;
        return 0;
    }
    return text;
}

int32_t youkon_drop(battle_state_t& state, bool boss, bool alternative) {
    const std::vector<int32_t>& v = data::ivalues();
    const int32_t youkon = v.size() >= 5 ? v[4] : 0;
    const int32_t limit = std::max(btConfig::get_int_or(186, 999), 0);
    if (youkon >= limit || !(boss ? state.youkon_boss : state.youkon_zako))
        return 0;
    std::optional<info::floorinf_t> row = reward_floor_entry(state);
    if (!row)
        return 0;
    const float rate = boss ? boss_rates[alternative ? 1 : 0] : row->f32(alternative ? 80 : 76);
    return rate_passes(rate) ? (boss ? 2 : 1) : 0;
}

int32_t drop_level(battle_state_t& state, int32_t kind) {
    if (kind == 0)
        return 0;
    std::optional<info::floorinf_t> row = reward_floor_entry(state);
    if (!row)
        return 1;
    return row->i8(kind == 2 ? 85 : 84);
}

bool first_family_defeat(const battle_state_t& state, std::set<int32_t>& families,
                         const unit::unit_t& defeated) {
    if (!(defeated.type & 0x200))
        return false;
    if (!(defeated.row && (defeated.row[71] & 0x20)))
        return true;
    const int32_t base = defeated.row_id() / 10 * 10;
    if (families.count(base))
        return false;
    for (const auto& [id, u] : state.units)
        if (u && u.get() != &defeated && (u->type & 0xFF) == 0 && u->row_id() / 10 * 10 == base &&
            u->life() >= 1.0)
            return false;
    families.insert(base);
    return true;
}

int32_t youriki_drop(battle_state_t& state, int32_t unit_id, const unit::unit_t& defeated, bool alternative) {
    std::optional<info::unitinf_t> row = unit_id ? info::unit_row(unit_id) : std::nullopt;
    if (!row || (row->unit_flags() & 0x04))
        return 0;
    const data::int_map_t& counts = data::sections().vyriki.get();
    const auto it = counts.find(unit_id);
    const int32_t count = it == counts.end() ? 0 : it->second;
    int32_t limit = 0;
    const int32_t entries = btConfig::get_int_or(197, 0);
    for (int32_t k = 0; k < entries; ++k)
        limit = std::max(limit, btConfig::get_int_or(uint32_t(198 + 2 * k), 0));
    if (count >= limit)
        return 0;
    const bool ordinary = !(defeated.type & 0x40C) && !first_family_defeat(state, state.lyriki, defeated);
    if (!(ordinary ? state.youriki_zako : state.youriki_boss))
        return 0;
    std::optional<info::floorinf_t> floor = trap_floor_row(state);
    if (!floor)
        return 0;
    const float rate = ordinary ? floor->f32(alternative ? 80 : 76) : boss_rates[alternative ? 1 : 0];
    return rate_passes(rate) ? (ordinary ? 1 : 2) : 0;
}

} // namespace quillon::battle::logic
