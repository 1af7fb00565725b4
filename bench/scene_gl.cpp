// The scene's drawing on the headless GL device: a flat 2D state round trip (every state read, set and
// written back; the battle's 2D layers build several per frame), one 3D-layer draw without a field over 200
// render nodes (every pass and effect layer in order), and the blob shadows of 30 bodies, which cost one draw
// call.
//
// Recorded (llvmpipe, RelWithDebInfo, the shared build machine): a flat state round trip about 1.7 us (no
// draw: the states are shadowed); a layer draw of 200 one-triangle nodes about 4.5 ms wall / 2.8 ms CPU (the
// GL submissions between the passes' state changes dominate); 30 shadows 15-250 us depending on when llvmpipe
// flushes, always one draw call.
#include "app/D3DApplication.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "platform/d3d9/d3d9test.h"
#include "scene/has_3d.h"
#include "scene/shadow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace bench_scene_gl {

namespace {

using namespace quillon;

using benchdevice::MakeAppDevice;

void FlatStateRoundTrip(benchmark::State& bench) {
    MakeAppDevice();
    for (auto _ : bench) {
        graphic::flat_state_t flat;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FlatStateRoundTrip);
BENCH_FIGURE("scene: flat 2D state round trip", "FlatStateRoundTrip", "20us", 1.0);

// Draws a small coloured triangle in its pass.
struct triangle_node : render::node_t {
    triangle_node(int32_t pass, float x) : render::node_t(x), pass(pass), x(x) {}
    void render(const render::param_t& p) override {
        if (p.pass != pass)
            return;
        struct vertex {
            float x, y, z;
            D3DCOLOR c;
        } v[3] = {{x, 0, 0, 0xFFFF0000}, {x + 1, 1, 0, 0xFF00FF00}, {x + 1, 0, 0, 0xFF0000FF}};
        graphic::device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(vertex));
    }
    int32_t pass;
    float x;
};

void LayerDrawWithoutField(benchmark::State& bench) {
    MakeAppDevice();
    core::has_3d_t layer;
    layer.impl->load_field(nullptr); // no field: the default view block's camera, the triangles a few pixels
    layer.impl->advance_camera(1.0 / 60.0);
    std::vector<std::shared_ptr<triangle_node>> nodes;
    for (int i = 0; i < 200; ++i)
        nodes.push_back(layer.impl->renders.weak_list_push_pruned(
            std::make_shared<triangle_node>(i % 8, (float)(i % 40) - 20.0f)));
    IDirect3DDevice9* d = graphic::device();
    d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE); // every node's format
    for (auto _ : bench) {
        d->BeginScene();
        layer.draw([] {}, [](core::has_3d_t::LAYER) {});
        d->EndScene();
    }
}
BENCHMARK(LayerDrawWithoutField)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("scene: 3D layer draw without field, 200 render nodes", "LayerDrawWithoutField", "8ms", 1.0);

// The blob picture belongs to the game folder; the cost measured here is the geometry's.
struct no_texture : graphic::texture_t {
    void acquire() override {}
};

void ThirtyShadows(benchmark::State& bench) {
    MakeAppDevice();
    core::has_3d_t layer;
    auto shadow = std::make_shared<core::ROUND_SHADOW::shadow_t>(std::make_shared<no_texture>());
    layer.impl->shadows.push_back(shadow);
    IDirect3DDevice9* d = graphic::device();
    int32_t frame = 0;
    uint64_t draws = 0;
    for (auto _ : bench) {
        for (int b = 0; b < 30; ++b) {
            const float x = (float)(b % 6) * 3.0f, z = (float)(b / 6) * 3.0f;
            const uint16_t base = (uint16_t)shadow->vertices.size();
            for (int k = 0; k < 4; ++k)
                shadow->vertices.push_back(
                    {{x + (k & 1), 0.0f, z + (k >> 1), 0x80FFFFFF}, (float)(k & 1), (float)(k >> 1)});
            for (uint16_t i : {0, 1, 2, 2, 1, 3})
                shadow->indices.push_back((uint16_t)(base + i));
        }
        const uint64_t before = d3d9test::DrawCount(d);
        d->BeginScene();
        layer.impl->draw_shadows(render::param_t{nullptr, 0, ++frame, 0, 0});
        d->EndScene();
        draws += d3d9test::DrawCount(d) - before;
    }
    bench.counters["draw calls per frame"] = (double)draws / (double)bench.iterations();
}
BENCHMARK(ThirtyShadows)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("scene: blob shadows of 30 bodies (one draw call)", "ThirtyShadows", "500us", 1.0);

} // namespace

} // namespace bench_scene_gl
