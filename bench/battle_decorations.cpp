// The battle frame with decorated actors: 30 actors with two auras each, condition marks and footers, radar
// markers refreshed, beside 200 live effects: one frame of the effect update, the core's advance walk and
// the 2D draw. Run on the counting fake device (the program's own CPU time) and on the headless GL device.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/auras.h"
#include "battle/interface/actor/footer.h"
#include "battle/interface/interface_t.h"
#include "battle/stratum/grid.h"
#include "bench/BenchEffectDevice.h"
#include "bench/BenchFigure.h"
#include "effects/catalog/EffectCatalog.h"
#include "qlib/log.h"
#include "scene/graphic_scopes.h"
#include "scene/has_3d.h"
#include "tests/support/battle/ActorStage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_battle_decorations {

namespace {

using namespace quillon;

// Sprite figures without a sprite file: the actors' own cost, not their bodies'.
const char kRows[] = R"([{"race": 1, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 2}])";

// An effect that lives for ever, or until its first update.
class Spark : public CEffect {
  public:
    explicit Spark(bool lasting) : CEffect(5, 1, 1, 0, 1), lasting(lasting) {}
    bool Update(double) override { return lasting; }
    bool lasting;
};

// Every ring spawner makes one short-lived spark, as the catalogue's sparkles do.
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

void DecoratedBattleFrame(benchmark::State& state, bool fake) {
    Quiet quiet;
    if (!benchfx::MakeDevice(fake)) {
        state.SkipWithError("no device");
        return;
    }
    SparkCatalog catalog;
    SetEffectCatalog(&catalog);
    stratum::set_grid_size(20, 20);
    {
        battletest::ActorStage stage(kRows);
        core::update_view_snapshot();
        const Interface::interface_t& h = stage.handle;
        std::vector<std::shared_ptr<Interface::actor_t>> actors;
        for (int32_t unit = 1; unit <= 30; ++unit) {
            Interface::unit_actor_init_t init;
            init.unit = unit;
            init.race = 1;
            init.cell = {unit % 10 + 5, unit / 10 * 3 + 10};
            init.marker_kind = unit % 2 ? 7 : 3;
            std::shared_ptr<Interface::actor_t> a = h.implement->create_actor(&init);
            a->set_conditions({3, 5}, {{1 + unit % 3, 1.0f, 1.0f}, {14 + unit % 8, 1.0f, 1.0f}});
            a->set_footer_hp(0, 40.0 + unit, 80.0);
            actors.push_back(a);
        }
        h.implement->marker_mode = 0xFF;
        for (int i = 0; i < 200; ++i)
            new Spark(true);
        const graphic::draw_context_t context(graphic::identity_matrix());
        int64_t frame = 0;
        for (auto _ : state) {
            effectTimeStep = 0;
            CEffect::UpdateAll(1.0 / 60);
            stage.Step(1.0 / 60);
            h.implement->update_markers(false);
            if (frame % 30 == 0)
                actors[size_t(frame / 30 % 30)]->set_footer_hp(0, double(frame % 80), 80.0);
            stage.core->drawers->draw_all(context);
            ++frame;
        }
        state.counters["live"] = double(CEffectTable::Get().LiveCount());
        actors.clear();
    }
    CEffect::ClearAll();
    stratum::clear_grid_size();
    Interface::reset_footer_tokens();
    SetEffectCatalog(nullptr);
    benchfx::DropDevice(fake);
}
void DecoratedBattleFrameFake(benchmark::State& state) {
    DecoratedBattleFrame(state, true);
}
void DecoratedBattleFrameGL(benchmark::State& state) {
    DecoratedBattleFrame(state, false);
}
BENCHMARK(DecoratedBattleFrameFake)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecoratedBattleFrameGL)->Unit(benchmark::kMicrosecond);
// The battle frame's share of the presentation: within 2 ms of CPU on the null device.
BENCH_FIGURE("decorations: a battle frame of 30 decorated actors over 200 effects",
             "DecoratedBattleFrameFake", "2ms", 1.0);

} // namespace

} // namespace bench_battle_decorations
