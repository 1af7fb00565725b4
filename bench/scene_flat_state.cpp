// One flat 2D state round trip (every state read, set and written back) on the headless GL device: the
// battle's 2D layers build several per frame inside about 2 ms of CPU.
//
// Recorded (llvmpipe, RelWithDebInfo): about 1.7 us per round trip (no draw: the states are shadowed).
#include "app/D3DApplication.h"
#include "bench/BenchFigure.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "scene/graphic_scopes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

void FlatStateRoundTrip(benchmark::State& bench) {
    g_screen.width = 1280;
    g_screen.height = 720;
    g_picture = ComputePicturePlacement(1280, 720);
    if (!D3DApplication::Create(false)) {
        std::fprintf(stderr, "no Direct3D object\n");
        std::abort();
    }
    InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, false);
    DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
    if (FAILED(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL))) {
        std::fprintf(stderr, "no headless OpenGL device\n");
        std::abort();
    }
    for (auto _ : bench) {
        quillon::graphic::flat_state_t flat;
        benchmark::ClobberMemory();
    }
    D3DApplication::Release();
}
BENCHMARK(FlatStateRoundTrip);
BENCH_FIGURE("scene: flat 2D state round trip", "FlatStateRoundTrip", "20us", 1.0);

} // namespace
