// The scene objects' per-frame work: sorting 50 objects and running their tracks (moves, fades and shakes)
// on the recording device.
#include "bench/BenchDevice.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/SceneRunners.h"
#include "tests/support/scene/SceneFixtures.h"

#include <benchmark/benchmark.h>

namespace bench_scene_objects {

namespace {

// The scene objects go before the device does.
struct World : benchdevice::RecordingDevice {
    ~World() { RemoveObjects(nullptr); }
};

// 50 layers over five priorities, each with a looping move, a fade and a shake.
void Populate() {
    RemoveObjects(nullptr);
    for (int i = 0; i < 50; ++i) {
        const std::u16string name =
            u"obj" + std::u16string(1, (char16_t)(u'A' + i % 26)) + (char16_t)(u'0' + i / 26);
        CreateColorLayer(name, 0xFFFFFFFF, i % 5, 64, 64);
        CLayer* layer = FindLayerByName(name);
        layer->x = (float)((i * 37) % 1200);
        TrackList t;
        Track label(Track::kLabel, 0, 0.0);
        label.name = u"loop";
        t.push_back(label);
        t.emplace_back(Track::kMoveBy, 1, 40.0f, 10.0f, -1.0);
        t.emplace_back(Track::kAlpha, 128, -1.0);
        t.emplace_back(Track::kShake, 0, 2.0f, 2.0f, 1.0);
        Track rewind(Track::kRewind, 0, 0.0);
        rewind.name = u"loop";
        t.push_back(rewind);
        SetLayerTracks(layer, t, 0);
    }
}

void SortAndRun(benchmark::State& state) {
    World world;
    Populate();
    for (auto _ : state)
        UpdateSceneObjects(1.0 / 60);
    benchmark::DoNotOptimize(SceneObjects().size());
}
BENCHMARK(SortAndRun);

void SortOnly(benchmark::State& state) {
    World world;
    Populate();
    for (auto _ : state)
        SortSceneObjects();
}
BENCHMARK(SortOnly);

} // namespace

} // namespace bench_scene_objects
