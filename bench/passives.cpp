// Passives and stats: the party map rebuilt after a game-state change over a full items list (15 items with
// appends and holding passives), and the player's equipment comparison record.
#include "bench/BenchFigure.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Passives.h"
#include "data/UnitStats.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

namespace bench_passives {

namespace {

using namespace quillon::data;

constexpr int32_t hero = 0x20000001;

struct State {
    testsupport::FakeDataFiles files;
    State() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        // Units, 10 stackable kinds granting by holding, 10 weapons, 10 coats.
        std::string units(31 * 76, '\0');
        auto unit = [&](int i, int32_t id, int32_t type, uint8_t flags) {
            uint8_t* r = reinterpret_cast<uint8_t*>(units.data()) + i * 76;
            put_le_i32(r, id);
            put_le_i32(r + 12, type);
            put_le_i32(r + 24, type == 7 ? 1 : 9);
            put_le_f32(r + 44, 5.0f);
            put_le_i32(r + 40, 0x88);
            put_le_f32(r + 48, 1.0f);
            r[68] = flags;
        };
        unit(0, hero, 1, 0);
        for (int i = 0; i < 10; ++i) {
            unit(1 + i, 0x23000000 + i, 6, 0x41);
            unit(11 + i, 0x23000100 + i, 7, 0x09);
            unit(21 + i, 0x23000200 + i, 8, 0x21);
        }
        put_le_i32(reinterpret_cast<uint8_t*>(units.data()) + 20, 0x01); // the hero's equip class
        files.set(u"btUnit", testsupport::fld_table({}, 76, units));
        // Three rows per item and append source, a few for the party sources.
        std::string rows;
        auto row = [&](int32_t source, int32_t kind, int32_t target) {
            std::string r(48, '\0');
            uint8_t* p = reinterpret_cast<uint8_t*>(r.data());
            put_le_i32(p, source);
            put_le_i32(p + 4, kind);
            put_le_i32(p + 12, kind);
            put_le_i32(p + 16, target);
            put_le_f32(p + 32, 1.0f);
            put_le_u32(p + 44, 2);
            rows += r;
        };
        for (int i = 0; i < 10; ++i)
            for (int32_t base : {0x23000000, 0x23000100, 0x23000200})
                for (int k = 0; k < 3; ++k)
                    row(base + i, 1 + k, k);
        for (int32_t source : {0x24800001, 0x24800002, 0x24400001, 0x2c000001, hero})
            for (int k = 0; k < 3; ++k)
                row(source, 10 + k, 0);
        files.set(u"btPassive", testsupport::fld_table({}, 48, rows));
        reset_game_state();
        set_ivalue(0, hero);
        item_list_t& items = item_section(item_list_id_t::items).edit();
        for (int i = 0; i < 15; ++i) {
            item_t item;
            if (i < 5) {
                item.id = 0x23000000 + i;
                item.stack() = 3;
            } else {
                item.id = (i % 2 ? 0x23000100 : 0x23000200) + i % 10;
                item.flags = item_flag::unique | item_flag::identified;
                item.owner() = i < 7 ? hero : 0;
                item.append(0) = 3;
                item.append(1) = 4;
            }
            item.info = item_row_of(item.id);
            items.items.push_back(item);
        }
    }
};

State& state() {
    static State s;
    return s;
}

void BM_PartyPassivesAfterTouch(benchmark::State& bench) {
    state();
    for (auto _ : bench) {
        touch();
        benchmark::DoNotOptimize(party_passives().get());
    }
}

void BM_PlayerEquipmentStats(benchmark::State& bench) {
    state();
    party_passives();
    for (auto _ : bench) {
        equipment_stats_t record = equipment_stats_of(hero, nullptr, true, 0);
        benchmark::DoNotOptimize(record.current[0]);
    }
}

} // namespace

BENCHMARK(BM_PartyPassivesAfterTouch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayerEquipmentStats)->Unit(benchmark::kMicrosecond);

BENCH_FIGURE("passives: party map rebuilt over 15 items", "BM_PartyPassivesAfterTouch", "100us", 1.0);

} // namespace bench_passives
