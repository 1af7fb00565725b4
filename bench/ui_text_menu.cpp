// The widget text menu's layout: a two-column menu of 40 rows with automatic width (every row measured with
// both fonts) laid out again after a change, and one frame of it (layout skipped, drawn by its node) on the
// headless GL device (llvmpipe).
#include "app/D3DApplication.h"
#include "app/GdiPlus.h"
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "scene/graphic_scopes.h"
#include "scene/screen_geometry.h"
#include "ui/widget/menu/menu.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace bench_ui_text_menu {

namespace {

using quillon::widget::menu::menu_t;

std::shared_ptr<menu_t> AutomaticMenu(int rows) {
    auto menu = std::make_shared<menu_t>(0, 24, true, D3DXVECTOR2{640, 360}, std::nanf(""), 10, 0, 0);
    menu->set_title(u"Supplies", 0xFFFFFFFF);
    for (int r = 0; r < rows; ++r) {
        const std::string name = "Item number " + std::to_string(r), count = "x" + std::to_string(r * 7 % 99);
        menu->add_pair(std::u16string(count.begin(), count.end()).c_str(),
                       std::u16string(name.begin(), name.end()).c_str(), any::CAny::scalar(2, int32_t(r)),
                       0xFFFFFFFF, 0, 0);
    }
    return menu;
}

void TextMenuLayout(benchmark::State& bench) {
    benchdevice::MakeAppDevice();
    GDIPLUS::Initialize();
    auto menu = AutomaticMenu(40);
    const quillon::graphic::draw_context_t context(quillon::graphic::identity_matrix());
    menu->prepare(context);
    float x = 640;
    for (auto _ : bench) {
        x = x == 640 ? 641 : 640;
        menu->set_position(D3DXVECTOR2{x, 360}); // moves the geometry counter: one full layout
        menu->prepare(context);
    }
    benchmark::DoNotOptimize(menu->current_width());
}
BENCHMARK(TextMenuLayout)->Unit(benchmark::kMicrosecond);
BENCH_FIGURE("ui: layout of a two-column text menu of 40 rows, automatic width", "TextMenuLayout", "1ms",
             1.0);

void TextMenuFrame(benchmark::State& bench) {
    benchdevice::MakeAppDevice();
    GDIPLUS::Initialize();
    auto menu = AutomaticMenu(40);
    const quillon::graphic::draw_context_t context(quillon::graphic::identity_matrix());
    IDirect3DDevice9* d = D3DApplication::Get()->device;
    for (auto _ : bench) {
        d->BeginScene();
        menu->prepare(context);
        menu->draw(context);
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    }
}
BENCHMARK(TextMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCH_FIGURE("ui: a frame of a two-column text menu of 10 visible rows (llvmpipe)", "TextMenuFrame", "16ms",
             1.0);

} // namespace

} // namespace bench_ui_text_menu
