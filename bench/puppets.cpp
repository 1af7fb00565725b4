// Battle puppets: reading a large generated puppet data file (500 puppets of 30 motions, each with parts,
// marks and events, and the properties a model puppet carries), and one battle frame's advance and
// preparation of 30 puppets (15 models, 15 sprites) without a device.
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/model_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "battle/interface/puppet/sprite_t.h"
#include "bench/BenchFigure.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/log.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_puppets {

namespace {

std::string GeneratedPuppets(int puppets, int motions) {
    std::string json = R"({"m": {)";
    for (int p = 0; p < puppets; ++p) {
        json += (p ? ",\"" : "\"") + std::string("ENEMY\\\\BEAST") + std::to_string(p) + "\": {";
        json +=
            R"(".l": ["R_HAND", "L_HAND", "HEAD", "L_FOOT"], ".s": [3], ".a": [0, 1], ".r": [0, 1, "locus", 1],)";
        json += R"(".f": ["face", "f0", "f1", [], [], [], [["e0", "e1"], [[2.0, 0], [0.1, 1]]]])";
        for (int m = 0; m < motions; ++m) {
            json += ",\"MOTION" + std::to_string(m) + "\": {";
            json += R"("aA": [[10, 1, "ANIM)" + std::to_string(m) + R"("], [9, 0.25, "STAND"], [1, 0.2]],)";
            json += R"("bE": [[0, 0.1, "se001", 0.8], [2, 0.3, 2, 1.0], [4, 0.2, 0, 0, 0.5], [5, 0.6, 0]],)";
            json += R"("cL": 0.1, "dH": 0.3, "eD": 0.5})";
        }
        json += "}";
    }
    return json + "}}";
}

void ReadPuppetData(benchmark::State& state) {
    const std::string bytes = testsupport::tagged_from_json(GeneratedPuppets(500, 30));
    size_t puppets = 0;
    for (auto _ : state) {
        quillon::puppet::kind_map_t data =
            quillon::puppet::read_puppet_data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        puppets += data.at('M').size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = double(bytes.size());
    benchmark::DoNotOptimize(puppets);
}
BENCHMARK(ReadPuppetData)->Unit(benchmark::kMillisecond);
// The data is read once while any puppet lives, when a battle builds its first one.
BENCH_FIGURE("puppets: reading 500 puppets of 30 motions", "ReadPuppetData", "100ms", 1.0);

// A figure of three bones under a root with a mesh on each, and two animation sets.
const char kFigure[] = R"(xof 0303txt 0032
Frame Root {
 Frame Hip { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }
  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }
  Frame Chest { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }
   Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }
   Frame Head { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; } }
  }
 }
}
AnimTicksPerSecond { 100; }
AnimationSet STAND { Animation { {Chest} AnimationKey { 2; 3; 0; 3; 0,1,0;;, 50; 3; 0,1.1,0;;, 100; 3; 0,1,0;;; } } }
AnimationSet DAMAGE { Animation { {Hip} AnimationKey { 2; 2; 0; 3; 0,1,0;;, 50; 3; 0,1,1;;; } } }
)";

struct FrameWorld {
    testsupport::ProgramFolder folder;
    testsupport::FakeDataFiles files;
    std::vector<std::shared_ptr<quillon::puppet::puppet_t>> puppets;

    FrameWorld() {
        quillon::LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
        folder.Write("mesh/ENEMY/FIGURE.x", kFigure);
        std::vector<sprctool::Cell> cells;
        for (uint16_t f = 1; f <= 4; ++f)
            cells.push_back({0, f, int16_t((f - 1) * 16), 0, 16, 32, -8, -32});
        std::vector<sprctool::Animation> animations;
        for (int d = 0; d < 5; ++d)
            animations.push_back({"STAND_" + std::to_string(d), "s150 p1-4"});
        folder.Write("sprite/UNIT/CH001.spr",
                     spritetest::SpriteBytes(spritetest::Source("SPA5", cells, animations, "")));
        files.set(u"btPuppet", testsupport::tagged_from_json(R"({"M": {"ENEMY\\FIGURE": {".l": ["Head"]}},
            "S": {"UNIT\\CH001": {"STAND": [[8, "STAND"]]}}})"));
        InstallFieldModels();
        for (int i = 0; i < 15; ++i) {
            puppets.push_back(std::make_shared<quillon::puppet::puppet_t>(
                nullptr, 'M', quillon::puppet::wide_t(u"ENEMY\\FIGURE"), 1.0f, false, true));
            puppets.push_back(std::make_shared<quillon::puppet::puppet_t>(
                nullptr, 'S', quillon::puppet::wide_t(u"UNIT\\CH001"), 1.0f, false, true));
        }
        for (size_t i = 0; i < puppets.size(); ++i) {
            quillon::puppet::implement_t& p = *puppets[i]->impl;
            p.position = D3DXVECTOR3(float(i % 6) * 5.0f, 0.0f, float(i / 6) * 5.0f);
            p.holder->target_facing = float(i) * 0.3f;
        }
    }
    ~FrameWorld() {
        puppets.clear();
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
    }
};

// One frame: every puppet advanced by 1/60 s (models in their one substep, sprites stepping), a facing
// change on a third of them, then every one prepared.
void AdvancePuppets(benchmark::State& state) {
    FrameWorld world;
    quillon::inputter::state_t step;
    step.running = true;
    step.dt = step.running_dt = 1.0 / 60;
    size_t frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < world.puppets.size(); ++i) {
            quillon::puppet::implement_t& p = *world.puppets[i]->impl;
            if ((i + frame) % 3 == 0)
                p.holder->target_facing += 0.1f;
            p.advance(step);
        }
        for (const auto& p : world.puppets)
            p->impl->prepare(step);
        ++frame;
    }
    int models = 0, sprites = 0;
    for (const auto& p : world.puppets) {
        if (auto* m = dynamic_cast<quillon::puppet::model_t*>(p->impl->holder.get()))
            models += m->model != nullptr;
        if (auto* s = dynamic_cast<quillon::puppet::sprite_t*>(p->impl->holder.get()))
            sprites += s->sprite != nullptr;
    }
    state.counters["models"] = models;
    state.counters["sprites"] = sprites;
}
BENCHMARK(AdvancePuppets)->Unit(benchmark::kMicrosecond);
// A share of the battle frame's 2 ms.
BENCH_FIGURE("puppets: 30 advanced and prepared in one frame", "AdvancePuppets", "2ms", 1.0);

} // namespace

} // namespace bench_puppets
