// The battle-logic benchmarks' shared set-up: the unit row layout of their small unit tables, a quiet log,
// the reload of every master table over the files served, and a unit's construction record from the battle's
// seeds.
#pragma once

#include "battle/system/btSystem.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "platform/windows.h"
#include "qlib/log.h"

#include <array>
#include <cstdint>
#include <string>

namespace benchbattle {

// The fields of a "btUnit" row the benchmarks fill: id, type, size and the four stats (life first).
inline constexpr const char* kUnitLayout =
    R"({"record_size": 76, "fields": [{"name": "id", "type": "i32", "offset": 0},
    {"name": "type", "type": "i32", "offset": 12}, {"name": "size", "type": "i32", "offset": 16},
    {"name": "stats", "type": "f32", "offset": 44, "count": 4}]})";

// Sends the log and the debug output nowhere, so the measured loops write no file.
inline void QuietLog() {
    quillon::LOG::SetLogFileNameForTesting(u"");
    SetDebugOutputSink([](const std::string&) {});
}

// Drops every master table's cached rows so they are read again from the files served now.
inline void InvalidateTables() {
    for (const auto& entry : quillon::info::master_tables())
        entry.table().invalidate();
}

// InvalidateTables, then a fresh game state.
inline void ReloadTables() {
    InvalidateTables();
    quillon::data::init_game_state();
}

// A unit of table row `row` at `cell` facing 4, seeded from the battle's four seed words.
inline quillon::battle::unit::unit_init_t UnitInit(quillon::battle::system_t& battle, int32_t row,
                                                   quillon::stratum::grid_point cell, uint32_t type) {
    const std::array<uint32_t, 4> words{battle.seeds.x, battle.seeds.y, battle.seeds.z, battle.seeds.w};
    return quillon::battle::unit::make_unit_init(&battle, *battle.shared_counter,
                                                 quillon::info::unit_row(row)->data(), cell, 4, words, type);
}

} // namespace benchbattle
