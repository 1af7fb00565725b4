// The grid menu's costs: a burst of 100 setter calls followed by one query (one layout for the whole burst),
// a frame of a two-column menu showing 20 rows on the headless GL device (llvmpipe), and the same menu opened:
// made and its first frame drawn.
#include "app/D3DApplication.h"
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "ui/menu2/Menu2.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace bench_ui_grid_menu {

namespace {

std::shared_ptr<menu2::CMenu2> TwoColumns(int rows) {
    auto menu = std::make_shared<menu2::CMenu2>(std::pair{200.0f, 40.0f}, std::pair{600.0f, 24.0f * 20});
    menu->SetColumnCount(2);
    for (int c = 0; c < 2; ++c) {
        menu->currentColumn = c;
        for (int r = 0; r < rows; ++r) {
            const std::string s = "Item " + std::to_string(c) + "-" + std::to_string(r);
            menu->Items().emplace_back(0u, std::u16string(s.begin(), s.end()));
        }
    }
    menu->currentColumn = 0;
    return menu;
}

void SetterBurst(benchmark::State& bench) {
    benchdevice::MakeAppDevice();
    auto menu = TwoColumns(40);
    menu->GetCursor();
    int i = 0;
    for (auto _ : bench) {
        for (int k = 0; k < 100; ++k) {
            menu->GetItem(k % 40)->SetColor(0xFF000000u | uint32_t(++i));
            menu->SetCellSize({0, float(k % 2)});
        }
        benchmark::DoNotOptimize(menu->GetCursor());
    }
}
BENCHMARK(SetterBurst)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("ui: 100 grid-menu setters then one query (one layout)", "SetterBurst", "1ms", 1.0);

void DrawFrame(IDirect3DDevice9* d, menu2::CMenu2& menu) {
    d->BeginScene();
    menu.Draw(false);
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
}

// Steady frames: the menu's first frames, with the driver's first use of their states, are drawn untimed
// before them (GridMenuFirstFrame times a menu's first frame on its own).
void GridMenuFrame(benchmark::State& bench) {
    benchdevice::MakeAppDevice();
    auto menu = TwoColumns(60);
    IDirect3DDevice9* d = D3DApplication::Get()->device;
    for (int i = 0; i < benchdevice::kWarmUpFrames; ++i)
        DrawFrame(d, *menu);
    const uint64_t before = d3d9test::GLDrawCount(d);
    for (auto _ : bench)
        DrawFrame(d, *menu);
    // A few draws a frame: a glyph the text rasterizer could not make would cost one of its own.
    bench.counters["gl_draws"] = double(d3d9test::GLDrawCount(d) - before) /
                                 double(std::max<benchmark::IterationCount>(1, bench.iterations()));
}
BENCHMARK(GridMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCH_FIGURE("ui: a two-column grid menu of 20 visible rows per frame (llvmpipe)", "GridMenuFrame", "16ms",
             1.0);

// Opening the menu in a program that has drawn one before: the menu made and its first frame drawn.
void GridMenuFirstFrame(benchmark::State& bench) {
    benchdevice::MakeAppDevice();
    IDirect3DDevice9* d = D3DApplication::Get()->device;
    {
        auto earlier = TwoColumns(60);
        for (int i = 0; i < benchdevice::kWarmUpFrames; ++i)
            DrawFrame(d, *earlier);
    }
    for (auto _ : bench) {
        auto menu = TwoColumns(60);
        DrawFrame(d, *menu);
        bench.PauseTiming();
        menu.reset();
        bench.ResumeTiming();
    }
}
BENCHMARK(GridMenuFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCH_FIGURE("ui: a two-column grid menu of 20 visible rows, made and its first frame drawn (llvmpipe)",
             "GridMenuFirstFrame", "16ms", 1.0);

} // namespace

} // namespace bench_ui_grid_menu
