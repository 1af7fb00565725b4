// The attack's damage computation: a plain hit, and a critical hit whose attacker holds critical, kin and
// class passives and whose target holds resistances; the allocations per call are counted by this program's
// own operator new.
#include "battle/act/unit_records.h"
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/fighter_values.h"
#include "battle/unit/npc_unit_t.h"
#include "bench/BenchFigure.h"
#include "bench/CountingAllocator.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace bench_battle_attack {

namespace {

using namespace quillon;
using namespace quillon::battle;

constexpr int32_t attacker_row = 0x20000011, target_row = 0x20000012, kin = 0x28000005;
constexpr int32_t attacker_source = 101, target_source = 102;

using Unit = battletest::BenchUnit;

struct Tables {
    testsupport::FakeDataFiles files;
    Tables() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        std::string units(2 * 76, '\0');
        for (int i = 0; i < 2; ++i) {
            uint8_t* r = reinterpret_cast<uint8_t*>(units.data()) + i * 76;
            put_le_i32(r, i == 0 ? attacker_row : target_row);
            put_le_i32(r + 12, 1);
            put_le_i32(r + 16, 1);
            if (i == 1)
                put_le_i32(r + 28, kin);
            const float stats[4] = {300.0f, 40.0f, 20.0f, 10.0f};
            std::memcpy(r + 44, stats, sizeof stats);
        }
        files.set(u"btUnit", testsupport::fld_table({}, 76, units));
        // The attacker: critical chances (20), a kin multiplier (57), class-1 damage (96) and a multiplier
        // (8); the target: resistances (7), a multiplier (9) and a weakness (44).
        std::string rows;
        auto row = [&](int32_t source, int32_t id, int32_t kind, int32_t value, float a, float b) {
            std::string r(48, '\0');
            uint8_t* p = reinterpret_cast<uint8_t*>(r.data());
            put_le_i32(p, source);
            put_le_i32(p + 4, id);
            put_le_i32(p + 12, kind);
            put_le_i32(p + 16, value);
            std::memcpy(p + 32, &a, 4);
            std::memcpy(p + 36, &b, 4);
            std::memcpy(p + 40, &b, 4);
            rows += r;
        };
        row(attacker_source, 1, 20, 0, 0.3f, 0.3f);
        row(attacker_source, 2, 57, kin, 0.0f, 0.5f);
        row(attacker_source, 3, 96, 0, 0.1f, 2.0f);
        row(attacker_source, 4, 8, 0, 0.0f, 0.2f);
        row(target_source, 1, 7, 0, 0.0f, -0.1f);
        row(target_source, 2, 9, 0, 0.0f, 0.1f);
        row(target_source, 3, 44, 1, 1.2f, 0.0f);
        files.set(u"btPassive", testsupport::fld_table({}, 48, rows));
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        data::reset_game_state();
        data::init_game_state();
    }
};

std::shared_ptr<Unit> MakeUnit(int32_t row, int32_t source) {
    static Tables tables;
    unit::unit_init_t init;
    init.id = 0x20000001 + row;
    init.row = info::unit_row(row)->data();
    init.type = 0x100;
    auto u = std::make_shared<Unit>(init);
    u->life_value = 300.0;
    if (source)
        data::add_passives_of_source(u->skill_table, source, 1);
    return u;
}

void RunDamage(benchmark::State& state, bool with_passives) {
    auto a = MakeUnit(attacker_row, with_passives ? attacker_source : 0);
    auto t = MakeUnit(target_row, with_passives ? target_source : 0);
    logic::fighter_t attacker(a), target(t);
    std::array<uint8_t, 88> row{};
    const int32_t kind = 2, attribute = 1;
    const float mul = 1.5f, add = 4.0f, bonus = 1.0f;
    std::memcpy(row.data() + 28, &kind, 4);
    row[32] = 0x01;
    std::memcpy(row.data() + 52, &mul, 4);
    std::memcpy(row.data() + 56, &add, 4);
    std::memcpy(row.data() + 60, &bonus, 4);
    std::memcpy(row.data() + 68, &attribute, 4);
    const logic::passive_source_t source(nullptr, a.get());
    act::subject_t subject;
    logic::damage_input_t in;
    in.attacker = &attacker;
    in.source = &source;
    in.target = &target;
    in.effect = row.data();
    in.subject = &subject;
    in.life = 300.0;
    uint64_t calls = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(logic::compute_damage(in).damage);
        ++calls;
    }
    state.counters["allocations_per_call"] =
        calls ? double(g_allocations.load() - before) / double(calls) : 0.0;
}

void ComputeDamagePlain(benchmark::State& state) {
    RunDamage(state, false);
}
BENCHMARK(ComputeDamagePlain);

void ComputeDamageWithPassives(benchmark::State& state) {
    RunDamage(state, true);
}
BENCHMARK(ComputeDamageWithPassives);

BENCH_FIGURE("battle attack: one plain hit's damage vs 2 us", "ComputeDamagePlain", "2us", 1.0);
BENCH_FIGURE("battle attack: a hit's damage with passives on both sides vs 10 us",
             "ComputeDamageWithPassives", "10us", 1.0);

} // namespace

} // namespace bench_battle_attack
