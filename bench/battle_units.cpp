// Battle units and floor objects: the passive test over the three sources with 40 rows each (without an
// allocation per call, counted by this program's own operator new), the normal-attack profile cached and
// built anew, the floor-object lookups on an index of 500 objects, and the enemy state record's stored form
// written and read back.
#include "battle/stratum/grid.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "battle/state/lowers_t.h"
#include "battle/unit/npc_unit_t.h"
#include "bench/BenchFigure.h"
#include "bench/CountingAllocator.h"
#include "data/MasterTables.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench_battle_units {

namespace {

using namespace quillon;
using namespace quillon::battle::unit;

constexpr int32_t unit_id = 0x20000011;
constexpr int32_t skill_source = 101;
constexpr int32_t condition_id = 0x24000001;
constexpr int32_t field_source = 0x2400002F;
constexpr int32_t attack_skill = 0x22000005;

// A unit whose skill table and condition list are its own, and which takes a prepared field-condition set.
class Unit : public npc_unit_t {
  public:
    using npc_unit_t::npc_unit_t;
    double life() const override { return 10.0; }
    const data::passive_map_t& skills() const override { return table; }
    const data::condition_map_t& conditions() const override { return list; }
    data::condition_map_t& conditions_mutable() override { return list; }
    void use_field_set(std::shared_ptr<const append_conditions_t> set) { append_cache = std::move(set); }

    data::passive_map_t table;
    data::condition_map_t list;
};

struct Tables {
    testsupport::FakeDataFiles files;
    Tables() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        std::string unit(76, '\0');
        put_le_i32(reinterpret_cast<uint8_t*>(unit.data()), unit_id);
        put_le_i32(reinterpret_cast<uint8_t*>(unit.data()) + 16, 1);
        std::string items(2 * 76, '\0');
        for (int i = 0; i < 2; ++i) {
            uint8_t* r = reinterpret_cast<uint8_t*>(items.data()) + i * 76;
            put_le_i32(r, 0x23000001 + i);
            put_le_i32(r + 12, i == 0 ? 6 : 7);
            put_le_i32(r + 24, 9);
        }
        files.set(u"btUnit", testsupport::fld_table({}, 76, unit + items));
        // 40 rows each for the skills, the condition and the field conditions, of distinct kinds.
        std::string rows;
        auto row = [&](int32_t source, int32_t kind) {
            std::string r(48, '\0');
            uint8_t* p = reinterpret_cast<uint8_t*>(r.data());
            put_le_i32(p, source);
            put_le_i32(p + 4, kind);
            put_le_i32(p + 12, kind);
            put_le_i32(p + 16, kind);
            rows += r;
        };
        for (int k = 0; k < 40; ++k) {
            row(skill_source, 1000 + k);
            row(condition_id, 2000 + k);
            row(field_source, 3000 + k);
        }
        files.set(u"btPassive", testsupport::fld_table({}, 48, rows));
        std::string condition(54, '\0');
        put_le_i32(reinterpret_cast<uint8_t*>(condition.data()), condition_id);
        files.set(u"btCondition", testsupport::fld_table({}, 54, condition));
        // The unit's master teaches the attack at every level.
        std::string master(128, '\0');
        uint8_t* m = reinterpret_cast<uint8_t*>(master.data());
        put_le_i32(m, unit_id);
        put_le_i32(m + 8, attack_skill);
        put_le_i16(m + 12, 0);
        put_le_i16(m + 14, 0x7FFF);
        files.set(u"btMaster", testsupport::fld_table({}, 128, master));
        std::string skill(88, '\0');
        put_le_i32(reinterpret_cast<uint8_t*>(skill.data()), attack_skill);
        put_le_i32(reinterpret_cast<uint8_t*>(skill.data()) + 12, 0x22000099);
        files.set(u"btSkill", testsupport::fld_table({}, 88, skill));
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
    }
};

Tables& tables() {
    static Tables t;
    return t;
}

std::shared_ptr<Unit> MakeUnit() {
    tables();
    unit_init_t init;
    init.id = 0x20000001;
    init.row = info::unit_row(unit_id)->data();
    auto unit = std::make_shared<Unit>(init);
    data::add_passives_of_source(unit->table, skill_source, 1);
    unit->add_condition_passives(info::condition_row(condition_id)->data(), 3);
    auto field = std::make_shared<append_conditions_t>();
    auto [first, last] = info::passive_table().equal_range(field_source);
    for (auto it = first; it != last; ++it) {
        const info::passiveinf_t passive = *it;
        data::condition_entry_t entry;
        entry.first = passive.kind();
        entry.source = passive.source_id();
        entry.passive_row = passive.data();
        field->rows.emplace(passive.kind(), entry);
    }
    unit->use_field_set(field);
    return unit;
}

