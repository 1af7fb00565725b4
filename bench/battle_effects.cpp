// Effects on battle units: one effect-table command of 30 pairs (29 spawned silent with their effect pass,
// then the one heard) while 200 effects live in the effect table, on the counting fake device.
#include "battle/interface/actor/effect_table.h"
#include "battle/interface/interface_t.h"
#include "battle/stratum/grid.h"
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "data/MasterTables.h"
#include "effects/catalog/EffectCatalog.h"
#include "qlib/log.h"
#include "scene/driver.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_battle_effects {

namespace {

using namespace quillon;

const char kEffectLayout[] = R"({"record_size": 92, "fields": [
    {"name": "id", "type": "i32", "offset": 0}, {"name": "effect", "type": "i32", "offset": 4},
    {"name": "flags0", "type": "u8", "offset": 8}, {"name": "flags1", "type": "u8", "offset": 9},
    {"name": "flags2", "type": "u8", "offset": 10}, {"name": "scale", "type": "f32", "offset": 12},
    {"name": "height_offset", "type": "f32", "offset": 16}, {"name": "to_height", "type": "f32", "offset": 44},
    {"name": "times", "type": "f64", "offset": 60, "count": 4}]})";

// An effect that lives for ever, or until its first update.
class Spark : public CEffect {
  public:
    explicit Spark(bool lasting) : CEffect(5, 1, 1, 0, 1), lasting(lasting) {}
    bool Update(double) override { return lasting; }
    bool lasting;
};

// Every catalog operation makes one short-lived spark.
struct SparkCatalog : IEffectCatalog {
    CEffect* Call(CatalogOp, const SEffectRequest&, std::span<const CatalogArg>) override {
        return new Spark(false);
    }
};

struct Quiet {
    Quiet() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
    }
};

void EffectCommandOfThirtyPairs(benchmark::State& state) {
    Quiet quiet;
    if (!benchfx::MakeDevice(true)) {
        state.SkipWithError("no device");
        return;
    }
    SparkCatalog catalog;
    SetEffectCatalog(&catalog);
    {
        battletest::ActorStage stage("[]");
        stage.files.set(u"btEffect",
                        testsupport::fld_from_json(kEffectLayout, R"([{"id": 1, "effect": 101, "scale": 1.0,
                            "height_offset": 1.0, "to_height": 0.3, "times": [0, 0.2, 0.3, 0.5]}])"));
        info::invalidate_master_table(u"btEffect");
        stratum::set_grid_size(20, 20);
        for (int i = 0; i < 200; ++i)
            new Spark(true);
        Interface::effect_origin_t origin;
        origin.rect = {{10, 10}, {11, 11}};
        Interface::effect_targets_t targets;
        for (int i = 0; i < 30; ++i)
            targets.points.push_back({float(i % 6) * 3.0f + 1.0f, float(i / 6) * 3.0f + 2.0f});
        for (auto _ : state) {
            driver::node_ptr command = stage.handle.play_effect(1, origin, 2, targets);
            stage.handle.driver()->push(command);
        }
        state.counters["live"] = double(CEffectTable::Get().LiveCount());
        stratum::clear_grid_size();
        info::invalidate_master_table(u"btEffect");
    }
    SetEffectCatalog(nullptr);
    benchfx::DropDevice(true);
}
BENCHMARK(EffectCommandOfThirtyPairs)->Unit(benchmark::kMicrosecond);
// An action on a crowd of targets: the command is made and run in one frame of the presentation.
BENCH_FIGURE("unit effects: a 30-pair effect command over 200 live effects", "EffectCommandOfThirtyPairs",
             "500us", 1.0);

} // namespace

} // namespace bench_battle_effects
