// The menu framework's per-frame costs on the headless GL device (llvmpipe): the widget registry's update
// and draw of 50 widgets (each draws a standard cursor quad), and the blurred backdrop over a full screen at
// 1280 x 720 (the grab squeezed into a 1024 texture and nine taps), steady and its first frame.
#include "app/D3DApplication.h"
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "ui/menu2/Appearance.h"
#include "ui/menu2/Bokeh.h"
#include "ui/menu2/Widgets.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace bench_ui_menus {

namespace {

struct quad_widget : menu2::CWidget {
    quad_widget(float x, float y) : CWidget(x, y), cursor(40, 20) {}
    void Draw(bool) override {
        menu2::SDrawTransform t(x, y, 1, 1);
        cursor.Render(&t);
    }
    uint32_t Input(const menu2::SInputEvent&, uint32_t flags) override { return flags; }
    menu2::CStandardCursorAppearance cursor;
};

void RegistryFrame(benchmark::State& bench) {
    benchdevice::MakeAppDevice();
    std::vector<std::shared_ptr<quad_widget>> widgets;
    for (int i = 0; i < 50; ++i)
        widgets.push_back(std::make_shared<quad_widget>(float(i % 10) * 60.0f, float(i / 10) * 40.0f));
    menu2::CWidgets& registry = menu2::CWidgets::GetInstance();
    IDirect3DDevice9* d = D3DApplication::Get()->device;
    for (auto _ : bench) {
        registry.Update(1.0 / 60);
        d->BeginScene();
        registry.Draw();
        d->EndScene();
        registry.AdvanceSerial();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }
}
BENCHMARK(RegistryFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCH_FIGURE("ui: widget registry update and draw of 50 widgets (llvmpipe)", "RegistryFrame", "16ms", 1.0);

void DrawBokehFrame(IDirect3DDevice9* d, std::shared_ptr<menu2::bokeh_t>& slot) {
    RECT full{0, 0, 1280, 720};
    d->BeginScene();
    menu2::DrawBokeh(slot, &full, 1.0f);
    d->EndScene();
    d->Present(nullptr, nullptr, nullptr, nullptr);
}

// Steady frames: the first ones (the shared texture made, the driver's first copy and draw of the kind) are
// drawn untimed before them; BokehFirstFrame times that first frame on its own.
void BokehFullScreen(benchmark::State& bench) {
    benchdevice::MakeAppDevice();
    std::shared_ptr<menu2::bokeh_t> slot;
    IDirect3DDevice9* d = D3DApplication::Get()->device;
    for (int i = 0; i < benchdevice::kWarmUpFrames; ++i)
        DrawBokehFrame(d, slot);
    for (auto _ : bench)
        DrawBokehFrame(d, slot);
}
BENCHMARK(BokehFullScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCH_FIGURE("ui: blurred backdrop over 1280 x 720 (llvmpipe)", "BokehFullScreen", "16ms", 1.0);

// The first frame of a backdrop while no other is shown (the shared texture goes with the last backdrop, so
// the first one makes it again), in a program that has drawn one before.
void BokehFirstFrame(benchmark::State& bench) {
    benchdevice::MakeAppDevice();
    IDirect3DDevice9* d = D3DApplication::Get()->device;
    {
        std::shared_ptr<menu2::bokeh_t> earlier;
        for (int i = 0; i < benchdevice::kWarmUpFrames; ++i)
            DrawBokehFrame(d, earlier);
    }
    for (auto _ : bench) {
        std::shared_ptr<menu2::bokeh_t> slot;
        DrawBokehFrame(d, slot);
        bench.PauseTiming();
        slot.reset();
        bench.ResumeTiming();
    }
}
BENCHMARK(BokehFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCH_FIGURE("ui: blurred backdrop over 1280 x 720, its first frame with its texture made (llvmpipe)",
             "BokehFirstFrame", "16ms", 1.0);

} // namespace

} // namespace bench_ui_menus