void HasPassiveOverThreeSources(benchmark::State& state) {
    auto unit = MakeUnit();
    // Kinds of each source and one that none holds.
    const int32_t kinds[8] = {1000, 1039, 2000, 2039, 3000, 3039, 4000, 17};
    uint64_t calls = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        for (int32_t kind : kinds)
            benchmark::DoNotOptimize(unit->has_passive(kind));
        calls += 8;
    }
    const uint64_t allocations = g_allocations.load() - before;
    state.counters["allocations_per_call"] = calls ? double(allocations) / double(calls) : 0.0;
    if (allocations != 0)
        state.SkipWithError("has_passive allocated");
}
BENCHMARK(HasPassiveOverThreeSources);
BENCH_FIGURE("battle units: 8 passive tests over three sources of 40 rows", "HasPassiveOverThreeSources",
             "400ns", 1.0);

void NormalAttackCached(benchmark::State& state) {
    auto unit = MakeUnit();
    for (auto _ : state)
        benchmark::DoNotOptimize(unit->normal_attack().skill_id);
}
BENCHMARK(NormalAttackCached);

void NormalAttackUncached(benchmark::State& state) {
    auto unit = MakeUnit();
    for (auto _ : state) {
        unit->invalidate_caches();
        unit->use_field_set(std::make_shared<append_conditions_t>());
        benchmark::DoNotOptimize(unit->normal_attack().skill_id);
    }
}
BENCHMARK(NormalAttackUncached);
BENCH_FIGURE("battle units: the cached normal attack against building it", "NormalAttackCached",
             "NormalAttackUncached", 1.5);

// 500 objects on a 64 x 64 grid, up to three on a cell.
struct Index {
    battle::lowers_t lowers;
    Index() {
        tables();
        stratum::set_grid_size(64, 64);
        Xorshift::xorshift_t<32> e;
        for (int i = 0; i < 500; ++i) {
            lower_init_t init;
            init.id = 0x20000000 + i;
            init.x = Xorshift::uniform_int32(e, 0, 63);
            init.z = Xorshift::uniform_int32(e, 0, 63);
            lowers.add_object(std::make_shared<lower_t>(init));
        }
        lowers.refresh_index();
    }
};

void ObjectsAtOn500(benchmark::State& state) {
    Index index;
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 7) % 62;
        const stratum::grid_rect rect{{x, x / 2}, {x + 3, x / 2 + 3}};
        benchmark::DoNotOptimize(index.lowers.objects_at(rect, [](lower_t& o) { return o.id < 0; }));
    }
}
BENCHMARK(ObjectsAtOn500);
BENCH_FIGURE("battle units: objects on 3 x 3 cells of an index of 500", "ObjectsAtOn500", "2us", 1.0);

void AnyInRectOn500(benchmark::State& state) {
    Index index;
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 7) % 62;
        benchmark::DoNotOptimize(index.lowers.any_in_rect({{x, x / 2}, {x + 3, x / 2 + 3}}));
    }
}
BENCHMARK(AnyInRectOn500);
BENCH_FIGURE("battle units: any object on 3 x 3 cells of an index of 500", "AnyInRectOn500", "500ns", 1.0);

void EnemyStateWriteAndRead(benchmark::State& state) {
    tables();
    enemy_state_t full;
    full.level = 40;
    full.highest_level = 42;
    full.base_level = 38;
    full.life = 1234.5;
    full.data_id = unit_id;
    full.takeable = 250;
    full.takeable_set = true;
    for (int i = 0; i < 4; ++i) {
        data::item_t item = data::item_ref_t(data::item_row_of(0x23000001 + i % 2), 0);
        if (item.is_unique())
            item.level() = i;
        full.carried.push_back(item);
    }
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = encode_enemy_state(full);
        enemy_state_t back;
        benchmark::DoNotOptimize(decode_enemy_state(bytes, back));
    }
}
BENCHMARK(EnemyStateWriteAndRead);
BENCH_FIGURE("battle units: an enemy record written and read back", "EnemyStateWriteAndRead", "5us", 1.0);

} // namespace

} // namespace bench_battle_units
