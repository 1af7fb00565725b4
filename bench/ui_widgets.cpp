// The widget library's per-frame costs: the update walk over 1,000 widgets that did not change (each one
// compares its counters and returns) and the draw of 1,000 picture boxes of one 16 x 16 picture on the
// headless GL device (llvmpipe), inside the flat 2D state as a scene's draw tree runs them.
//
// Recorded (llvmpipe, Release, the shared build machine): the update of 1,000 unchanged widgets about 2.4 us;
// the draw of 1,000 picture boxes about 2.5 ms wall against 0.4 ms for the frame alone. Each box sets its
// texture and vertex format, draws one fan and puts both back; the device keeps its batch open across a
// texture or format set back to the batch's own, so the boxes go out as one draw (it was 125-470 ms when
// every set-back ended the batch and llvmpipe flushed the whole frame per batch).
#include "app/D3DApplication.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "bench/BenchDevice.h"
#include "bench/BenchFigure.h"
#include "platform/win32/byteorder.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "ui/widget/image_box.h"
#include "ui/widget/solid_box.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace bench_ui_widgets {

namespace {

using namespace quillon;
using namespace quillon::widget;

using benchdevice::MakeAppDevice;

// The program folder with one 16 x 16 picture and its "btImage" row (id 1, whole picture).
struct picture_world {
    testsupport::ProgramFolder folder;
    testsupport::FakeDataFiles files;
    picture_world() {
        folder.Picture("bmp/bench_box.png", 16, 16, 0xFF80C0FF);
        std::string row(64, '\0');
        auto* p = reinterpret_cast<uint8_t*>(row.data());
        put_le_i32(p, 1);
        put_le_f32(p + 24, 16.0f);
        put_le_f32(p + 28, 16.0f);
        std::memcpy(p + 32, "bench_box", 9);
        std::string file(16, '\0');
        auto* h = reinterpret_cast<uint8_t*>(file.data());
        std::memcpy(h, "FLD1", 4);
        put_le_u32(h + 4, uint32_t(16 + row.size()));
        put_le_u32(h + 8, 64);
        put_le_u32(h + 12, 1);
        files.set(u"btImage", file + row);
        image_table().invalidate();
    }
};

void UpdateUnchanged(benchmark::State& bench) {
    MakeAppDevice();
    std::vector<std::shared_ptr<draw::node_t>> widgets;
    for (int i = 0; i < 1000; ++i) {
        const float x = float(i % 40) * 30, y = float(i / 40) * 28;
        if (i % 2)
            widgets.push_back(std::make_shared<solid_box_t>(frect_t{x, y, x + 20, y + 20}, 0xFF204060, 1.0));
        else
            widgets.push_back(
                std::make_shared<solid_gauge_t>(frect_t{x, y, x + 20, y + 8}, right, 0xFFC04040, 1.0));
    }
    const graphic::draw_context_t context(graphic::identity_matrix(), {0, D3DTEXF_POINT}, {-1, 1}, 1.0);
    for (auto& w : widgets)
        w->prepare(context); // the first update builds; the measured ones find nothing changed
    for (auto _ : bench) {
        for (auto& w : widgets)
            w->prepare(context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(UpdateUnchanged);
BENCH_FIGURE("ui: update of 1,000 unchanged widgets (1 us each at most)", "UpdateUnchanged", "1ms", 10.0);

void DrawPictureBoxes(benchmark::State& bench) {
    MakeAppDevice();
    picture_world world;
    std::vector<std::unique_ptr<image_box_t>> boxes;
    for (int i = 0; i < bench.range(0); ++i)
        boxes.push_back(std::make_unique<image_box_t>(
            1, D3DXVECTOR2{float(i % 50) * 25.0f, float(i / 50) * 25.0f + 100.0f}, 1.0, 1.0f));
    const graphic::draw_context_t context(graphic::identity_matrix(), {0, D3DTEXF_POINT}, {-1, 1}, 1.0);
    IDirect3DDevice9* d = D3DApplication::Get()->device;
    auto frame = [&] {
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        d->BeginScene();
        {
            graphic::flat_state_t flat;
            for (auto& b : boxes)
                b->prepare(context);
            for (auto& b : boxes)
                b->draw(context);
        }
        d->EndScene();
        d->Present(nullptr, nullptr, nullptr, nullptr);
    };
    frame(); // loads the picture
    for (auto _ : bench)
        frame();
}
BENCHMARK(DrawPictureBoxes)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCH_FIGURE("ui: draw of 1,000 picture boxes (llvmpipe)", "DrawPictureBoxes/1000", "16ms", 1.0);

} // namespace

} // namespace bench_ui_widgets
